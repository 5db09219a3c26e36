#include <tiffio.h>
#include <unistd.h>

#include <cstdint>

#include "files/RegularFile.h"
#include "imageio/CodecLimits.h"
#include "imageio/FailureReason.h"
#include "imageio/TiffCodec.h"
#include "imageio/TiffSupport.h"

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

bool FormatOfSamples(uint16_t samples, PixelFormat& format, std::string& reason) {
  switch (samples) {
    case 3:
      format = Rgb;
      return true;
    case 4:
      format = FourChannel;
      return true;
    default:
      return Fail(reason, "unsupported TIFF with " + std::to_string(samples) +
                              (samples == 1 ? " sample" : " samples") + " a pixel (3 or 4 only)");
  }
}

// Only interleaved 8-bit samples are taken; the library's decoded scanline must then be
// exactly one table row, so no read can run past a row.
bool HasInterleavedBytes(TIFF* tiff, uint32_t width, uint16_t samples, std::string& reason) {
  uint16_t bitsPerSample = 0;
  uint16_t planar = 0;
  if (TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bitsPerSample) != 1 ||
      bitsPerSample != 8) {
    return Fail(reason, "unsupported TIFF with " + std::to_string(bitsPerSample) +
                            "-bit samples (8-bit only)");
  }
  if (TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar) != 1 ||
      planar != PLANARCONFIG_CONTIG) {
    return Fail(reason, "unsupported TIFF with separate sample planes");
  }
  if (TIFFIsTiled(tiff)) {
    return Fail(reason, "unsupported tiled TIFF (strips only)");
  }
  if (TIFFScanlineSize64(tiff) != static_cast<uint64_t>(width) * samples) {
    return Fail(reason, "unsupported TIFF row layout");
  }
  return true;
}

}  // namespace

bool ReadTiff(const std::string& path, RasterImage& image, std::string& reason) {
  const int descriptor = OpenRegularFile(path, reason);
  if (descriptor < 0) {
    return false;
  }
  TiffMessages messages;  // outlives the handle: closing may report too
  TIFFOpenOptions* options = KeepTiffMessages(messages);
  // Read, never mapped: a mapped file that shrinks under the reader kills the process.
  TiffHandle handle(options != nullptr
                        ? TIFFFdOpenExt(descriptor, path.c_str(), "rm", options)
                        : nullptr);
  TIFFOpenOptionsFree(options);
  TIFF* tiff = handle.get();
  if (tiff == nullptr) {
    close(descriptor);
    return Fail(reason, messages.error[0] != '\0' ? messages.error : "not a readable TIFF file");
  }
  uint32_t width = 0;
  uint32_t length = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &length);
  if (!WithinPixelCap(width, length, reason)) {
    return false;
  }
  uint16_t samples = 0;
  PixelFormat format = Rgb;
  if (TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples) != 1) {
    samples = 1;  // the field's default
  }
  if (!FormatOfSamples(samples, format, reason)) {
    return false;
  }
  if (!HasInterleavedBytes(tiff, width, samples, reason)) {
    return false;
  }
  const int rows = static_cast<int>(length);
  if (!CreateImage(image, static_cast<int>(width), rows, format, Depth8u, BottomUp, reason)) {
    return false;
  }
  // The file's first row is the top of the picture.
  uint8_t* const* table = image.Rows();
  for (int r = 0; r < rows; ++r) {
    if (TIFFReadScanline(tiff, table[rows - 1 - r], static_cast<uint32_t>(r), 0) < 0) {
      return Fail(reason, messages.error[0] != '\0'
                              ? std::string(messages.error)
                              : "TIFF row " + std::to_string(r) + " cannot be read");
    }
  }
  return true;
}
