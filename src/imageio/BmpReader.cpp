/*
 * Decodes bitmap files of 1, 4, 8 or 24 bits a pixel into an Rgb 8-bit BottomUp image. ReadBmp
 * opens the file and ReadOpened parses the headers, then picks the true-colour or the palette path
 * by the bit depth. Both paths compare the claimed rows with the file size before they create the
 * image, then read row by row through one buffer. The stream position carries over between steps,
 * so the order of reads and seeks matters.
 */
#include <cstdint>
#include <new>
#include <vector>

#include "files/FileStream.h"
#include "imageio/BmpCodec.h"
#include "imageio/CodecLimits.h"
#include "imageio/FailureReason.h"
#include "imageio/ImageCodec.h"
#include "imageio/LittleEndian.h"

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int64_t kHeadersEnd = kFileHeaderSize + kInfoHeaderSize;  // 54
constexpr int kPaletteEntries = 256;

// The sign matters: a height stored as 0xFFFFFFFF becomes -1, which RowsFitFile refuses as
// top-down.
int32_t S32(const uint8_t* p) { return static_cast<int32_t>(LoadLittle32(p)); }

// Judges by the byte count alone, so a read that ends early counts as a failure.
bool ReadExactly(FileStream& stream, void* buffer, size_t length) {
  size_t count = 0;
  stream.Read(buffer, length, count);
  return count == length;
}

struct BmpHeader {
  uint32_t pixelOffset = 0;  // file offset 10; trusted for 24 bits only
  int32_t width = 0;
  int32_t height = 0;        // positive: bottom-up rows
  uint32_t bitsPerPixel = 0;
  uint32_t coloursUsed = 0;  // palette length; 0 means 2 to the power of the bits
  uint32_t compression = 0;  // 0: none; only named in a reason
};

// Fills the header from the first 54 bytes and leaves the stream just after them, where a palette
// would begin. Width, height and depth are passed on unchecked; later steps judge them.
bool ReadHeader(FileStream& stream, BmpHeader& header, std::string& reason) {
  uint8_t file[kFileHeaderSize];
  if (!stream.Seek(0) || !ReadExactly(stream, file, sizeof file)) {
    return Fail(reason, "not a BMP file (too short)");
  }
  if (file[0] != 'B' || file[1] != 'M') return Fail(reason, "not a BMP file (no BM signature)");
  header.pixelOffset = LoadLittle32(file + 10);
  uint8_t size[4];
  if (!ReadExactly(stream, size, sizeof size)) return Fail(reason, "BMP header cut short");
  // The size field is tested before the rest is read, so a short file with another header kind is
  // still refused by its header size.
  if (LoadLittle32(size) != kInfoHeaderSize) {
    return Fail(reason, "unsupported BMP header of " + std::to_string(LoadLittle32(size)) +
                            " bytes (40 only)");
  }
  uint8_t info[kInfoHeaderSize];
  // Goes back to the size field, so that the offsets below count from the start of the info
  // header.
  if (!stream.Seek(kFileHeaderSize) || !ReadExactly(stream, info, sizeof info)) {
    return Fail(reason, "BMP header cut short");
  }
  header.width = S32(info + 4);
  header.height = S32(info + 8);
  header.bitsPerPixel = LoadLittle16(info + 14);
  header.coloursUsed = LoadLittle32(info + 32);
  header.compression = LoadLittle32(info + 16);
  return true;
}

// Bytes of one stored row: the pixel bits rounded up to whole bytes, then to 4 bytes.
int64_t RowSize(int32_t width, uint32_t bits) {
  // Widened to 64 bits before multiplying, as width times bits can exceed 32. A width of 5 at 24
  // bits gives 15 bytes, stored as 16; a width of 10 at 1 bit gives 2, stored as 4.
  const int64_t bytes = (static_cast<int64_t>(width) * bits + 7) / 8;
  return (bytes + 3) / 4 * 4;
}

// The rows the header claims must lie in the file; checked before anything is allocated.
bool RowsFitFile(const BmpHeader& header, int64_t dataStart, int64_t rowSize, int64_t fileSize,
                 std::string& reason) {
  // Must come before the division below, because a width of 0 makes rowSize 0.
  if (header.width <= 0 || header.height <= 0) {
    return Fail(reason, "unsupported BMP size " + std::to_string(header.width) + " x " +
                            std::to_string(header.height) + " (top-down or empty)");
  }
  // Dividing the space left avoids an overflow that height times rowSize could cause. With 118
  // bytes, data from 54 and rows of 16, (118 - 54) / 16 lets 4 rows through.
  if (fileSize < dataStart || header.height > (fileSize - dataStart) / rowSize) {
    // Compressed rows are shorter than the plain rows looked for.
    if (header.compression != 0) {
      return Fail(reason, "unsupported BMP compression (method " +
                              std::to_string(header.compression) + ")");
    }
    return Fail(reason, "BMP file too short for its " + std::to_string(header.width) + " x " +
                            std::to_string(header.height) + " pixels");
  }
  return true;
}

