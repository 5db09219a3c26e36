#include <tiffio.h>
#include <unistd.h>

#include <cstdint>

#include "files/RegularFile.h"
#include "imageio/CodecLimits.h"
#include "imageio/TiffCodec.h"

namespace {

class TiffHandle {
 public:
  explicit TiffHandle(TIFF* tiff) : tiff_(tiff) {}
  ~TiffHandle() {
    if (tiff_ != nullptr) {
      TIFFClose(tiff_);
    }
  }
  TiffHandle(const TiffHandle&) = delete;
  TiffHandle& operator=(const TiffHandle&) = delete;
  TIFF* get() const { return tiff_; }

 private:
  TIFF* tiff_;
};

bool FormatOfSamples(uint16_t samples, PixelFormat& format) {
  switch (samples) {
    case 3:
      format = Rgb;
      return true;
    case 4:
      format = FourChannel;
      return true;
    default:
      return false;
  }
}

// Only interleaved 8-bit samples are taken; the library's decoded scanline must then be
// exactly one table row, so no read can run past a row.
bool HasInterleavedBytes(TIFF* tiff, uint32_t width, uint16_t samples) {
  uint16_t bitsPerSample = 0;
  uint16_t planar = 0;
  if (TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bitsPerSample) != 1 ||
      bitsPerSample != 8) {
    return false;
  }
  if (TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar) != 1 ||
      planar != PLANARCONFIG_CONTIG) {
    return false;
  }
  return TIFFScanlineSize64(tiff) == static_cast<uint64_t>(width) * samples;
}

}  // namespace

bool ReadTiff(const std::string& path, RasterImage& image) {
  std::string reason;
  const int descriptor = OpenRegularFile(path, reason);
  if (descriptor < 0) {
    return false;
  }
  // Read, never mapped: a mapped file that shrinks under the reader kills the process.
  TiffHandle handle(TIFFFdOpen(descriptor, path.c_str(), "rm"));
  TIFF* tiff = handle.get();
  if (tiff == nullptr) {
    close(descriptor);
    return false;
  }
  uint32_t width = 0;
  uint32_t length = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &length);
  if (!WithinPixelCap(width, length)) {
    return false;
  }
  uint16_t samples = 0;
  PixelFormat format = Rgb;
  if (TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples) != 1 ||
      !FormatOfSamples(samples, format)) {
    return false;
  }
  if (!HasInterleavedBytes(tiff, width, samples)) {
    return false;
  }
  const int rows = static_cast<int>(length);
  if (!image.Create(static_cast<int>(width), rows, format, Depth8u, BottomUp) ||
      !image.IsValid()) {
    return false;
  }
  // The file's first row is the top of the picture.
  uint8_t* const* table = image.Rows();
  for (int r = 0; r < rows; ++r) {
    if (TIFFReadScanline(tiff, table[rows - 1 - r], static_cast<uint32_t>(r), 0) < 0) {
      return false;
    }
  }
  return true;
}
