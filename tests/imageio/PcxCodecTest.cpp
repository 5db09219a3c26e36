#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "image/MemoryImage.h"
#include "imageio/CImageFile.h"
#include "imageio/LittleEndian.h"
#include "imageio/PcxCodec.h"

namespace {

// The reason a direct codec call gives; the tests here check results only.
std::string ignoredReason;

using codec_test::ReadBytes;
using codec_test::ScratchFolder;
using codec_test::WriteBytes;
using Bytes = std::vector<uint8_t>;

// A 128-byte header with the four fields the reader uses, then the encoded data.
Bytes Pcx(int width, int height, int planes, int bytesPerLine, const Bytes& data) {
  Bytes file(128 + data.size(), 0);
  std::copy(data.begin(), data.end(), file.begin() + 128);
  file[0] = 0x0A;
  file[1] = 5;
  file[2] = 1;
  file[3] = 8;
  StoreLittle16(&file[8], static_cast<uint32_t>(width - 1));
  StoreLittle16(&file[10], static_cast<uint32_t>(height - 1));
  file[65] = static_cast<uint8_t>(planes);
  StoreLittle16(&file[66], static_cast<uint32_t>(bytesPerLine));
  return file;
}

// Samples of picture row y (top first), red, green, blue per pixel.
Bytes Row(const RasterImage& image, int y) {
  const uint8_t* row = image.PictureRow(y);
  return Bytes(row, row + 3 * image.Width());
}

class PcxReader : public ::testing::Test {
 protected:
  bool Read(const Bytes& file) {
    const std::string path = folder_.File("in.pcx");
    WriteBytes(path, file);
    return ReadPcx(path, image_, ignoredReason);
  }

  ScratchFolder folder_;
  MemoryImage image_;
};

TEST_F(PcxReader, PlaneLinesFeedRedGreenBlueAndDropTheirPadding) {
  // 5 x 2, three planes of 6 bytes: the sixth byte of every plane line is padding.
  Bytes data;
  for (int y = 0; y < 2; ++y) {
    for (int plane = 0; plane < 3; ++plane) {
      for (int x = 0; x < 5; ++x) data.push_back(static_cast<uint8_t>(100 * y + 10 * plane + x));
      data.push_back(0xAA);
    }
  }
  ASSERT_TRUE(Read(Pcx(5, 2, 3, 6, data)));
  EXPECT_EQ(image_.Format(), Rgb);
  EXPECT_EQ(image_.Order(), BottomUp);
  for (int y = 0; y < 2; ++y) {
    Bytes expected;
    for (int x = 0; x < 5; ++x) {
      for (int plane = 0; plane < 3; ++plane) expected.push_back(100 * y + 10 * plane + x);
    }
    EXPECT_EQ(Row(image_, y), expected) << "row " << y;
  }
}

TEST_F(PcxReader, RunMarkersRepeatAndALoneC0IsASample) {
  // Red: run of 3 x 0x80, then 0xC0 as a literal; green and blue as literals.
  const Bytes data = {0xC3, 0x80, 0xC0, 1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_TRUE(Read(Pcx(4, 1, 3, 4, data)));
  EXPECT_EQ(Row(image_, 0), (Bytes{0x80, 1, 5, 0x80, 2, 6, 0x80, 3, 7, 0xC0, 4, 8}));
}

TEST_F(PcxReader, RunPastTheRedLineContinuesInTheGreenLine) {
  // Red 9, then a run of 4 x 7 covers red 1..2 and green 0..1.
  const Bytes data = {9, 0xC4, 7, 8, 1, 2, 3};
  ASSERT_TRUE(Read(Pcx(3, 1, 3, 3, data)));
  EXPECT_EQ(Row(image_, 0), (Bytes{9, 7, 1, 7, 7, 2, 7, 8, 3}));
}

TEST_F(PcxReader, RunPastTheLastPlaneLineIsCutAtTheRowEnd) {
  // Row 0's blue line ends with a run of 3 that has room for 1; row 1 starts afresh.
  const Bytes data = {1, 2, 0xC3, 3, 4, 5, 6};
  ASSERT_TRUE(Read(Pcx(1, 2, 3, 1, data)));
  EXPECT_EQ(Row(image_, 0), (Bytes{1, 2, 3}));
  EXPECT_EQ(Row(image_, 1), (Bytes{4, 5, 6}));
}

// The plane counter runs across rows: with one plane, the rows feed red, green, blue in
// turn. Samples no plane reaches are zero, even in an image that held other pixels.
TEST_F(PcxReader, FewerPlanesLeaveTheOtherSamplesZero) {
  ASSERT_TRUE(image_.Create(2, 3, Rgb, Depth8u, BottomUp));
  for (int k = 0; k < 3; ++k) std::fill(image_.Rows()[k], image_.Rows()[k] + 6, 0xEE);
  ASSERT_TRUE(Read(Pcx(2, 3, 1, 2, {1, 2, 3, 4, 5, 6})));
  EXPECT_EQ(Row(image_, 0), (Bytes{1, 0, 0, 2, 0, 0}));
  EXPECT_EQ(Row(image_, 1), (Bytes{0, 3, 0, 0, 4, 0}));
  EXPECT_EQ(Row(image_, 2), (Bytes{0, 0, 5, 0, 0, 6}));
}

TEST_F(PcxReader, LinesShorterThanTheWidthLeaveZeros) {
  ASSERT_TRUE(Read(Pcx(3, 1, 3, 1, {1, 2, 3})));
  EXPECT_EQ(Row(image_, 0), (Bytes{1, 2, 3, 0, 0, 0, 0, 0, 0}));
}

using RefusedCase = codec_test::NamedBytes;

class PcxRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(PcxRefused, LoadFails) {
  codec_test::ExpectEachLoadFails(ScratchFolder(), "bad.pcx", FormatPcx, {GetParam()});
}

INSTANTIATE_TEST_SUITE_P(
    Headers, PcxRefused,
    ::testing::Values(
        RefusedCase{"ShortHeader", Bytes(100, 0)},
        RefusedCase{"ZeroWidth", Pcx(0, 1, 3, 1, {1, 2, 3})},
        RefusedCase{"NoPlanes", Pcx(1, 1, 0, 1, {1, 2, 3})},
        RefusedCase{"NoBytesPerLine", Pcx(1, 1, 3, 0, {1, 2, 3})},
        RefusedCase{"DataEndsInALine", Pcx(2, 2, 3, 2, {1, 2, 3, 4, 5, 6, 7})},
        RefusedCase{"DataEndsInARun", Pcx(2, 1, 3, 2, {1, 2, 3, 4, 0xC2})},
        // 32768 x 32768 pixels claimed by a few bytes: refused before allocating.
        RefusedCase{"MoreThanTheDataCanHold", Pcx(32768, 32768, 3, 32767, {0xFF, 1})},
        RefusedCase{"AboveThePixelCap", Pcx(32768, 32768, 1, 1, Bytes(40000, 0xFF))}),
    codec_test::CaseName());

MemoryImage Picture(int width, int height, RowOrder order) {
  MemoryImage image;
  EXPECT_TRUE(image.Create(width, height, Rgb, Depth8u, order));
  codec_test::Fill(image, codec_test::Pattern::Exact);
  return image;
}

TEST(PcxWriter, HeaderDescribesThreeUnpaddedPlanes) {
  ScratchFolder folder;
  ASSERT_TRUE(WritePcx(folder.File("h.pcx"), Picture(301, 7, BottomUp), ignoredReason));
  const Bytes file = ReadBytes(folder.File("h.pcx"));
  ASSERT_GE(file.size(), 128u);
  Bytes expected(128, 0);
  expected[0] = 0x0A;
  expected[1] = 5;
  expected[2] = 1;
  expected[3] = 8;
  expected[8] = 300 & 0xFF;
  expected[9] = 300 >> 8;
  expected[10] = 6;
  expected[12] = 108;  // 301 / 2.77777
  expected[14] = 2;
  expected[65] = 3;
  expected[66] = 301 & 0xFF;
  expected[67] = 301 >> 8;
  expected[68] = 1;
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 128), expected);
}

