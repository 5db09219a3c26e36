#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "files/RegularFile.h"
#include "imageio/CodecLimits.h"
#include "imageio/FailureReason.h"
#include "imageio/RowProgress.h"
#include "imageio/TiffCodec.h"
#include "imageio/TiffSupport.h"

namespace {

class TiffHandle {
 public:
  explicit TiffHandle(TIFF* tiff) : tiff_(tiff) {}
  ~TiffHandle() {
    if (tiff_ != nullptr) {
      Tiff().Close(tiff_);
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
  const Libtiff& libtiff = Tiff();
  uint16_t bitsPerSample = 0;
  uint16_t planar = 0;
  if (libtiff.GetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bitsPerSample) != 1 ||
      bitsPerSample != 8) {
    return Fail(reason, "unsupported TIFF with " + std::to_string(bitsPerSample) +
                            "-bit samples (8-bit only)");
  }
  if (libtiff.GetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar) != 1 ||
      planar != PLANARCONFIG_CONTIG) {
    return Fail(reason, "unsupported TIFF with separate sample planes");
  }
  if (libtiff.IsTiled(tiff)) {
    return Fail(reason, "unsupported tiled TIFF (strips only)");
  }
  if (libtiff.ScanlineSize64(tiff) != static_cast<uint64_t>(width) * samples) {
    return Fail(reason, "unsupported TIFF row layout");
  }
  return true;
}

// No single allocation of the library goes beyond this.
constexpr tmsize_t kLibraryAllocationLimit = tmsize_t{1} << 30;

// The most picture bytes one byte of strip data may stand for, by compression scheme.
// Measured on flat pictures written by the library at its densest settings: PackBits 64
// (its own limit, 128 bytes from two), LZW 1361, deflate 1029, JPEG 85 (RGB at quality 1),
// LZMA 6870, zstd 32747, WebP 78145 (104194 with four samples), LERC millions. Each gets
// its figure with some room, or the format's own limit where that is known (LZW 3412,
// deflate 1032, Huffman-coded JPEG with 4:2:0 YCbCr 512); zstd, WebP and LERC are held
// below their flat pictures' figures so that a file of 10 KB claims no more than 168 MB of
// pixels and buffers together: no photograph comes near. Other schemes the library decodes
// get deflate's figure.
uint64_t MostBytesPerByte(uint16_t compression) {
  switch (compression) {
    case COMPRESSION_NONE:
      return 1;
    case COMPRESSION_PACKBITS:
      return 64;
    case COMPRESSION_LZW:
      return 3412;
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG:
      return 1024;
    case COMPRESSION_LZMA:
      return 8192;
    case COMPRESSION_ZSTD:
      return 16384;
    case COMPRESSION_WEBP:
    case COMPRESSION_LERC:
      return 8192;
    default:  // deflate and the rest
      return 1032;
  }
}

// Schemes whose decoder keeps a whole decoded strip of its own beside the picture.
bool KeepsWholeStrip(uint16_t compression) {
  return compression == COMPRESSION_WEBP || compression == COMPRESSION_LERC;
}

// True when the file holds enough bytes for the picture at its compression's densest, the
// library can decode that compression, and the picture with the library's own strip buffer
// stays within the decode budget.
bool FileCanHoldPicture(TIFF* tiff, int descriptor, uint32_t width, uint32_t length,
                        uint16_t samples, std::string& reason) {
  const Libtiff& libtiff = Tiff();
  struct stat status {};
  if (fstat(descriptor, &status) != 0) return FailWithErrno(reason, "cannot read the file's size");
  uint16_t compression = COMPRESSION_NONE;
  libtiff.GetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  if (!libtiff.IsCODECConfigured(compression)) {
    return Fail(reason, "unsupported TIFF compression scheme " + std::to_string(compression));
  }
  const uint64_t bytes = uint64_t{width} * length * samples;
  if (bytes / MostBytesPerByte(compression) > static_cast<uint64_t>(status.st_size)) {
    return Fail(reason, "TIFF file too short for its " + std::to_string(width) + " x " +
                            std::to_string(length) + " pixels");
  }
  uint64_t stripBytes = 0;
  if (KeepsWholeStrip(compression)) {
    uint32_t rowsPerStrip = length;
    libtiff.GetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    stripBytes = uint64_t{width} * samples * std::min(rowsPerStrip, length);
  }
  if (bytes + stripBytes > static_cast<uint64_t>(kMaxDecodeBytes)) {
    return Fail(reason, "TIFF decoding needs more than the 1 GB of memory it may take");
  }
  return true;
}

// Rows decoded between two reports of the progress.
constexpr int kProgressRows = 16;

// Columns [left, left + count) of a decoded row, red and blue swapped.
void CopySwapped(const uint8_t* row, int left, int count, uint8_t* out) {
  const uint8_t* in = row + static_cast<size_t>(left) * 3;
  for (int x = 0; x < count; ++x, in += 3, out += 3) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
  }
}

}  // namespace

