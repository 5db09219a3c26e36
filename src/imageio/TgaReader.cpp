/*
 * Reads a whole TGA file into memory and decodes it to an 8-bit RGB image, whatever the stored
 * depth. ReadTga parses the header, refuses layouts it cannot decode, finds where the pixels start
 * and holds the claimed size against the bytes present before it creates the image. DecodePlain or
 * DecodeRle then walks the data and hands each stored pixel to a PixelSink, which works out its
 * place and converts it through ToRgb. The sink's count ends both decoders, so bytes after the
 * last pixel are ignored.
 */
#include <cstdint>
#include <cstring>
#include <vector>

#include "imageio/CodecLimits.h"
#include "imageio/FailureReason.h"
#include "imageio/LittleEndian.h"
#include "imageio/TgaCodec.h"
#include "imageio/WholeFile.h"

namespace {

constexpr size_t kHeaderSize = 18;

enum TgaImageType : uint8_t {
  TrueColour = 2,
  GrayScale = 3,
  TrueColourRle = 10,
  GrayScaleRle = 11,
};

struct TgaHeader {
  size_t idLength = 0;
  uint8_t colourMapType = 0;  // 0 none, 1 a map follows the identifier
  uint8_t imageType = 0;
  uint32_t mapLength = 0;     // entries
  uint32_t mapEntryBits = 0;
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  bool rightToLeft = false;  // descriptor bit 4
  bool topToBottom = false;  // descriptor bit 5: the first stored row is the top one
};

// `p` must hold all 18 header bytes, which ReadTga checks first.
TgaHeader ParseHeader(const uint8_t* p) {
  TgaHeader header;
  header.idLength = p[0];
  header.colourMapType = p[1];
  header.imageType = p[2];
  header.mapLength = LoadLittle16(p + 5);
  header.mapEntryBits = p[7];
  header.width = static_cast<int>(LoadLittle16(p + 12));
  header.height = static_cast<int>(LoadLittle16(p + 14));
  header.bitsPerPixel = p[16];
  header.rightToLeft = (p[17] & 0x10) != 0;
  header.topToBottom = (p[17] & 0x20) != 0;
  return header;
}

// The layouts decoded: true colour of 8 (the writer's gray form), 16 (5-5-5), 24 and 32
// bits, and gray of 8 bits or 16 (gray, then attribute byte); plain or run-length coded.
bool Decodable(const TgaHeader& header) {
  switch (header.imageType) {
    case TrueColour:
    case TrueColourRle:
      return header.bitsPerPixel == 8 || header.bitsPerPixel == 16 ||
             header.bitsPerPixel == 24 || header.bitsPerPixel == 32;
    case GrayScale:
    case GrayScaleRle:
      return header.bitsPerPixel == 8 || header.bitsPerPixel == 16;
    default:
      return false;
  }
}

// Names types 1 and 9 as well, though Decodable refuses them, because the text goes into the
// message about a refused file.
std::string TypeName(uint8_t imageType) {
  switch (imageType) {
    case 1: return "colour-mapped";
    case 9: return "colour-mapped, run-length coded";
    case TrueColour: return "true colour";
    case TrueColourRle: return "true colour, run-length coded";
    case GrayScale: return "gray";
    case GrayScaleRle: return "gray, run-length coded";
    default: return "type " + std::to_string(imageType);
  }
}

// Relies on the run-length types, 10 and 11, being numbered above the plain ones, so it holds only
// for types Decodable has accepted.
bool IsRle(const TgaHeader& header) { return header.imageType >= TrueColourRle; }

// Turns one stored pixel into red, green, blue.
void ToRgb(const TgaHeader& header, const uint8_t* in, uint8_t* out) {
  const bool gray = header.imageType == GrayScale || header.imageType == GrayScaleRle;
  // Gray is tested before the depth, so that 16-bit gray is not unpacked as 5-5-5; its second byte
  // is dropped.
  if (gray || header.bitsPerPixel == 8) {
    out[0] = out[1] = out[2] = in[0];
  } else if (header.bitsPerPixel == 16) {
    const uint32_t v = LoadLittle16(in);
    const uint32_t r = (v >> 10) & 31;
    const uint32_t g = (v >> 5) & 31;
    const uint32_t b = v & 31;
    // Widens 5 bits to 8 by repeating the top bits at the bottom, so that 31 becomes 248 + 7 = 255
    // and 0 stays 0. A plain shift would leave white at 248.
    out[0] = static_cast<uint8_t>((r << 3) | (r >> 2));
    out[1] = static_cast<uint8_t>((g << 3) | (g >> 2));
    out[2] = static_cast<uint8_t>((b << 3) | (b >> 2));
  } else {
    // Stored blue first; the fourth byte of a 32-bit pixel is dropped.
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
  }
}

// Places pixels in the order the file stores them, following the descriptor's origin.
class PixelSink {
 public:
  // Keeps a reference to the header and a pointer to the image's row table, so both must outlive
  // the sink. The total is 64-bit because two 16-bit sides can multiply past 32 bits.
  PixelSink(const TgaHeader& header, RasterImage& image)
      : header_(header), rows_(image.Rows()), total_(int64_t{header.width} * header.height) {}

