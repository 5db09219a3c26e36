/*
 * Checks the bitmap reader and writer against files built byte by byte in memory. Reader tests
 * append headers, palette and rows in file order, write them to a scratch folder and compare the
 * decoded samples, while the table of malformed files goes through CImageFile and must fail with a
 * reason. Writer tests compare the bytes on disk with headers from the same helper, then compare
 * whole files written from different row and channel orders. The last test needs a corpus folder
 * and is skipped without one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "image/MemoryImage.h"
#include "imageio/BmpCodec.h"
#include "imageio/CImageFile.h"
#include "imageio/LittleEndian.h"

namespace {

// The reason a direct codec call gives; the tests here check results only.
std::string ignoredReason;

using codec_test::ReadBytes;
using codec_test::ScratchFolder;
using codec_test::WriteBytes;
using Bytes = std::vector<uint8_t>;

// Both helpers overwrite in place and never grow the vector, so it must already reach past the
// field at `at`.
void Put16(Bytes& b, size_t at, uint32_t v) { StoreLittle16(b.data() + at, v); }
void Put32(Bytes& b, size_t at, uint32_t v) { StoreLittle32(b.data() + at, v); }

// The 54 header bytes of a bitmap; the pixel offset is 54 unless told otherwise.
Bytes Headers(int32_t width, int32_t height, uint32_t bits, uint32_t coloursUsed = 0,
              uint32_t pixelOffset = 54) {
  // Fields not set below stay zero, among them the file size at 2 and the compression at 30; a
  // test that needs one patches the result.
  Bytes b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 10, pixelOffset);
  // The file header takes 14 bytes, so the info header starts here with its own size, 40; 14 + 40
  // gives the default pixel offset of 54.
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<uint32_t>(width));
  // A negative height keeps its two's complement bits: -1 is stored as FF FF FF FF, the bitmap
  // mark for rows stored top down.
  Put32(b, 22, static_cast<uint32_t>(height));
  Put16(b, 26, 1);
  Put16(b, 28, bits);
  Put32(b, 46, coloursUsed);
  return b;
}

void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// Palette entry i is (red i, green 2i, blue 255 - i), stored blue, green, red, reserved.
void AppendPalette(Bytes& b, int entries) {
  for (int i = 0; i < entries; ++i) {
    // The casts wrap, so entry 256 equals entry 0. The reserved byte is not zero, so a reader that
    // mistakes it for a colour gives a wrong sample.
    Append(b, {static_cast<uint8_t>(255 - i), static_cast<uint8_t>(2 * i),
               static_cast<uint8_t>(i), 0x77});
  }
}

struct Rgb8 {
  int r, g, b;
};

// Rows() is indexed in stored order, so row 0 is the bottom one in a BottomUp image. The step of 3
// holds only for three 8-bit samples per pixel.
Rgb8 PixelOf(const RasterImage& image, int storedRow, int x) {
  const uint8_t* p = image.Rows()[storedRow] + 3 * x;
  return {p[0], p[1], p[2]};
}

// Repeats the formula of AppendPalette for an index from 0 to 255, green wrapping as it does
// there: index 200 expects 400 & 0xFF = 144.
void ExpectPaletteColour(const RasterImage& image, int storedRow, int x, int index) {
  const Rgb8 p = PixelOf(image, storedRow, x);
  EXPECT_EQ(p.r, index) << "x " << x;
  EXPECT_EQ(p.g, (2 * index) & 0xFF) << "x " << x;
  EXPECT_EQ(p.b, 255 - index) << "x " << x;
}

class BmpReader : public ::testing::Test {
 protected:
  bool Read(const Bytes& file) {
    const std::string path = folder_.File("in.bmp");
    WriteBytes(path, file);
    return ReadBmp(path, image_, codec_, ignoredReason);
  }

  ScratchFolder folder_;
  CImageFile codec_;
  MemoryImage image_;
};

TEST_F(BmpReader, TrueColourRowsKeepFileOrderAndSwapToRgb) {
  Bytes file = Headers(2, 2, 24);
  // Stored row 0 (the bottom): two pixels, then 2 padding bytes.
  Append(file, {1, 2, 3, 4, 5, 6, 0xEE, 0xEE});
  // Padding of 0xEE exposes a reader that takes rows as 6 bytes: its row 1 would start with EE EE
  // 07 instead of 7, 8, 9.
  Append(file, {7, 8, 9, 10, 11, 12, 0xEE, 0xEE});
  ASSERT_TRUE(Read(file));
  EXPECT_EQ(image_.Format(), Rgb);
  EXPECT_EQ(image_.Depth(), Depth8u);
  EXPECT_EQ(image_.Order(), BottomUp);
  const uint8_t* row0 = image_.Rows()[0];
  const uint8_t* row1 = image_.Rows()[1];
  EXPECT_EQ(Bytes(row0, row0 + 6), (Bytes{3, 2, 1, 6, 5, 4}));
  EXPECT_EQ(Bytes(row1, row1 + 6), (Bytes{9, 8, 7, 12, 11, 10}));
}

TEST_F(BmpReader, OneBitPixelsRunFromTheHighBit) {
  // Nine pixels need a second byte, whose high bit is pixel 8.
  Bytes file = Headers(9, 1, 1);
  AppendPalette(file, 2);
  Append(file, {0b10100000, 0b10000000, 0xFF, 0xFF});  // 4-byte row; padding bits set
  ASSERT_TRUE(Read(file));
  const int expected[9] = {1, 0, 1, 0, 0, 0, 0, 0, 1};
  for (int x = 0; x < 9; ++x) ExpectPaletteColour(image_, 0, x, expected[x]);
}

TEST_F(BmpReader, FourBitPixelsTakeTheHighNibbleFirst) {
  Bytes file = Headers(3, 1, 4);
  AppendPalette(file, 16);
  // 0x5A gives index 5, then 10. The low nibble F of the second byte belongs to no pixel.
  Append(file, {0x5A, 0x3F, 0, 0});  // pixel 2 is the high nibble of byte 1
  ASSERT_TRUE(Read(file));
  ExpectPaletteColour(image_, 0, 0, 5);
  ExpectPaletteColour(image_, 0, 1, 10);
  ExpectPaletteColour(image_, 0, 2, 3);
}

TEST_F(BmpReader, ShortPaletteGivesBlackBeyondIt) {
  Bytes file = Headers(2, 1, 8, 16);
  AppendPalette(file, 16);
  // Index 15 is the last of the 16 entries and 200 lies beyond them.
  Append(file, {15, 200, 0, 0});
  ASSERT_TRUE(Read(file));
  ExpectPaletteColour(image_, 0, 0, 15);
  const Rgb8 black = PixelOf(image_, 0, 1);
  // Samples are never negative, so a zero sum means that all three are zero.
  EXPECT_EQ(black.r + black.g + black.b, 0);
}

TEST_F(BmpReader, ColoursUsedZeroReadsAFullPaletteWhateverTheOffsetSays) {
  // The palette takes 256 * 4 = 1024 bytes, so the row really starts at 1078. A reader that went
  // to offset 54 would take the blue byte of entry 0, 255, as its index and miss entry 200.
  Bytes file = Headers(1, 1, 8, 0, /*pixelOffset=*/54);
  AppendPalette(file, 256);
  Append(file, {200, 0, 0, 0});
  ASSERT_TRUE(Read(file));
  ExpectPaletteColour(image_, 0, 0, 200);
}