// Reads 24-bit rows, which have no palette and must start right after the headers. Failures up to
// the layout check leave the image untouched; a later one can leave it partly filled.
bool ReadTrueColour(FileStream& stream, const BmpHeader& header, int64_t fileSize,
                    RasterImage& image, const ImageCodec& codec, std::string& reason) {
  if (header.pixelOffset != kHeadersEnd) {
    return Fail(reason, "unsupported BMP pixel offset " + std::to_string(header.pixelOffset) +
                            " (54 only for 24 bits)");
  }
  if (!stream.Seek(kHeadersEnd)) return Fail(reason, "BMP file cut short");
  const int64_t rowSize = RowSize(header.width, 24);
  if (!RowsFitFile(header, kHeadersEnd, rowSize, fileSize, reason)) return false;
  if (!codec.AcceptsLayout(Rgb, Depth8u)) return Fail(reason, "8-bit RGB images are refused");
  if (!CreateImage(image, header.width, header.height, Rgb, Depth8u, BottomUp, reason)) {
    return false;
  }
  // The buffer includes the row's padding, so each read ends exactly where the next row starts.
  std::vector<uint8_t> row(static_cast<size_t>(rowSize));
  uint8_t* const* rows = image.Rows();
  for (int k = 0; k < header.height; ++k) {
    if (!ReadExactly(stream, row.data(), row.size())) return Fail(reason, "BMP file cut short");
    // File and image both put the bottom row first, so row k goes to table entry k without
    // flipping.
    uint8_t* out = rows[k];
    for (int x = 0; x < header.width; ++x) {
      const uint8_t* in = row.data() + 3 * static_cast<size_t>(x);
      // The file stores blue, green, red; the image wants red first.
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      out += 3;
    }
  }
  return true;
}

// Pixels are packed from the high bits down. At 4 bits a byte 0xA3 holds 10 for the even x and 3
// for the odd one; at 1 bit, x = 10 is bit 5 of byte 1.
int PaletteIndex(const uint8_t* row, int x, uint32_t bits) {
  switch (bits) {
    case 8:
      return row[x];
    case 4:
      return (x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
    default:
      return (row[x / 8] >> (7 - x % 8)) & 1;
  }
}

// Reads the palette into a red-first table, then expands each index to three bytes.
bool ReadPalettised(FileStream& stream, const BmpHeader& header, int64_t fileSize,
                    RasterImage& image, std::string& reason) {
  const uint32_t bits = header.bitsPerPixel;
  // With 4 bits and a count of 0 the palette has 16 entries, so the pixels start at 54 + 64 = 118.
  const uint32_t length = header.coloursUsed != 0 ? header.coloursUsed : (1u << bits);
  // The pixels follow the palette, whatever the offset field says.
  const int64_t dataStart = kHeadersEnd + 4 * static_cast<int64_t>(length);
  const int64_t rowSize = RowSize(header.width, bits);
  if (!RowsFitFile(header, dataStart, rowSize, fileSize, reason)) return false;

  // Entries past 256 cannot be indexed by 8 bits; they are read past, not kept.
  uint8_t table[kPaletteEntries][3] = {};
  const uint32_t kept = length < kPaletteEntries ? length : kPaletteEntries;
  // Relies on the stream standing at byte 54, as there is no seek before the first entry.
  for (uint32_t i = 0; i < kept; ++i) {
    uint8_t entry[4];
    if (!ReadExactly(stream, entry, sizeof entry)) return Fail(reason, "BMP palette cut short");
    // Entries are blue, green, red and a fourth byte that is dropped.
    table[i][0] = entry[2];
    table[i][1] = entry[1];
    table[i][2] = entry[0];
  }
  // Only a palette with skipped entries needs the seek: 300 entries put the pixels at 1254, while
  // the loop stopped after 256. Otherwise the stream is already at dataStart.
  if (length > kept && !stream.Seek(dataStart)) return Fail(reason, "BMP palette cut short");

  if (!CreateImage(image, header.width, header.height, Rgb, Depth8u, BottomUp, reason)) {
    return false;
  }
  // One buffer as long as a row (the rows were checked against the file size above).
  std::vector<uint8_t> row(static_cast<size_t>(rowSize));
  uint8_t* const* rows = image.Rows();
  for (int k = 0; k < header.height; ++k) {
    if (!ReadExactly(stream, row.data(), row.size())) return Fail(reason, "BMP file cut short");
    uint8_t* out = rows[k];
    for (int x = 0; x < header.width; ++x) {
      // The index is at most 255, so it stays inside the table; one beyond the entries read finds
      // zeros and gives black.
      const uint8_t* colour = table[PaletteIndex(row.data(), x, bits)];
      out[0] = colour[0];
      out[1] = colour[1];
      out[2] = colour[2];
      out += 3;
    }
  }
  return true;
}

bool ReadOpened(FileStream& stream, RasterImage& image, const ImageCodec& codec,
                std::string& reason) {
  BmpHeader header;
  if (!ReadHeader(stream, header, reason)) return false;
  const int64_t fileSize = stream.Size();
  if (fileSize < 0) return FailWithErrno(reason, "cannot read the file's size");
  switch (header.bitsPerPixel) {
    case 24:
      return ReadTrueColour(stream, header, fileSize, image, codec, reason);
    case 1:
    case 4:
    case 8:
      return ReadPalettised(stream, header, fileSize, image, reason);
    default:
      return Fail(reason, "unsupported BMP depth of " + std::to_string(header.bitsPerPixel) +
                              " bits (1, 4, 8 or 24 only)");
  }
}

}  // namespace

bool ReadBmp(const std::string& path, RasterImage& image, const ImageCodec& codec,
             std::string& reason) {
  FileStream stream{FilePath(path)};
  if (!stream.OpenRegular(reason)) return false;
  bool ok = false;
  // The row buffers and reason strings can throw when memory runs out. Catching that here turns it
  // into an ordinary failure and still reaches Close below.
  try {
    ok = ReadOpened(stream, image, codec, reason);
  } catch (const std::bad_alloc&) {
    ok = Fail(reason, "not enough memory");
  }
  stream.Close();
  return ok;
}
