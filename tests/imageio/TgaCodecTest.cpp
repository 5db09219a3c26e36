#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "image/MemoryImage.h"
#include "imageio/CImageFile.h"
#include "imageio/LittleEndian.h"
#include "imageio/TgaCodec.h"

namespace {

// The reason a direct codec call gives; the tests here check results only.
std::string ignoredReason;

using codec_test::ReadBytes;
using codec_test::ScratchFolder;
using codec_test::WriteBytes;
using Bytes = std::vector<uint8_t>;

Bytes Tga(uint8_t type, int width, int height, int bits, uint8_t descriptor, const Bytes& data,
          uint8_t idLength = 0) {
  Bytes file(18 + idLength + data.size(), 0x5A);  // the identifier bytes are filler
  std::fill(file.begin(), file.begin() + 18, 0);
  file[0] = idLength;
  file[2] = type;
  StoreLittle16(&file[12], static_cast<uint32_t>(width));
  StoreLittle16(&file[14], static_cast<uint32_t>(height));
  file[16] = static_cast<uint8_t>(bits);
  file[17] = descriptor;
  std::copy(data.begin(), data.end(), file.begin() + 18 + idLength);
  return file;
}

// Red, green, blue of picture pixel (x, y), y from the top.
Bytes PixelAt(const RasterImage& image, int x, int y) {
  const uint8_t* p = image.PictureRow(y) + 3 * x;
  return Bytes(p, p + 3);
}

class TgaReader : public ::testing::Test {
 protected:
  bool Read(const Bytes& file) {
    const std::string path = folder_.File("in.tga");
    WriteBytes(path, file);
    return ReadTga(path, image_, ignoredReason);
  }