// Rows longer than any fixed buffer, and palettes longer than 8 bits can index, are read
// through buffers sized from the header (once the header has been checked against the file).
TEST_F(BmpReader, LongRowsAndOversizedPalettesAreRead) {
  Bytes file = Headers(5000, 1, 8, 300);
  AppendPalette(file, 300);
  // The period 251 shares no factor with a power of two, so a row misread at a buffer boundary
  // shows: x = 4095 expects 79 and x = 4096 expects 80. No padding is needed, as 5000 is a
  // multiple of 4.
  for (int x = 0; x < 5000; ++x) file.push_back(static_cast<uint8_t>(x % 251));
  ASSERT_TRUE(Read(file));
  for (int x : {0, 4095, 4096, 4999}) ExpectPaletteColour(image_, 0, x, x % 251);
}

using RefusedCase = codec_test::NamedBytes;

// The filler serves as palette or as rows, whichever the headers call for; its length is what the
// cases vary.
Bytes WithRows(Bytes file, size_t bytes) {
  file.resize(file.size() + bytes, 0x40);
  return file;
}

Bytes Truncated(Bytes file, size_t size) {
  file.resize(size);
  return file;
}

// One 24-bit pixel fills a 4-byte row, so the file is complete and the declared header size is its
// only oddity.
Bytes WithHeaderSize(uint32_t size) {
  Bytes file = WithRows(Headers(1, 1, 24), 4);
  Put32(file, 14, size);
  return file;
}

class BmpRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(BmpRefused, LoadFails) {
  // The temporary folder lives until the end of the full expression, so it outlasts the call that
  // writes into it.
  codec_test::ExpectEachLoadFails(ScratchFolder(), "bad.bmp", FormatBmp, {GetParam()});
}

Bytes BadSignature() {
  Bytes file = WithRows(Headers(1, 1, 24), 4);
  file[1] = 'A';
  return file;
}

// Lengths are chosen to isolate one cause each. The gap case has 4 stray bytes plus a full 4-byte
// row, so it is not short. Two rows of 2 pixels need 16 bytes and get 12; 16 palette entries need
// 64 and get 20. At 40000 by 50000 the rows come to 6,000,000,000 bytes, and 0xFFFFFFFF entries of
// 4 bytes also exceed 32 bits, so a size computed in 32 bits would wrap.
INSTANTIATE_TEST_SUITE_P(
    Headers, BmpRefused,
    ::testing::Values(
        RefusedCase{"Signature", BadSignature()},
        RefusedCase{"ShorterThanHeaders", Truncated(Headers(1, 1, 24), 40)},
        RefusedCase{"InfoHeader108", WithHeaderSize(108)},
        RefusedCase{"InfoHeader124", WithHeaderSize(124)},
        RefusedCase{"TrueColourGapAfterHeaders", WithRows(Headers(1, 1, 24, 0, 58), 8)},
        RefusedCase{"TopDown", WithRows(Headers(1, -1, 24), 4)},
        RefusedCase{"ZeroWidth", WithRows(Headers(0, 1, 24), 4)},
        RefusedCase{"SixteenBits", WithRows(Headers(1, 1, 16), 4)},
        RefusedCase{"ThirtyTwoBits", WithRows(Headers(1, 1, 32), 4)},
        RefusedCase{"RowCutShort", WithRows(Headers(2, 2, 24), 12)},
        RefusedCase{"PaletteCutShort", WithRows(Headers(1, 1, 8, 16), 20)},
        // 2 gigapixels claimed by a 60-byte file: refused before anything is allocated.
        RefusedCase{"MoreRowsThanTheFileHolds", WithRows(Headers(40000, 50000, 24), 6)},
        RefusedCase{"HugePaletteCount", WithRows(Headers(1, 1, 8, 0xFFFFFFFF), 8)}),
    codec_test::CaseName());

// An RLE file is read as uncompressed indices: its data is shorter than the rows.
TEST_F(BmpReader, CompressedDataEndsShort) {
  Bytes file = Headers(8, 4, 8);
  Put32(file, 30, 1);
  AppendPalette(file, 256);
  // Two runs of eight pixels with their end markers: 8 bytes, where four uncompressed rows need
  // 32.
  Append(file, {8, 1, 0, 0, 8, 2, 0, 1});
  EXPECT_FALSE(Read(file));
}

MemoryImage Picture(int width, int height, PixelFormat format, RowOrder order) {
  MemoryImage image;
  // EXPECT, because ASSERT returns without a value and cannot be used in a function that returns
  // an image.
  EXPECT_TRUE(image.Create(width, height, format, Depth8u, order));
  codec_test::Fill(image, codec_test::Pattern::Exact);
  return image;
}

