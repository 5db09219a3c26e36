#include <cstdint>
#include <cstring>
#include <vector>

#include "imageio/CodecLimits.h"
#include "imageio/FailureReason.h"
#include "imageio/LittleEndian.h"
#include "imageio/PcxCodec.h"
#include "imageio/WholeFile.h"

namespace {

constexpr size_t kHeaderSize = 128;
constexpr int kLongestRun = 0xFF - 0xC0;  // 63 samples from one two-byte run

int S16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(LoadLittle16(p))); }

struct PcxHeader {
  int width = 0;         // Xmax + 1
  int height = 0;        // Ymax + 1
  int planes = 0;        // plane lines per row
  int bytesPerLine = 0;  // decoded bytes of one plane line, padding included
};

// Refuses headers whose rows could not be decoded from the data held, and pictures above
// the pixel cap, before anything is allocated.
bool Plausible(const PcxHeader& header, size_t dataBytes, std::string& reason) {
  if (header.width <= 0 || header.height <= 0) {
    return Fail(reason, "PCX size " + std::to_string(header.width) + " x " +
                            std::to_string(header.height) + " is not positive");
  }
  if (header.planes <= 0 || header.bytesPerLine <= 0) {
    return Fail(reason, "PCX header has no planes or no bytes per line");
  }
  if (!WithinPixelCap(header.width, header.height, reason)) return false;
  // Every two bytes of data decode to at most 63 samples, and every pixel the image
  // allocates must be one a sample can reach: plane lines shorter than the width leave
  // pixels no data fills, so the lines alone do not bound the picture.
  const int64_t held = static_cast<int64_t>(dataBytes) * kLongestRun;
  const int64_t samples =
      static_cast<int64_t>(header.height) * header.planes * header.bytesPerLine;
  const int64_t pixels = static_cast<int64_t>(header.width) * header.height;
  if (samples * 2 > held || pixels * 2 > held) {
    return Fail(reason, "PCX file too short for its " + std::to_string(header.width) + " x " +
                            std::to_string(header.height) + " pixels");
  }
  return true;
}

// Decodes the plane lines of every row. The plane counter (1 red, 2 green, 3 blue) runs on
// across rows. False when the data ends before the last row is complete.
bool Decode(const uint8_t* data, size_t size, const PcxHeader& header, RasterImage& image) {
  const int width = header.width;
  const int bytesPerLine = header.bytesPerLine;
  size_t pos = kHeaderSize;
  int plane = 1;
  uint8_t* const* rows = image.Rows();
  for (int y = 0; y < header.height; ++y) {
    uint8_t* row = rows[header.height - 1 - y];
    int linesDone = 0;
    while (linesDone < header.planes) {
      int channel = plane - 1;
      int x = 0;
      while (x < bytesPerLine && linesDone < header.planes) {
        if (pos >= size) return false;
        const uint8_t byte = data[pos++];
        if (byte <= 0xC0) {
          if (x < width) row[3 * x + channel] = byte;
          ++x;
          continue;
        }
        if (pos >= size) return false;
        const uint8_t value = data[pos++];
        for (int n = byte - 0xC0; n > 0; --n) {
          ++x;
          if (x > bytesPerLine) {
            // The run goes on in the next plane line of this row; past the row's last
            // plane line the rest of the run is dropped.
            plane = plane % 3 + 1;
            if (++linesDone == header.planes) break;
            channel = plane - 1;
            x = 1;
          }
          if (x - 1 < width) row[3 * (x - 1) + channel] = value;
        }
      }
      if (linesDone < header.planes) {
        plane = plane % 3 + 1;
        ++linesDone;
      }
    }
  }
  return true;
}

}  // namespace

bool ReadPcx(const std::string& path, RasterImage& image, std::string& reason) {
  std::vector<uint8_t> file;
  if (!ReadWholeFile(path, file, reason)) return false;
  if (file.size() < kHeaderSize) return Fail(reason, "not a PCX file (too short)");
  PcxHeader header;
  header.width = S16(&file[8]) + 1;
  header.height = S16(&file[10]) + 1;
  header.planes = static_cast<int8_t>(file[65]);
  header.bytesPerLine = S16(&file[66]);
  if (!Plausible(header, file.size() - kHeaderSize, reason)) return false;
  if (!CreateImage(image, header.width, header.height, Rgb, Depth8u, BottomUp, reason)) {
    return false;
  }
  // Samples no plane line reaches (fewer than three planes, lines shorter than the width)
  // stay zero.
  const size_t rowBytes = 3 * static_cast<size_t>(header.width);
  for (int k = 0; k < header.height; ++k) std::memset(image.Rows()[k], 0, rowBytes);
  if (!Decode(file.data(), file.size(), header, image)) {
    return Fail(reason, "PCX data ends before the last row");
  }
  return true;
}