  ScratchFolder folder_;
  MemoryImage image_;
};

struct OriginCase {
  const char* name;
  uint8_t descriptor;
  int firstX, firstY;  // where the first stored pixel lands in the picture
};

void PrintTo(const OriginCase& c, std::ostream* os) { *os << c.name; }

class TgaOrigin : public TgaReader, public ::testing::WithParamInterface<OriginCase> {};

// Four origins, one picture: the stored pixels 1, 2, 3, 4 (gray) land where the
// descriptor's bits 4 and 5 put them.
TEST_P(TgaOrigin, DescriptorPlacesTheStoredPixels) {
  const OriginCase& c = GetParam();
  ASSERT_TRUE(Read(Tga(3, 2, 2, 8, c.descriptor, {10, 20, 30, 40})));
  EXPECT_EQ(image_.Order(), BottomUp);
  // The second stored pixel is beside the first, the third above or below it.
  const int otherX = 1 - c.firstX;
  const int otherY = 1 - c.firstY;
  EXPECT_EQ(PixelAt(image_, c.firstX, c.firstY), (Bytes{10, 10, 10}));
  EXPECT_EQ(PixelAt(image_, otherX, c.firstY), (Bytes{20, 20, 20}));
  EXPECT_EQ(PixelAt(image_, c.firstX, otherY), (Bytes{30, 30, 30}));
  EXPECT_EQ(PixelAt(image_, otherX, otherY), (Bytes{40, 40, 40}));
}

INSTANTIATE_TEST_SUITE_P(Origins, TgaOrigin,
                         ::testing::Values(OriginCase{"BottomLeft", 0x00, 0, 1},
                                           OriginCase{"BottomRight", 0x10, 1, 1},
                                           OriginCase{"TopLeft", 0x20, 0, 0},
                                           OriginCase{"TopRight", 0x30, 1, 0}),
                         codec_test::CaseName());

TEST_F(TgaReader, TrueColourLayoutsBecomeRgb) {
  // 24 bits blue-green-red; 32 bits with the attribute byte dropped; 16 bits 5-5-5.
  ASSERT_TRUE(Read(Tga(2, 1, 1, 24, 0, {30, 20, 10})));
  EXPECT_EQ(PixelAt(image_, 0, 0), (Bytes{10, 20, 30}));
  ASSERT_TRUE(Read(Tga(2, 1, 1, 32, 8, {30, 20, 10, 99})));
  EXPECT_EQ(PixelAt(image_, 0, 0), (Bytes{10, 20, 30}));
  // red 31, green 1, blue 16: 0 11111 00001 10000
  ASSERT_TRUE(Read(Tga(2, 1, 1, 16, 0, {0x30, 0x7C})));
  EXPECT_EQ(PixelAt(image_, 0, 0), (Bytes{255, 8, 132}));
  // Gray with an attribute byte, after an identifier field.
  ASSERT_TRUE(Read(Tga(3, 1, 1, 16, 8, {77, 255}, /*idLength=*/5)));
  EXPECT_EQ(PixelAt(image_, 0, 0), (Bytes{77, 77, 77}));
}

// Packets may run on from one row into the next; one past the last pixel is cut.
TEST_F(TgaReader, RunLengthPacketsCrossRows) {
  const Bytes data = {0x82, 30, 20, 10,        // 3 x (10, 20, 30)
                      0x01, 3, 2, 1, 6, 5, 4,  // literal (1, 2, 3), (4, 5, 6)
                      0xFF, 9, 9, 9};          // 128 x (9, 9, 9), cut after 1
  ASSERT_TRUE(Read(Tga(10, 3, 2, 24, 0x20, data)));
  EXPECT_EQ(PixelAt(image_, 2, 0), (Bytes{10, 20, 30}));
  EXPECT_EQ(PixelAt(image_, 0, 1), (Bytes{1, 2, 3}));
  EXPECT_EQ(PixelAt(image_, 1, 1), (Bytes{4, 5, 6}));
  EXPECT_EQ(PixelAt(image_, 2, 1), (Bytes{9, 9, 9}));
}

using RefusedCase = codec_test::NamedBytes;

class TgaRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(TgaRefused, LoadFails) {
  codec_test::ExpectEachLoadFails(ScratchFolder(), "bad.tga", FormatTga, {GetParam()});
}

INSTANTIATE_TEST_SUITE_P(
    Headers, TgaRefused,
    ::testing::Values(
        RefusedCase{"ShortHeader", Bytes(17, 0)},
        RefusedCase{"ZeroWidth", Tga(2, 0, 1, 24, 0, {1, 2, 3})},
        RefusedCase{"ColourMapped", Tga(1, 1, 1, 8, 0, {0})},
        RefusedCase{"FifteenBitGray", Tga(3, 1, 1, 15, 0, {0, 0})},
        RefusedCase{"PlainDataShort", Tga(2, 2, 1, 24, 0, {1, 2, 3, 4, 5})},
        RefusedCase{"RunDataShort", Tga(10, 3, 1, 24, 0, {0x81, 1, 2, 3})},
        RefusedCase{"LiteralPacketShort", Tga(10, 3, 1, 24, 0, {0x02, 1, 2, 3, 4})},
        // 65535 x 65535 claimed by a few bytes: refused before allocating, plain or RLE.
        RefusedCase{"PlainMoreThanTheDataHolds", Tga(2, 65535, 65535, 24, 0, Bytes(300, 1))},
        RefusedCase{"RleMoreThanTheDataHolds", Tga(10, 65535, 65535, 24, 0, Bytes(300, 0xFF))}),
    codec_test::CaseName());

// 400 megapixels of gray runs that the data would fill completely.
TEST_F(TgaReader, RefusesPicturesAboveThePixelCap) {
  EXPECT_FALSE(Read(Tga(11, 20000, 20000, 8, 0, Bytes(6500000, 0xFF))));
}

// One pixel of each layout: colour goes blue, green, red (then the fourth sample).
TEST(TgaWriter, WritesBlueGreenRedAfterAPlainHeader) {
  const struct {
    const char* name;
    PixelFormat format;
    Bytes samples;  // of the pixel, as the image stores them
    int bits;
    Bytes stored;
  } cases[] = {
      {"Rgb", Rgb, {10, 20, 30}, 24, {30, 20, 10}},
      {"Bgr", Bgr, {10, 20, 30}, 24, {10, 20, 30}},
      {"FourChannel", FourChannel, {10, 20, 30, 40}, 32, {30, 20, 10, 40}},
      {"Gray", Gray, {10}, 8, {10}},
  };
  ScratchFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryImage image;
    ASSERT_TRUE(image.Create(3, 1, c.format, Depth8u, TopDown));
    Bytes pixels;
    for (int x = 0; x < 3; ++x) {
      std::copy(c.samples.begin(), c.samples.end(), image.Rows()[0] + c.samples.size() * x);
      pixels.insert(pixels.end(), c.stored.begin(), c.stored.end());
    }
    ASSERT_TRUE(WriteTga(folder.File("a.tga"), image, ignoredReason));
    EXPECT_EQ(ReadBytes(folder.File("a.tga")), Tga(2, 3, 1, c.bits, 0, pixels));
  }
}