TEST(BmpWriter, WritesPaddedRowsBottomFirst) {
  ScratchFolder folder;
  const std::string path = folder.File("out.bmp");
  MemoryImage image = Picture(5, 2, Rgb, TopDown);
  ASSERT_TRUE(WriteBmp(path, image, ignoredReason));
  const Bytes file = ReadBytes(path);
  // Five pixels take 15 bytes, padded to 16, so the size is 54 + 2 * 16 = 86. The check is fatal
  // because the iterators below would run past a shorter file.
  ASSERT_EQ(file.size(), 86u);
  Bytes expected = Headers(5, 2, 24);
  // Headers leaves the file size at zero. Comparing all 54 bytes also pins every field left at
  // zero there.
  Put32(expected, 2, 86);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 54), expected);
  for (int k = 0; k < 2; ++k) {
    const uint8_t* row = image.PictureRow(1 - k);  // bottom row first
    const auto stored = file.begin() + 54 + 16 * k;
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(stored[3 * x], row[3 * x + 2]);
      EXPECT_EQ(stored[3 * x + 1], row[3 * x + 1]);
      EXPECT_EQ(stored[3 * x + 2], row[3 * x]);
    }
    EXPECT_EQ(stored[15], 0);
  }
}

TEST(BmpWriter, SamePictureGivesSameFileWhateverTheLayout) {
  ScratchFolder folder;
  const MemoryImage reference = Picture(7, 3, Rgb, BottomUp);
  ASSERT_TRUE(WriteBmp(folder.File("a.bmp"), reference, ignoredReason));
  const Bytes expected = ReadBytes(folder.File("a.bmp"));

  MemoryImage topDown = Picture(7, 3, Rgb, TopDown);
  // Exact gives the channels of a pixel different values, so a writer that ignored the Bgr order
  // would change the file.
  MemoryImage bgr = Picture(7, 3, Rgb, BottomUp);
  ASSERT_TRUE(bgr.ConvertFormat(Bgr));
  for (const MemoryImage* image : {&topDown, &bgr}) {
    ASSERT_TRUE(WriteBmp(folder.File("b.bmp"), *image, ignoredReason));
    EXPECT_EQ(ReadBytes(folder.File("b.bmp")), expected);
  }
}

// Three 8-bit samples only: 16-bit colour would otherwise be cut into scrambled bytes.
TEST(BmpWriter, RefusesOtherLayoutsBeforeOpeningTheFile) {
  ScratchFolder folder;
  // Bgr with 8 bits is not listed, since the writer takes it, as the test above shows.
  codec_test::ExpectWriterRefuses(folder, FormatBmp, "out.bmp",
                                  {{Gray, Depth8u}, {FourChannel, Depth8u}, {Rgb, Depth16u},
                                   {Bgr, Depth16u}, {Rgb, Depth32f}});
}

TEST(BmpCodec, RoundTripKeepsThePicture) {
  ScratchFolder folder;
  codec_test::ExpectExactRoundTrip(folder, FormatBmp, "round.bmp", Rgb, Depth8u);
}

// Real files: every file ends in true or false, and the supported ones decode.
TEST(BmpCorpus, LoadsSupportedFilesAndRefusesTheRest) {
  // Only -1 skips the test; the validity checks inside LoadCorpus still count when it returns a
  // number of loaded files.
  if (codec_test::LoadCorpus("bmp", FormatBmp) < 0) GTEST_SKIP() << "no corpus";
  const std::string root = std::string(ORV_CORPUS_DIR) + "/bmp/";
  for (const char* name : {"pal1.bmp", "pal4.bmp", "pal8.bmp", "rgb24.bmp"}) {
    MemoryImage image;
    CImageFile codec;
    ASSERT_TRUE(ReadBmp(root + name, image, codec, ignoredReason)) << name;
    EXPECT_EQ(image.Width(), 127) << name;
    EXPECT_EQ(image.Height(), 64) << name;
  }
  for (const char* name : {"pal8topdown.bmp", "pal8v4.bmp", "rgb32.bmp", "badbitcount.bmp"}) {
    MemoryImage image;
    CImageFile codec;
    EXPECT_FALSE(ReadBmp(root + name, image, codec, ignoredReason)) << name;
  }
  // The same palette picture with and without its colour count.
  MemoryImage counted, uncounted;
  CImageFile codec;
  ASSERT_TRUE(ReadBmp(root + "pal8.bmp", counted, codec, ignoredReason));
  ASSERT_TRUE(ReadBmp(root + "pal8-0.bmp", uncounted, codec, ignoredReason));
  // Zero also proves equal size and layout, because MaxDifference gives -1 when they differ.
  EXPECT_EQ(codec_test::MaxDifference(counted, uncounted), 0);
}

}  // namespace
