/*
 * Checks PNG saving and loading through CImageFile against libpng itself. Files the writer never
 * makes come from WriteWithLibrary, whose bytes follow a fixed formula, so a test can work out the
 * expected pixel by itself or compare two loads of the same samples. Saved files are judged from
 * outside: read back by libpng without transforms, or walked chunk by chunk as raw bytes. Damaged
 * files are made by editing the bytes of a good one. The tests put their files in the fixture's
 * scratch folder, and gtest builds a new fixture for each test.
 */
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "image/DibImage.h"
#include "image/MemoryImage.h"
#include "imageio/CImageFile.h"

using namespace codec_test;

namespace {

using Bytes = std::vector<uint8_t>;

// Writes a PNG with the library directly, for kinds our writer never produces.
void WriteWithLibrary(const std::string& path, int width, int height, int colorType,
                      int bitDepth, int interlace) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  // A fatal assertion needs a function that returns void, and it leaves only this helper: the
  // calling test carries on with its next line.
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, bitDepth, colorType, interlace,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // A palette file must carry its PLTE before the image data, so it is set before png_write_info.
  // The four entries match the row bytes below, which stay within 0 to 3 for this colour type.
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    png_color palette[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    png_set_PLTE(png, info, palette, 4);
  }
  png_write_info(png, info);
  // The size libpng gives counts packed pixels: 13 pixels of 4 bits take 52 bits, so 7 bytes,
  // while 13 pixels of 16-bit RGBA take 104.
  std::vector<uint8_t> row(png_get_rowbytes(png, info));
  // Gives 7 for Adam7 and 1 otherwise. Each pass is handed the full rows again and libpng picks
  // the pixels that belong to it, so the bytes may depend on i and y but not on the pass.
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < height; ++y) {
      for (size_t i = 0; i < row.size(); ++i) {
        // The cast keeps the low 8 bits: i = 1, y = 2 gives 7 + 262 + 3 = 272, stored as 16. The
        // flattened test repeats both formulas, so a change here has to be made there too.
        row[i] = static_cast<uint8_t>(colorType == PNG_COLOR_TYPE_PALETTE ? (i + y) % 4
                                                                          : i * 7 + y * 131 + 3);
      }
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

class PngCodecTest : public ::testing::Test {
 protected:
  ScratchFolder folder_;
};

struct LayoutCase {
  const char* name;
  PixelFormat format;
  ChannelDepth depth;
};

// The parameter comes in through WithParamInterface because PngCodecTest already derives from
// ::testing::Test; TestWithParam would bring in a second Test base.
class PngRoundTripTest : public PngCodecTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(PngRoundTripTest, KeepsEverySampleAndBothOrdersWriteOneFile) {
  ExpectExactRoundTrip(folder_, FormatPng, "a.png", GetParam().format, GetParam().depth);
}

// Gray, RGB and four channels, each at 8 and 16 bits. CaseName() supplies the suffix of each
// test's name, which gtest requires to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Layouts, PngRoundTripTest,
                         ::testing::Values(LayoutCase{"Gray8", Gray, Depth8u},
                                           LayoutCase{"Rgb8", Rgb, Depth8u},
                                           LayoutCase{"Rgba8", FourChannel, Depth8u},
                                           LayoutCase{"Gray16", Gray, Depth16u},
                                           LayoutCase{"Rgb16", Rgb, Depth16u},
                                           LayoutCase{"Rgba16", FourChannel, Depth16u}),
                         CaseName());

TEST_F(PngCodecTest, SixteenBitSamplesAreBigEndianInTheFile) {
  MemoryImage picture;
  ASSERT_TRUE(picture.Create(1, 1, Gray, Depth16u, TopDown));
  const uint16_t sample = 0x1234;
  // The sample goes into memory in the machine's own byte order, so a little-endian host holds 34
  // 12 here. The checks below then show that saving puts the high byte first whatever the host
  // does.
  std::memcpy(picture.Rows()[0], &sample, 2);
  const std::string path = folder_.File("g16.png");
  CImageFile file;
  ASSERT_TRUE(file.Save(path, picture, FormatPng, 0, 0));

  std::FILE* stream = std::fopen(path.c_str(), "rb");
  ASSERT_NE(stream, nullptr);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, stream);
  // The identity transform leaves 16-bit samples in file order. Any byte swap here would hide what
  // the test is looking for.
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  // The rows belong to the info struct, so they have to be examined before png_destroy_read_struct
  // frees them.
  const png_bytepp rows = png_get_rows(png, info);
  EXPECT_EQ(rows[0][0], 0x12);
  EXPECT_EQ(rows[0][1], 0x34);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(stream);
}