TEST(TgaWriter, SixteenBitSamplesGoLowByteFirstBottomRowFirst) {
  ScratchFolder folder;
  MemoryImage image;
  ASSERT_TRUE(image.Create(1, 2, Gray, Depth16u, TopDown));
  const uint16_t top = 0x1234;
  const uint16_t bottom = 0xABCD;
  std::memcpy(image.PictureRow(0), &top, 2);
  std::memcpy(image.PictureRow(1), &bottom, 2);
  ASSERT_TRUE(WriteTga(folder.File("g.tga"), image, ignoredReason));
  EXPECT_EQ(ReadBytes(folder.File("g.tga")), Tga(2, 1, 2, 16, 0, {0xCD, 0xAB, 0x34, 0x12}));
}

TEST(TgaWriter, RefusesPixelsWiderThanFourBytesBeforeOpeningTheFile) {
  ScratchFolder folder;
  codec_test::ExpectWriterRefuses(folder, FormatTga, "w.tga",
                                  {{Rgb, Depth16u}, {FourChannel, Depth16u}});
}

// What the writer writes of an 8-bit picture, the reader reads back as the same picture
// (gray as three equal samples, four samples without the fourth).
TEST(TgaCodec, RoundTripKeepsThePicture) {
  ScratchFolder folder;
  const std::string path = folder.File("round.tga");
  for (PixelFormat format : {Rgb, Bgr, Gray, FourChannel}) {
    for (RowOrder order : {TopDown, BottomUp}) {
      MemoryImage image;
      ASSERT_TRUE(image.Create(13, 7, format, Depth8u, order));
      codec_test::Fill(image, codec_test::Pattern::Exact);
      ASSERT_TRUE(WriteTga(path, image, ignoredReason));
      MemoryImage back;
      ASSERT_TRUE(ReadTga(path, back, ignoredReason));
      MemoryImage expected;
      expected.CopyFrom(image);
      if (format == FourChannel) {
        ASSERT_TRUE(expected.Create(13, 7, Rgb, Depth8u, order));
        for (int y = 0; y < 7; ++y) {
          for (int x = 0; x < 13; ++x) {
            std::memcpy(expected.PictureRow(y) + 3 * x, image.PictureRow(y) + 4 * x, 3);
          }
        }
      } else {
        ASSERT_TRUE(expected.ConvertFormat(Rgb));
      }
      EXPECT_EQ(codec_test::MaxDifference(back, expected), 0) << format << " " << order;
    }
  }
}

// The same pictures stored plain and run-length coded, from the top and from the bottom.
TEST(TgaCorpus, CodingAndOriginDoNotChangeThePicture) {
  if (codec_test::LoadCorpus("tga", FormatTga) < 0) GTEST_SKIP() << "no corpus";
  const std::string root = std::string(ORV_CORPUS_DIR) + "/tga/";
  const std::vector<std::vector<std::string>> groups = {
      {"200x32_rgb_bl_raw.tga", "200x32_rgb_bl_rle.tga", "200x32_rgb_tl_rle.tga"},
      {"200x32_rgba_bl_raw.tga", "200x32_rgba_bl_rle.tga", "200x32_rgba_tl_raw.tga",
       "200x32_rgba_tl_rle.tga"},
      {"200x32_l_bl_raw.tga", "200x32_l_bl_rle.tga", "200x32_l_tl_raw.tga",
       "200x32_l_tl_rle.tga"},
      {"buggie-bottom-left-uncompressed.tga", "buggie-bottom-left-compressed.tga",
       "buggie-top-left-uncompressed.tga", "buggie-top-left-compressed.tga"},
  };
  for (const auto& group : groups) {
    MemoryImage first;
    ASSERT_TRUE(ReadTga(root + group[0], first, ignoredReason)) << group[0];
    for (size_t i = 1; i < group.size(); ++i) {
      MemoryImage other;
      ASSERT_TRUE(ReadTga(root + group[i], other, ignoredReason)) << group[i];
      EXPECT_EQ(codec_test::MaxDifference(first, other), 0) << group[i];
    }
  }
}

}  // namespace
