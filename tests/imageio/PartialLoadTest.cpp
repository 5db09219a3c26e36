/*
 * Small pictures are drawn from one computed pattern, written with libpng or libtiff, and loaded
 * back through CImageFile with a decode region and a channel order. The writers and the pixel
 * check both take their values from Sample, so a loaded pixel is compared with the pattern at its
 * position in the whole picture, and no reference image is needed. The region is set before Load,
 * and LoadedPart is asked after it. A second test spoils the files outside the region and expects
 * the whole load to fail where the region load succeeds.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "image/MemoryImage.h"
#include "imageio/CImageFile.h"

using namespace codec_test;

// PNG and TIFF loads asked for a region and for blue-green-red: the pixels kept are the
// whole load's, cut and swapped, and what lies outside the region is not decoded.
namespace {

constexpr int kWidth = 37;
// At 4 rows a strip, 29 rows make 8 TIFF strips, the last holding one row; the strip numbers in
// the damage test depend on this.
constexpr int kHeight = 29;

// The pattern is always computed for 37 x 29, even when WritePng is given another height, so
// pixels of a taller file need this same function to be checked.
uint8_t Sample(int x, int y, int c) {
  return static_cast<uint8_t>(SampleAt(Pattern::Exact, x, y, c, kWidth, kHeight, Depth8u));
}

// The gtest assertion inside needs a void function, and its failure leaves only this function: the
// caller goes on without a file.
void WritePng(const std::string& path, int channels, bool interlaced, int height = kHeight) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  // Stored blocks: a file cut short loses its last rows and nothing before them.
  png_set_compression_level(png, 0);
  png_set_IHDR(png, info, kWidth, height, 8,
               channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(static_cast<size_t>(kWidth) * channels);
  // 7 passes for Adam7, 1 otherwise. The full rows are handed over again in every pass, and libpng
  // picks the pixels that belong to it.
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < kWidth; ++x)
        for (int c = 0; c < channels; ++c) row[x * channels + c] = Sample(x, y, c);
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

void WriteTiff(const std::string& path, int channels, uint16_t compression) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tiff, nullptr);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // Strip s holds rows 4s to 4s + 3 and is compressed by itself, so a reader can start at a strip
  // without decoding those before it.
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 4);
  std::vector<uint8_t> row(static_cast<size_t>(kWidth) * channels);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < channels; ++c) row[x * channels + c] = Sample(x, y, c);
    TIFFWriteScanline(tiff, row.data(), y, 0);
  }
  // Closing flushes the last strip and writes the directory; until then the file cannot be read
  // back.
  TIFFClose(tiff);
}

struct Fixture {
  const char* name;
  const char* file;
  int channels;
  bool interlaced;  // read whole whatever the region
  // A plain function pointer, so the lambdas in the table must capture nothing.
  void (*write)(const std::string& path);
};

const Fixture kFixtures[] = {
    {"png", "a.png", 3, false, [](const std::string& p) { WritePng(p, 3, false); }},
    {"png_rgba", "a.png", 4, false, [](const std::string& p) { WritePng(p, 4, false); }},
    {"png_interlaced", "a.png", 3, true, [](const std::string& p) { WritePng(p, 3, true); }},
    {"tiff", "a.tif", 3, false, [](const std::string& p) { WriteTiff(p, 3, COMPRESSION_NONE); }},
    {"tiff_lzw", "a.tif", 3, false, [](const std::string& p) { WriteTiff(p, 3, COMPRESSION_LZW); }},
    {"tiff_four", "a.tif", 4, false,
     [](const std::string& p) { WriteTiff(p, 4, COMPRESSION_NONE); }},
};

void PrintTo(const Fixture& fixture, std::ostream* os) { *os << fixture.name; }

class PartialLoadTest : public ::testing::TestWithParam<Fixture> {
 protected:
  ScratchFolder folder_;
};

TEST_P(PartialLoadTest, KeepsTheRegionsPixelsInTheOrderAskedFor) {
  const Fixture& fixture = GetParam();
  const std::string path = folder_.File(fixture.file);
  fixture.write(path);
  struct RegionCase {
    PhotoRegion region;
    PhotoRegion kept;  // what a reader that can cut keeps
  };
  // Right and bottom are exclusive: {5, 6, 20, 17} keeps 15 x 11 pixels.
  const PhotoRegion whole{0, 0, kWidth, kHeight};
  // An empty region and one that misses the picture both give the whole picture, not a failure.
  // The clamped case keeps columns 0 to 4 and rows 20 to 28.
  const RegionCase regions[] = {
      {{}, whole},
      {{5, 6, 20, 17}, {5, 6, 20, 17}},
      {{0, 9, kWidth, 10}, {0, 9, kWidth, 10}},          // one whole row
      {{36, 0, 37, kHeight}, {36, 0, 37, kHeight}},      // the last column
      {{-10, 20, 5, 99}, {0, 20, 5, kHeight}},           // clamped
      {{50, 50, 60, 60}, whole},                         // misses the picture
      {{0, 0, kWidth, kHeight}, whole},
  };
  for (const bool bgr : {false, true}) {
    for (const RegionCase& c : regions) {
      SCOPED_TRACE(testing::Message() << (bgr ? "bgr " : "rgb ") << c.region.left << ","
                                      << c.region.top << " " << c.region.right << ","
                                      << c.region.bottom);
      CImageFile file;
      file.SetDecodeRegion(c.region);
      MemoryImage image;
      ASSERT_TRUE(file.Load(path, image, FormatAuto, bgr ? LoadPreferBgr : 0))
          << file.FailureReason();
      const PhotoRegion kept = fixture.interlaced ? whole : c.kept;
      const PhotoPart& part = file.LoadedPart();
      EXPECT_EQ(part.left, kept.left);
      EXPECT_EQ(part.top, kept.top);
      // The photo's size stays that of the whole picture, even when the image holds only a part.
      EXPECT_EQ(part.photoWidth, kWidth);
      EXPECT_EQ(part.photoHeight, kHeight);
      ASSERT_EQ(image.Width(), kept.Width());
      ASSERT_EQ(image.Height(), kept.Height());
      // Four-channel pictures keep their order even when blue-green-red is preferred.
      const bool swapped = bgr && fixture.channels == 3;
      EXPECT_EQ(image.Format(), fixture.channels == 4 ? FourChannel : swapped ? Bgr : Rgb);
      // Mismatches are counted, so a bad load reports one failure and not one for every sample.
      int wrong = 0;
      for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
          for (int c2 = 0; c2 < fixture.channels; ++c2) {
            // Channels 0 and 2 trade places and 1 stays. With region {5, 6, 20, 17} swapped,
            // channel 0 of image pixel (0, 0) must equal Sample(5, 6, 2).
            const int from = swapped && c2 != 1 ? 2 - c2 : c2;
            wrong += ReadSample(image, x, y, c2) != Sample(kept.left + x, kept.top + y, from);
          }
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, PartialLoadTest, ::testing::ValuesIn(kFixtures), CaseName());

// Damage outside the region shows that it is never decoded: the region loads, the whole
// picture does not.
TEST(PartialLoad, DamageOutsideTheRegionIsNeverRead) {
  ScratchFolder folder;
  {
    // A PNG cut short: its last rows are missing.
    const std::string path = folder.File("cut.png");
    // Uncompressed rows take 112 bytes each, a filter byte and 37 x 3 samples, so half the file
    // reaches to about row 100, well below the region's bottom at 40.
    WritePng(path, 3, false, 200);
    std::vector<uint8_t> bytes = ReadBytes(path);
    bytes.resize(bytes.size() / 2);
    WriteBytes(path, bytes);
    MemoryImage image;
    CImageFile file;
    EXPECT_FALSE(file.Load(path, image, FormatAuto, 0));
    // The same object is used again after its failed load, so the region load also shows that the
    // failure leaves nothing behind that stops the next one.
    file.SetDecodeRegion({0, 10, 20, 40});
    EXPECT_TRUE(file.Load(path, image, FormatAuto, LoadPreferBgr)) << file.FailureReason();
  }
  {
    // An LZW TIFF whose first and last strips are garbage.
    const std::string path = folder.File("damaged.tif");
    WriteTiff(path, 3, COMPRESSION_LZW);
    std::vector<uint64_t> offsets, counts;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    const uint32_t strips = TIFFNumberOfStrips(tiff);
    for (uint32_t s = 0; s < strips; ++s) {
      offsets.push_back(TIFFGetStrileOffset(tiff, s));
      counts.push_back(TIFFGetStrileByteCount(tiff, s));
    }
    TIFFClose(tiff);
    std::vector<uint8_t> bytes = ReadBytes(path);
    for (const uint32_t s : {0u, strips - 1}) {
      // The strip is overwritten in place at its old length, so the directory and the other
      // strips' offsets still hold.
      for (uint64_t i = 0; i < counts[s]; ++i) bytes[offsets[s] + i] = 0xFF;
    }
    WriteBytes(path, bytes);
    MemoryImage image;
    CImageFile file;
    EXPECT_FALSE(file.Load(path, image, FormatAuto, 0));
    // Rows 4 to 23 are needed: 4 / 4 = 1 and 23 / 4 = 5, which leaves out the spoiled strips 0 and
    // 7.
    file.SetDecodeRegion({3, 4, 30, 24});  // strips 1 to 5 of 8
    EXPECT_TRUE(file.Load(path, image, FormatAuto, LoadPreferBgr)) << file.FailureReason();
  }
}

}  // namespace
