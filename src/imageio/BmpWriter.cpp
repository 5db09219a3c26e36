/*
 * Writes an image as an uncompressed 24-bit BMP. WriteBmp first refuses an invalid image, a layout
 * it cannot store and one too large, then builds the pixel block and the header in memory, and
 * creates the file only after that, so none of those failures leaves anything on disk. The header
 * is written before the pixels, and a failed write or close removes the file.
 */
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "files/FileStream.h"
#include "imageio/BmpCodec.h"
#include "imageio/FailureReason.h"
#include "imageio/LittleEndian.h"

namespace {

// The 14-byte file header plus the 40-byte info header; the pixels start right behind them.
constexpr uint32_t kHeadersSize = 54;

void FillHeaders(uint8_t* header, const RasterImage& image, uint32_t fileSize) {
  std::memset(header, 0, kHeadersSize);
  header[0] = 'B';
  header[1] = 'M';
  StoreLittle32(header + 2, fileSize);
  StoreLittle32(header + 10, kHeadersSize);
  StoreLittle32(header + 14, 40);
  StoreLittle32(header + 18, static_cast<uint32_t>(image.Width()));
  // A positive height declares the rows bottom-up, which is the order FillPixels stores.
  StoreLittle32(header + 22, static_cast<uint32_t>(image.Height()));
  StoreLittle16(header + 26, 1);
  StoreLittle16(header + 28, 24);
}

// Stored rows bottom of the picture first, blue-green-red, each padded with zeros.
void FillPixels(uint8_t* block, const RasterImage& image, size_t rowSize) {
  const int width = image.Width();
  const int height = image.Height();
  const bool swap = image.Format() == Rgb;
  const uint8_t* const* rows = image.Rows();
  for (int k = 0; k < height; ++k) {
    // Stored row k counts from the bottom. A top-down image of height 3 therefore supplies rows[2]
    // for k = 0.
    const uint8_t* in = rows[image.Order() == BottomUp ? k : height - 1 - k];
    uint8_t* out = block + static_cast<size_t>(k) * rowSize;
    for (int x = 0; x < width; ++x) {
      out[0] = swap ? in[2] : in[0];
      out[1] = in[1];
      out[2] = swap ? in[0] : in[2];
      out += 3;
      in += 3;
    }
    // At width 5 the pixels take 15 bytes of a 16-byte row, leaving one byte to zero.
    std::memset(out, 0, rowSize - 3 * static_cast<size_t>(width));
  }
}

}  // namespace

// Three 8-bit samples per pixel only: wider samples would be cut into scrambled bytes.
bool BmpWrites(PixelFormat format, ChannelDepth depth) {
  return (format == Rgb || format == Bgr) && depth == Depth8u;
}

bool WriteBmp(const std::string& path, const RasterImage& image, std::string& reason) {
  if (!image.IsValid()) return Fail(reason, "no image to write");
  if (!BmpWrites(image.Format(), image.Depth())) {
    return Fail(reason, "BMP cannot hold " + LayoutName(image.Format(), image.Depth()) + " images");
  }
  // Rounds the row up to a multiple of four bytes: width 5 gives (15 + 3) / 4 * 4 = 16. The 64-bit
  // arithmetic keeps a wide image from overflowing before the size check.
  const int64_t rowSize = (3 * static_cast<int64_t>(image.Width()) + 3) / 4 * 4;
  const int64_t pixelBytes = rowSize * image.Height();
  // The size field holds 32 bits.
  if (pixelBytes > int64_t{UINT32_MAX} - kHeadersSize) {
    return Fail(reason, "image too large for a BMP file (4 GB at most)");
  }

  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[static_cast<size_t>(pixelBytes)]);
  if (block == nullptr) return Fail(reason, "not enough memory");
  FillPixels(block.get(), image, static_cast<size_t>(rowSize));
  uint8_t header[kHeadersSize];
  FillHeaders(header, image, static_cast<uint32_t>(kHeadersSize + pixelBytes));

  FileStream stream{FilePath(path)};
  if (!stream.Open("wb")) return FailWithErrno(reason, "cannot create the file");
  bool ok = stream.Write(header, sizeof header) &&
            stream.Write(block.get(), static_cast<size_t>(pixelBytes));
  stream.Flush();
  // Close reports an error that buffering hid from the writes (a full disk).
  ok = stream.Close() && ok;
  if (!ok) {
    FailWithErrno(reason, "writing the file failed");
    stream.Remove();
  }
  return ok;
}
