/*
 * Writes an image as an uncompressed TGA file: an 18-byte header, then the rows one after another.
 * WriteTga refuses what the format cannot hold before it creates the file, then passes each row
 * through one reused buffer, which FillRow puts into the file's byte order. A failed write removes
 * the file.
 */
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "files/FileStream.h"
#include "imageio/FailureReason.h"
#include "imageio/LittleEndian.h"
#include "imageio/TgaCodec.h"

namespace {

constexpr size_t kHeaderSize = 18;
constexpr int kMaxSide = 65535;  // width and height are 16-bit fields

void FillHeader(uint8_t* header, const RasterImage& image) {
  // Zero bytes stand for no ID text, no colour map and, in the last one, a lower-left origin,
  // which is why WriteTga must send the bottom row first.
  std::memset(header, 0, kHeaderSize);
  header[2] = 2;  // uncompressed true colour
  StoreLittle16(header + 12, static_cast<uint32_t>(image.Width()));
  StoreLittle16(header + 14, static_cast<uint32_t>(image.Height()));
  header[16] = static_cast<uint8_t>(8 * image.BytesPerPixel());
}

// One stored row: gray bytes as they are, 16-bit samples low byte first, colours as blue,
// green, red (and the fourth sample).
void FillRow(const RasterImage& image, const uint8_t* in, uint8_t* out) {
  const int width = image.Width();
  switch (image.BytesPerPixel()) {
    case 1:
      std::memcpy(out, in, static_cast<size_t>(width));
      break;
    case 2:
      for (int x = 0; x < width; ++x) {
        uint16_t sample;
        std::memcpy(&sample, in + 2 * x, 2);
        StoreLittle16(out + 2 * x, sample);
      }
      break;
    case 3: {
      const bool swap = image.Format() != Bgr;
      for (int x = 0; x < width; ++x, in += 3, out += 3) {
        out[0] = swap ? in[2] : in[0];
        out[1] = in[1];
        out[2] = swap ? in[0] : in[2];
      }
      break;
    }
    default:
      for (int x = 0; x < width; ++x, in += 4, out += 4) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = in[3];
      }
      break;
  }
}

}  // namespace

// Wider pixels have no 8-bit field value.
bool TgaWrites(PixelFormat format, ChannelDepth depth) {
  // Three 8-bit channels give 3 and pass; three 16-bit ones give 6 and are refused, which keeps
  // the bit count in FillHeader at 32 or less.
  const int bytesPerPixel = ChannelCount(format) * ChannelBytes(depth);
  return bytesPerPixel >= 1 && bytesPerPixel <= 4;
}

bool WriteTga(const std::string& path, const RasterImage& image, std::string& reason) {
  if (!image.IsValid()) return Fail(reason, "no image to write");
  const int bytesPerPixel = image.BytesPerPixel();
  if (!TgaWrites(image.Format(), image.Depth())) {
    return Fail(reason, "TGA cannot hold " + LayoutName(image.Format(), image.Depth()) + " images");
  }
  // Wider pictures have no 16-bit size fields.
  if (image.Width() > kMaxSide || image.Height() > kMaxSide) {
    return Fail(reason, "image too large for a TGA file (65535 x 65535 at most)");
  }

  std::vector<uint8_t> row;
  // Allocated before the file is opened, so running out of memory leaves an existing file at this
  // path untouched.
  try {
    row.resize(static_cast<size_t>(image.Width()) * bytesPerPixel);
  } catch (const std::bad_alloc&) {
    return Fail(reason, "not enough memory");
  }
  FileStream stream{FilePath(path)};
  if (!stream.Open("wb")) return FailWithErrno(reason, "cannot create the file");
  uint8_t header[kHeaderSize];
  FillHeader(header, image);
  bool ok = stream.Write(header, sizeof header);
  const int height = image.Height();
  for (int k = 0; ok && k < height; ++k) {
    // Bottom of the picture first.
    FillRow(image, image.PictureRow(height - 1 - k), row.data());
    ok = stream.Write(row.data(), row.size());
  }
  // Close stands first so that it runs even after a failed write; its own failure counts too,
  // since buffered bytes may reach the file only then.
  ok = stream.Close() && ok;
  if (!ok) {
    // The reason is taken before Remove, which may change errno.
    FailWithErrno(reason, "writing the file failed");
    stream.Remove();
  }
  return ok;
}