TEST(PcxWriter, RunsAreCutAt63AndHighLoneSamplesEscaped) {
  ScratchFolder folder;
  MemoryImage image;
  ASSERT_TRUE(image.Create(72, 1, Rgb, Depth8u, TopDown));
  uint8_t* row = image.Rows()[0];
  for (int x = 0; x < 70; ++x) {
    row[3 * x] = 5;
    row[3 * x + 1] = 6;
    row[3 * x + 2] = 0xD0;
  }
  const uint8_t lone[6] = {0xC8, 1, 2, 0x10, 1, 2};  // the last two differ only in red
  std::copy(lone, lone + 6, row + 210);
  ASSERT_TRUE(WritePcx(folder.File("r.pcx"), image, ignoredReason));
  const Bytes file = ReadBytes(folder.File("r.pcx"));
  const Bytes expected = {0xFF, 5,    0xC7, 5,    0xC1, 0xC8, 0x10,        // red
                          0xFF, 6,    0xC7, 6,    1,    1,                 // green
                          0xFF, 0xD0, 0xC7, 0xD0, 2,    2};                // blue
  EXPECT_EQ(Bytes(file.begin() + 128, file.end()), expected);
}

TEST(PcxWriter, RefusesPixelsOfOtherThanThreeBytesBeforeOpeningTheFile) {
  ScratchFolder folder;
  codec_test::ExpectWriterRefuses(folder, FormatPcx, "x.pcx",
                                  {{Gray, Depth8u}, {FourChannel, Depth8u}, {Rgb, Depth16u}});
}

TEST(PcxCodec, RoundTripKeepsThePicture) {
  ScratchFolder folder;
  const std::string path = folder.File("round.pcx");
  for (RowOrder order : {TopDown, BottomUp}) {
    // Runs of every length around 63, and samples on both sides of 0xC0.
    MemoryImage image = Picture(200, 9, order);
    for (int y = 0; y < 9; ++y) {
      uint8_t* row = image.PictureRow(y);
      for (int x = 0; x < 200; ++x) {
        if ((x / (55 + y)) % 2 == 0) std::fill(row + 3 * x, row + 3 * x + 3, 0xC0 + y);
      }
    }
    ASSERT_TRUE(WritePcx(path, image, ignoredReason));
    MemoryImage back;
    ASSERT_TRUE(ReadPcx(path, back, ignoredReason));
    EXPECT_EQ(codec_test::MaxDifference(back, image), 0);
  }
}

TEST(PcxCorpus, EveryFileEndsAndColourFilesDecode) {
  if (codec_test::LoadCorpus("pcx", FormatPcx) < 0) GTEST_SKIP() << "no corpus";
  MemoryImage image;
  ASSERT_TRUE(ReadPcx(std::string(ORV_CORPUS_DIR) + "/pcx/rgb.pcx", image, ignoredReason));
  EXPECT_GT(image.Width(), 0);
}

}  // namespace