bool ReadTiff(const std::string& path, RasterImage& image, std::string& reason) {
  PhotoPart part;
  return ReadTiff(path, image, TiffReadRequest{}, part, reason);
}

bool ReadTiff(const std::string& path, RasterImage& image, const TiffReadRequest& request,
              PhotoPart& part, std::string& reason) {
  const Libtiff& libtiff = Tiff();
  if (!libtiff.loaded) return Fail(reason, libtiff.failure);
  const int descriptor = OpenRegularFile(path, reason);
  if (descriptor < 0) {
    return false;
  }
  TiffMessages messages;  // outlives the handle: closing may report too
  TIFFOpenOptions* options = KeepTiffMessages(messages);
  // Read, never mapped: a mapped file that shrinks under the reader kills the process.
  if (options != nullptr) libtiff.OpenOptionsSetMaxSingleMemAlloc(options, kLibraryAllocationLimit);
  TiffHandle handle(options != nullptr
                        ? libtiff.FdOpenExt(descriptor, path.c_str(), "rm", options)
                        : nullptr);
  libtiff.OpenOptionsFree(options);
  TIFF* tiff = handle.get();
  if (tiff == nullptr) {
    close(descriptor);
    return Fail(reason, messages.error[0] != '\0' ? messages.error : "not a readable TIFF file");
  }
  uint32_t width = 0;
  uint32_t length = 0;
  libtiff.GetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  libtiff.GetField(tiff, TIFFTAG_IMAGELENGTH, &length);
  if (!WithinPixelCap(width, length, reason)) {
    return false;
  }
  uint16_t samples = 0;
  PixelFormat format = Rgb;
  if (libtiff.GetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples) != 1) {
    samples = 1;  // the field's default
  }
  if (!FormatOfSamples(samples, format, reason)) {
    return false;
  }
  if (!HasInterleavedBytes(tiff, width, samples, reason)) {
    return false;
  }
  if (!FileCanHoldPicture(tiff, descriptor, width, length, samples, reason)) {
    return false;
  }
  part = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(length)};
  const PhotoRegion box = RegionToDecode(request.region, part.photoWidth, part.photoHeight);
  const bool bgr = request.bgr && format == Rgb;
  const int rows = box.Height();
  if (!CreateImage(image, box.Width(), rows, bgr ? Bgr : format, Depth8u, BottomUp, reason)) {
    return false;
  }
  // A compressed strip is decoded from its first row: reading starts there, so strips above
  // the box are never decoded, and the rows of its strip above the box are dropped.
  uint32_t rowsPerStrip = 0;
  if (libtiff.GetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip) != 1 ||
      rowsPerStrip == 0)
    rowsPerStrip = length;
  const int first = static_cast<int>(box.top - box.top % std::min(rowsPerStrip, length));
  // Rows the library can decode in place are read straight into the image; the others go
  // through a spare row and are cut (and swapped) from it.
  const bool direct = !bgr && box.Width() == part.photoWidth && first == box.top;
  std::vector<uint8_t> spare;
  if (!direct) {
    try {
      spare.resize(static_cast<size_t>(width) * samples);
    } catch (const std::bad_alloc&) {
      return Fail(reason, "not enough memory");
    }
  }
  const size_t offset = static_cast<size_t>(box.left) * samples;
  // The file's first row is the top of the picture.
  uint8_t* const* table = image.Rows();
  DecodeProgress* const progress = request.progress;
  const PhotoPart boxPart{box.left, box.top, part.photoWidth, part.photoHeight};
  // Rows copied out of the spare one need only the columns that will be read.
  const std::vector<ColumnSpan>* kept =
      !direct ? AskColumnsRead(progress, boxPart, box.Width(), rows) : nullptr;
  if (progress != nullptr) progress->Started(image, boxPart);
  for (int r = first; r < box.bottom; ++r) {
    uint8_t* target = r >= box.top ? table[rows - 1 - (r - box.top)] : nullptr;
    uint8_t* const row = direct ? target : spare.data();
    if (libtiff.ReadScanline(tiff, row, static_cast<uint32_t>(r), 0) < 0) {
      return Fail(reason, messages.error[0] != '\0'
                              ? std::string(messages.error)
                              : "TIFF row " + std::to_string(r) + " cannot be read");
    }
    if (target == nullptr) continue;
    const ColumnSpan span = KeptColumns(kept, r - box.top, box.Width());
    const int from = span.first;
    const int count = span.end - span.first;
    const size_t skipped = static_cast<size_t>(from) * samples;
    if (bgr) {
      CopySwapped(spare.data(), box.left + from, count, target + skipped);
    } else if (!direct) {
      std::memcpy(target + skipped, spare.data() + offset + skipped,
                  static_cast<size_t>(count) * samples);
    }
    if (progress != nullptr && (r + 1 - box.top) % kProgressRows == 0)
      progress->RowsDone(r + 1 - box.top);
  }
  if (progress != nullptr) progress->RowsDone(rows);
  part.left = box.left;
  part.top = box.top;
  return true;
}