  bool Full() const { return next_ == total_; }

  void Put(const uint8_t* stored) {
    const int64_t line = next_ / header_.width;
    const int64_t column = next_ % header_.width;
    // Row 0 of a BottomUp table is the bottom of the picture.
    const int64_t tableRow = header_.topToBottom ? header_.height - 1 - line : line;
    const int64_t x = header_.rightToLeft ? header_.width - 1 - column : column;
    ToRgb(header_, stored, rows_[tableRow] + 3 * x);
    ++next_;
  }

 private:
  const TgaHeader& header_;
  uint8_t* const* rows_;
  int64_t total_;
  int64_t next_ = 0;
};

bool DecodePlain(const uint8_t* data, size_t size, size_t bytesPerPixel, PixelSink& sink) {
  for (size_t pos = 0; !sink.Full(); pos += bytesPerPixel) {
    // `pos` never passes `size`, so this unsigned subtraction cannot wrap.
    if (size - pos < bytesPerPixel) return false;
    sink.Put(data + pos);
  }
  return true;
}

// Packets: a count byte (bit 7 set: one pixel repeated, else literal pixels) for 1 to 128
// pixels. A packet running past the last pixel is cut there.
bool DecodeRle(const uint8_t* data, size_t size, size_t bytesPerPixel, PixelSink& sink) {
  size_t pos = 0;
  while (!sink.Full()) {
    if (pos >= size) return false;
    const uint8_t packet = data[pos++];
    // The low seven bits hold the count less one: 0x82 repeats the next pixel 3 times, while 0x02
    // is followed by 3 pixels of their own. Packets may cross from one row to the next, as the
    // sink counts straight through.
    const int count = (packet & 0x7F) + 1;
    if ((packet & 0x80) != 0) {
      if (size - pos < bytesPerPixel) return false;
      for (int i = 0; i < count && !sink.Full(); ++i) sink.Put(data + pos);
      pos += bytesPerPixel;
    } else {
      for (int i = 0; i < count && !sink.Full(); ++i) {
        if (size - pos < bytesPerPixel) return false;
        sink.Put(data + pos);
        pos += bytesPerPixel;
      }
    }
  }
  return true;
}

}  // namespace

bool ReadTga(const std::string& path, RasterImage& image, std::string& reason) {
  std::vector<uint8_t> file;
  if (!ReadWholeFile(path, file, reason)) return false;
  if (file.size() < kHeaderSize) return Fail(reason, "not a TGA file (too short)");
  const TgaHeader header = ParseHeader(file.data());
  if (!Decodable(header)) {
    return Fail(reason, "unsupported TGA image (" + TypeName(header.imageType) + ", " +
                            std::to_string(header.bitsPerPixel) + " bits a pixel)");
  }
  if (!WithinPixelCap(header.width, header.height, reason)) return false;

  size_t start = kHeaderSize + header.idLength;
  // The colour map is skipped, not used. Entry sizes round up to whole bytes: 256 entries of 15
  // bits take 256 * 2 = 512 bytes.
  if (header.colourMapType == 1) start += header.mapLength * ((header.mapEntryBits + 7) / 8);
  if (start > file.size()) return Fail(reason, "TGA file cut short before its pixels");
  const int64_t held = static_cast<int64_t>(file.size() - start);
  const size_t bytesPerPixel = static_cast<size_t>(header.bitsPerPixel) / 8;
  // Compared before CreateImage, so a short file claiming a huge picture allocates no image. For
  // run-length data the limit is only an upper bound: 1000 bytes at 24 bits allow 1000 / 4 * 128 =
  // 32000 pixels, so DecodeRle still checks as it goes.
  const int64_t pixels = int64_t{header.width} * header.height;
  // Plain data holds one pixel per bytesPerPixel bytes; a run packet of 1 + bytesPerPixel
  // bytes holds at most 128 pixels.
  if ((!IsRle(header) && pixels > held / static_cast<int64_t>(bytesPerPixel)) ||
      (IsRle(header) && pixels > held / static_cast<int64_t>(1 + bytesPerPixel) * 128)) {
    return Fail(reason, "TGA file too short for its " + std::to_string(header.width) + " x " +
                            std::to_string(header.height) + " pixels");
  }

  if (!CreateImage(image, header.width, header.height, Rgb, Depth8u, BottomUp, reason)) {
    return false;
  }
  PixelSink sink(header, image);
  const uint8_t* data = file.data() + start;
  const size_t size = file.size() - start;
  const bool decoded = IsRle(header) ? DecodeRle(data, size, bytesPerPixel, sink)
                                     : DecodePlain(data, size, bytesPerPixel, sink);
  // After the size test only run-length data can fail here. The image then already exists, filled
  // up to where the data ended, so callers must go by the result.
  return decoded || Fail(reason, "TGA data ends before the last pixel");
}