TEST_F(PngCodecTest, LoadsOnlyEightAndSixteenBitGrayRgbAndRgba) {
  const struct {
    const char* name;
    int colorType;
    int bitDepth;
    int interlace;
    bool loads;
    const char* reason;  // of a load that fails
  } cases[] = {
      {"palette", PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_NONE, false,
       "unsupported PNG colour type (palette)"},
      {"gray 4-bit", PNG_COLOR_TYPE_GRAY, 4, PNG_INTERLACE_NONE, false,
       "unsupported PNG bit depth 4 (8 or 16 only)"},
      {"gray with alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_INTERLACE_NONE, false,
       "unsupported PNG colour type (gray with alpha)"},
      {"interlaced rgb", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_ADAM7, true, ""},
      {"interlaced gray 16", PNG_COLOR_TYPE_GRAY, 16, PNG_INTERLACE_ADAM7, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder_.File("kind.png");
    // Neither 13 nor 11 is a multiple of 8, so Adam7's 8x8 blocks are cut off at the right and
    // bottom edges and the passes have uneven widths and heights.
    WriteWithLibrary(path, 13, 11, c.colorType, c.bitDepth, c.interlace);
    MemoryImage loaded;
    CImageFile file;
    EXPECT_EQ(file.Load(path, loaded, FormatPng, 0), c.loads);
    EXPECT_EQ(file.FailureReason(), c.reason);
    if (c.loads) {
      // The same rows as a non-interlaced file of the same samples.
      const std::string plain = folder_.File("plain.png");
      WriteWithLibrary(plain, 13, 11, c.colorType, c.bitDepth, PNG_INTERLACE_NONE);
      MemoryImage expected;
      ASSERT_TRUE(file.Load(plain, expected, FormatPng, 0));
      EXPECT_EQ(MaxDifference(expected, loaded), 0);
    }
  }
}

// For the dialog and orv info every colour type comes as 8-bit grey or colour: the
// library expands palette and low-bit grey and reduces 16-bit; alpha goes over white.
TEST_F(PngCodecTest, FlattenedLoadsGiveEightBitGreyOrColourOverWhite) {
  // The bytes WriteWithLibrary puts at byte i of row y.
  auto byte = [](int colorType, int i, int y) {
    // The mask stands in for the cast to uint8_t in the writer, as this returns an int that goes
    // on into further arithmetic.
    return colorType == PNG_COLOR_TYPE_PALETTE ? (i + y) % 4 : (i * 7 + y * 131 + 3) & 255;
  };
  // Blends c over white by alpha, rounded to the nearest value: c = 10, a = 128 gives (1280 +
  // 32385 + 127) / 255 = 132. Full alpha returns c unchanged and zero alpha returns 255, so
  // pictures without alpha can go through the same formula with a = 255.
  auto over = [](int c, int a) { return (c * a + 255 * (255 - a) + 127) / 255; };
  const png_color palette[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  const struct {
    const char* name;
    int colorType, bitDepth, interlace;
  } cases[] = {
      {"palette", PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_NONE},
      {"palette 2-bit", PNG_COLOR_TYPE_PALETTE, 2, PNG_INTERLACE_NONE},
      {"gray 1-bit", PNG_COLOR_TYPE_GRAY, 1, PNG_INTERLACE_NONE},
      {"gray 4-bit", PNG_COLOR_TYPE_GRAY, 4, PNG_INTERLACE_NONE},
      {"gray with alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_INTERLACE_NONE},
      {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_NONE},
      {"rgba interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_ADAM7},
      {"rgba 16-bit", PNG_COLOR_TYPE_RGB_ALPHA, 16, PNG_INTERLACE_NONE},
      {"rgb 16-bit", PNG_COLOR_TYPE_RGB, 16, PNG_INTERLACE_NONE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder_.File("kind.png");
    WriteWithLibrary(path, 13, 11, c.colorType, c.bitDepth, c.interlace);
    MemoryImage loaded;
    CImageFile file;
    ASSERT_TRUE(file.Load(path, loaded, FormatPng, LoadFlattenPng)) << file.FailureReason();
    // The palette colour type has the colour bit set as well, so palette files are expected as Rgb
    // even if the entries used happen to be grey.
    const bool colour = (c.colorType & PNG_COLOR_MASK_COLOR) != 0;
    EXPECT_EQ(loaded.Format(), colour ? Rgb : Gray);
    EXPECT_EQ(loaded.Depth(), Depth8u);
    EXPECT_EQ(loaded.Width(), 13);
    EXPECT_EQ(loaded.Height(), 11);
    const int channels = colour ? 3 : 1;
    const int alpha = (c.colorType & PNG_COLOR_MASK_ALPHA) != 0 ? 1 : 0;
    const int sampleBytes = c.bitDepth == 16 ? 2 : 1;
    // First, middle and last row and column; the ends are where a wrong row order or stride shows.
    for (int y : {0, 5, 10}) {
      for (int x : {0, 6, 12}) {
        const uint8_t* got = loaded.PictureRow(y) + channels * x;
        int want[3] = {0, 0, 0};
        if (c.colorType == PNG_COLOR_TYPE_PALETTE || c.bitDepth < 8) {
          const int bits = c.bitDepth;
          // Pixels are packed from the high bits down. For 4-bit grey at x = 6, y = 5 the byte is
          // number 3, worth 679 & 255 = 167 or 0xA7; the shift is 8 - 4 - 0 = 4, which leaves v =
          // 10. At 8 bits the shift is 0 and the mask keeps the whole byte.
          const int v = (byte(c.colorType, x * bits / 8, y) >> (8 - bits - (x * bits) % 8)) &
                        ((1 << bits) - 1);
          if (c.colorType == PNG_COLOR_TYPE_PALETTE) {
            want[0] = palette[v].red;
            want[1] = palette[v].green;
            want[2] = palette[v].blue;
          } else {
            // Stretches the largest low-bit value to 255: a 1-bit sample becomes 0 or 255, and the
            // 4-bit 10 becomes 10 * 255 / 15 = 170.
            want[0] = v * 255 / ((1 << bits) - 1);
          }
        } else {
          // The high byte of each sample; 16-bit samples are stored big-endian.
          const int pixel = x * (channels + alpha) * sampleBytes;
          const int a = alpha ? byte(c.colorType, pixel + channels * sampleBytes, y) : 255;
          for (int k = 0; k < channels; ++k)
            want[k] = over(byte(c.colorType, pixel + k * sampleBytes, y), a);
        }
        for (int k = 0; k < channels; ++k)
          EXPECT_EQ(got[k], want[k]) << "pixel " << x << "," << y << " channel " << k;
      }
    }
  }
  // Without the flag a palette is still refused, as orv convert wants it.
  WriteWithLibrary(folder_.File("p.png"), 4, 4, PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_NONE);
  MemoryImage plain;
  CImageFile file;
  EXPECT_FALSE(file.Load(folder_.File("p.png"), plain, FormatPng, 0));
}

// One CImageFile does both loads, so the refusal must hold after an earlier success, and its
// reason must describe the second file.
TEST_F(PngCodecTest, DisplayImageTakesGrayButNotRgba) {
  const std::string gray = folder_.File("gray.png");
  const std::string rgba = folder_.File("rgba.png");
  WriteWithLibrary(gray, 5, 4, PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE);
  WriteWithLibrary(rgba, 5, 4, PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_NONE);
  DibImage image;
  CImageFile file;
  ASSERT_TRUE(file.Load(gray, image, FormatAuto, LoadKeepApp1));
  EXPECT_EQ(image.Format(), Gray);
  EXPECT_FALSE(file.Load(rgba, image, FormatAuto, LoadKeepApp1));
  EXPECT_EQ(file.FailureReason(),
            "8-bit 4-channel images cannot be displayed (8-bit gray or colour only)");
}

// Rewrites the IHDR's size and its CRC, so only the claim changes.
std::vector<uint8_t> WithClaimedSize(std::vector<uint8_t> file, uint32_t width,
                                     uint32_t height) {
  const size_t type = 12;  // signature 8, length 4
  for (int i = 0; i < 4; ++i) {
    // Width and height are the first eight data bytes of IHDR, at offsets 16 and 20, high byte
    // first: 100000 is written as 00 01 86 A0. The file was taken by value, so the caller's good
    // bytes stay as they are.
    file[type + 4 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
    file[type + 8 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
  }
  // The CRC covers the 4 type bytes and 13 data bytes but not the length, and is stored right
  // after them at offset 29. With the old CRC left in place, each changed size would be turned
  // down as a damaged header before the size itself mattered.
  const uLong crc = crc32(0, file.data() + type, 17);
  for (int i = 0; i < 4; ++i) {
    file[type + 17 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  }
  return file;
}

TEST_F(PngCodecTest, BadFilesEndWithFalse) {
  MemoryImage picture;
  ASSERT_TRUE(picture.Create(40, 30, Rgb, Depth8u, TopDown));
  Fill(picture, Pattern::Exact);
  const std::string path = folder_.File("good.png");
  CImageFile file;
  ASSERT_TRUE(file.Save(path, picture, FormatPng, 0, 0));
  const std::vector<uint8_t> good = ReadBytes(path);
  std::vector<uint8_t> badCrc = good;
  // IHDR's CRC takes up bytes 29 to 32, so this spoils the checksum and leaves the header's values
  // right.
  badCrc[30] ^= 0xFF;

  // The cut at 12 bytes from the end removes exactly IEND: length, type and CRC with no data. The
  // 40 x 3000 case keeps a plausible size, while the image data inside still ends after 30 rows.
  ExpectEachLoadFails(folder_, "bad.png", FormatPng,
                      {
                          {"empty", {}},
                          {"signature only", Bytes(good.begin(), good.begin() + 8)},
                          {"half", Bytes(good.begin(), good.begin() + good.size() / 2)},
                          {"no end chunk", Bytes(good.begin(), good.end() - 12)},
                          {"header crc", badCrc},
                          {"1e5 x 1e5", WithClaimedSize(good, 100000, 100000)},
                          {"zero width", WithClaimedSize(good, 0, 30)},
                          {"more rows than data", WithClaimedSize(good, 40, 3000)},
                      });
  // The cap's reason names the claim; the library's reason is its own message.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  } reasons[] = {
      {"1e5 x 1e5", WithClaimedSize(good, 100000, 100000),
       "image is 100000 x 100000 pixels, over the 268-megapixel limit"},
      {"header crc", badCrc, "IHDR: CRC error"},
      {"not a png", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, "Not a PNG file"},
  };
  for (const auto& c : reasons) {
    // Each case overwrites the same file and reuses the CImageFile that saved the good one, so the
    // reason compared must come from the latest load and not from an earlier case.
    WriteBytes(folder_.File("bad.png"), c.bytes);
    MemoryImage loaded;
    EXPECT_FALSE(file.Load(folder_.File("bad.png"), loaded, FormatPng, 0));
    EXPECT_EQ(file.FailureReason(), c.reason) << c.name;
  }
}

TEST_F(PngCodecTest, WriterRefusalsLeaveNoFile) {
  // PNG samples are integers of at most 16 bits, which leaves no place for a float picture. Bgr is
  // turned down although Rgb at the same depth is written, so a caller has to reorder the channels
  // before saving.
  ExpectWriterRefuses(folder_, FormatPng, "existing.png", {{Bgr, Depth8u}, {Rgb, Depth32f}});
}

// Level 9 with a 15-bit window shows in the zlib header. How libpng cuts the stream into
// IDAT chunks is its own affair; the format asks only that they follow one another, and the
// picture must come back as it was.
TEST_F(PngCodecTest, WritesWithTheFixedCompressionSettings) {
  MemoryImage picture;
  ASSERT_TRUE(picture.Create(200, 200, Rgb, Depth8u, TopDown));
  // A fixed seed gives the same picture in every run. The top byte of the generator is used
  // because its low bits repeat after short periods, and deflate could shrink those.
  uint32_t noise = 12345;
  for (int y = 0; y < 200; ++y) {
    for (int i = 0; i < 600; ++i) {
      noise = noise * 1103515245u + 12345u;
      picture.PictureRow(y)[i] = static_cast<uint8_t>(noise >> 24);
    }
  }
  const std::string path = folder_.File("noise.png");
  CImageFile file;
  ASSERT_TRUE(file.Save(path, picture, FormatPng, 0, 0));
  const Bytes bytes = ReadBytes(path);
  std::vector<std::string> chunks;
  // Starts behind the 8-byte signature. A chunk is its data plus 12 bytes for length, type and
  // CRC, so IHDR with 13 data bytes leads from 8 to 33.
  for (size_t at = 8; at + 12 <= bytes.size();) {
    const uint32_t length = uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 |
                            uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
    const std::string type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
    // Only the first IDAT begins with the zlib header; later ones carry on the same stream, and
    // their first bytes are ordinary compressed data.
    if (type == "IDAT" && (chunks.empty() || chunks.back() != "IDAT")) {
      EXPECT_EQ(bytes[at + 8], 0x78);  // deflate, 32 KiB window
      EXPECT_EQ(bytes[at + 9], 0xDA);  // level 9
    }
    // A run of equal types is entered once, so any number of adjacent IDATs counts as one. Another
    // chunk between them would put a second IDAT in the list and break the comparison below, as
    // would any ancillary chunk.
    if (chunks.empty() || chunks.back() != type) chunks.push_back(type);
    at += 12 + length;
  }
  EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  MemoryImage back;
  ASSERT_TRUE(file.Load(path, back, FormatPng, 0));
  EXPECT_EQ(MaxDifference(picture, back), 0);
}

}  // namespace
