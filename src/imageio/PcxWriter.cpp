#include <cstdint>
#include <cstring>
#include <vector>

#include "files/FileStream.h"
#include "imageio/FailureReason.h"
#include "imageio/LittleEndian.h"
#include "imageio/PcxCodec.h"

namespace {

constexpr size_t kHeaderSize = 128;
constexpr int kMaxRun = 63;
// Xmax and the bytes per plane line are signed 16-bit fields holding width - 1 and width.
constexpr int kMaxWidth = 32767;
constexpr int kMaxHeight = 32768;

// Signed 16-bit fields: the value's low 16 bits.
void Put16(uint8_t* p, int value) { StoreLittle16(p, static_cast<uint16_t>(value)); }

void FillHeader(uint8_t* header, int width, int height) {
  std::memset(header, 0, kHeaderSize);
  header[0] = 0x0A;
  header[1] = 5;
  header[2] = 1;
  header[3] = 8;
  Put16(header + 8, width - 1);
  Put16(header + 10, height - 1);
  Put16(header + 12, static_cast<int>(width / 2.77777));
  Put16(header + 14, static_cast<int>(height / 2.77777));
  header[65] = 3;
  Put16(header + 66, width);
  Put16(header + 68, 1);
}

// Appends one run of a sample to a plane line: a lone sample as itself unless it would read
// as a run marker, longer runs as marker and value.
void PutRun(std::vector<uint8_t>& line, uint8_t sample, int count) {
  if (count > 1 || sample >= 0xC0) line.push_back(static_cast<uint8_t>(0xC0 + count));
  line.push_back(sample);
}

// Encodes one row into the red, green and blue plane lines; a blue-green-red row has its
// samples taken in the opposite order. Runs are found on whole pixels.
void EncodeRow(const uint8_t* row, int width, bool bgr, std::vector<uint8_t> (&lines)[3]) {
  for (auto& line : lines) line.clear();
  const uint8_t* run = row;
  int count = 1;
  for (int x = 1; x <= width; ++x) {
    const uint8_t* pixel = row + 3 * static_cast<size_t>(x);
    if (x < width && count < kMaxRun && std::memcmp(pixel, run, 3) == 0) {
      ++count;
      continue;
    }
    for (int c = 0; c < 3; ++c) PutRun(lines[c], run[bgr ? 2 - c : c], count);
    run = pixel;
    count = 1;
  }
}

}  // namespace

bool PcxWrites(PixelFormat format, ChannelDepth depth) {
  return ChannelCount(format) * ChannelBytes(depth) == 3;
}

bool WritePcx(const std::string& path, const RasterImage& image, std::string& reason) {
  if (!image.IsValid()) return Fail(reason, "no image to write");
  if (!PcxWrites(image.Format(), image.Depth())) {
    return Fail(reason, "PCX cannot hold " + LayoutName(image.Format(), image.Depth()) + " images");
  }
  const int width = image.Width();
  const int height = image.Height();
  if (width > kMaxWidth || height > kMaxHeight) {
    return Fail(reason, "image too large for a PCX file (32767 x 32768 at most)");
  }

  FileStream stream{FilePath(path)};
  if (!stream.Open("wb")) return FailWithErrno(reason, "cannot create the file");
  uint8_t header[kHeaderSize];
  FillHeader(header, width, height);
  bool ok = stream.Write(header, sizeof header);
  std::vector<uint8_t> lines[3];
  for (auto& line : lines) line.reserve(2 * static_cast<size_t>(width));
  const bool bgr = image.Format() == Bgr;
  for (int y = 0; ok && y < height; ++y) {
    EncodeRow(image.PictureRow(y), width, bgr, lines);
    for (const auto& line : lines) ok = ok && stream.Write(line.data(), line.size());
  }
  ok = stream.Close() && ok;
  if (!ok) {
    FailWithErrno(reason, "writing the file failed");
    stream.Remove();
  }
  return ok;
}
