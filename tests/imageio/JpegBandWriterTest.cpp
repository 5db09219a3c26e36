/*
 * Checks that a JPEG compressed in separate bands is byte for byte the file that a single pass
 * writes. Fixture helpers produce both files from one painted picture: some tests call the band
 * encoder directly with a chosen band size, others go through CImageFile::Save once a splitter is
 * set. The painted samples come from a fixed hash, so both encodes see the same input on each run.
 * The splitters decide the order or the threads in which bands are compressed, and return only
 * when the last band is done. Further tests hold back rows or pass an oversized block, and check
 * the failure reason and that no file remains.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "CodecTestSupport.h"
#include "image/MemoryImage.h"
#include "imageio/CImageFile.h"
#include "imageio/JpegBandWriter.h"
#include "imageio/JpegCodec.h"
#include "imageio/RowProgress.h"

using namespace codec_test;

namespace {

// Pieces run last to first: a band that depended on the order of the work would show.
const TaskSplitter kBackwards = [](int count, const std::function<void(int)>& work) {
  // Counts down inside the condition, so three pieces run as 2, 1, 0 and a count of zero runs
  // nothing. The work stays on the calling thread, which keeps a failure repeatable.
  for (int i = count; i-- > 0;) work(i);
};

// One thread a piece, all at once.
const TaskSplitter kThreads = [](int count, const std::function<void(int)>& work) {
  std::vector<std::thread> threads;
  // Each thread gets its own copy of the function object, but whatever that object refers to is
  // still shared with the caller.
  for (int i = 0; i < count; ++i) threads.emplace_back(work, i);
  // Joining before the return keeps the caller's data alive while pieces use it; destroying a
  // thread that is still joinable would end the process.
  for (std::thread& thread : threads) thread.join();
};

enum class Content {
  Noise,  // every sample random: large coefficients, the longest codes
  Photo,  // gradients with a little noise: mostly small values and long runs of zeros
  Flat,   // one colour: no AC at all and DC differences of zero
  Edges,  // hard-edged squares of random colours: large values after long zero runs
};

// Keeps no state, and unsigned arithmetic wraps by definition, so equal coordinates give equal
// values in both encodes and on each run.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t c) {
  uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u ^ c * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

// Expects three 8-bit samples a pixel. The channel index is the byte's place in memory, not a
// colour, so an Rgb and a Bgr image get the same bytes but show different colours.
void Paint(RasterImage& image, Content content) {
  for (int y = 0; y < image.Height(); ++y) {
    uint8_t* row = image.PictureRow(y);
    for (int x = 0; x < image.Width(); ++x) {
      for (int c = 0; c < 3; ++c) {
        uint32_t value = 0;
        switch (content) {
          case Content::Noise:
            value = Hash(x, y, c);
            break;
          case Content::Photo:
            // The sum may pass 255 and is cut to its low byte below: x = 300, y = 0, c = 2 gives
            // 300 plus 0 to 8 of noise, stored as 44 to 52. Wide pictures therefore have a few
            // sharp steps too.
            value = (x * (c + 1) + y * (3 - c)) / 3 + Hash(x, y, c) % 9;
            break;
          case Content::Flat:
            value = 40 + 70 * c;
            break;
          case Content::Edges:
            // The patches are 5 samples wide and 7 high. Neither number divides the 8 x 8 JPEG
            // block, so edges fall at changing places inside the blocks.
            value = Hash(x / 5, y / 7, c);
            break;
        }
        row[x * 3 + c] = static_cast<uint8_t>(value);
      }
    }
  }
}

struct BandCase {
  const char* name;
  int width;
  int height;
  PixelFormat format;
  RowOrder order;
  int quality;
  Content content;
  bool app1;
  int64_t bandPixels;  // 1: one MCU row a band, the most joins
};

// GoogleTest finds this overload by argument type and prints the name in place of the struct's raw
// bytes.
void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

class JpegBandWriterTest : public ::testing::Test {
 protected:
  // The one-pass encode's file.
  std::vector<uint8_t> OnePass(const RasterImage& image, int quality, const CImageFile& file,
                               bool app1) {
    std::string reason;
    const std::string path = folder_.File("one-pass.jpg");
    // An EXPECT, since the ASSERT macros return without a value and can't be used in a function
    // that returns one.
    EXPECT_TRUE(WriteJpeg(path, image, quality, file, app1, reason)) << reason;
    return ReadBytes(path);
  }

  std::vector<uint8_t> InBands(const RasterImage& image, int quality, const CImageFile& file,
                               bool app1, int64_t bandPixels,
                               const TaskSplitter& split = kBackwards) {
    const std::string path = folder_.File("bands.jpg");
    std::FILE* out = std::fopen(path.c_str(), "wb");
    EXPECT_NE(out, nullptr);
    // An empty result lets the caller's comparison fail, with no null stream reaching the encoder.
    if (out == nullptr) return {};
    std::string reason;
    const std::vector<uint8_t>& block = file.App1Block();
    EXPECT_TRUE(EncodeJpegInBands(out, image, quality, app1 ? block.data() : nullptr,
                                  app1 ? block.size() : 0, split, nullptr, reason, bandPixels))
        << reason;
    // Closing flushes the buffered tail; read before this, the file could lack its last bytes.
    std::fclose(out);
    return ReadBytes(path);
  }

  ScratchFolder folder_;
};

// Takes only the parameter interface as its second base: TestWithParam would bring in a second
// Test base beside the fixture's own.
class JpegBandTableTest : public JpegBandWriterTest,
                          public ::testing::WithParamInterface<BandCase> {};

// The block is 3006 bytes, the six of the signature and 3000 hashed ones, so it fits in one JPEG
// segment.
CImageFile WithExif() {
  CImageFile file;
  std::vector<uint8_t> block = {'E', 'x', 'i', 'f', 0, 0};
  for (int i = 0; i < 3000; ++i) block.push_back(static_cast<uint8_t>(Hash(i, 1, 2)));
  file.SetApp1Block(block);
  return file;
}

TEST_P(JpegBandTableTest, WritesTheOnePassFile) {
  const BandCase& c = GetParam();
  MemoryImage image;
  ASSERT_TRUE(image.Create(c.width, c.height, c.format, Depth8u, c.order));
  Paint(image, c.content);
  const CImageFile file = WithExif();
  const std::vector<uint8_t> expected = OnePass(image, c.quality, file, c.app1);
  // Guards the comparison below, which two empty results would pass.
  ASSERT_GT(expected.size(), 100u);
  const std::vector<uint8_t> banded = InBands(image, c.quality, file, c.app1, c.bandPixels);
  EXPECT_EQ(banded.size(), expected.size());
  // Compared as a bool, so a mismatch doesn't print file contents; the size check above tells
  // whether the lengths differ.
  EXPECT_TRUE(banded == expected);
}

constexpr int64_t kOneRow = 1;
constexpr int64_t kDefault = kJpegBandPixels;

// Sizes sit around multiples of the 16-pixel MCU: 17 x 17 needs two MCUs each way, 47 rows make
// two full bands and one of 15, and 1000 rows make 63 bands. The names become test names, so they
// must be unique and hold no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(
    SizesQualitiesLayouts, JpegBandTableTest,
    ::testing::Values(
        BandCase{"OnePixel", 1, 1, Rgb, TopDown, 95, Content::Noise, false, kOneRow},
        BandCase{"BelowOneMcu", 15, 15, Bgr, BottomUp, 75, Content::Noise, true, kOneRow},
        BandCase{"OneMcu", 16, 16, Rgb, TopDown, 100, Content::Noise, false, kOneRow},
        BandCase{"OneMcuAndOneRowAndColumn", 17, 17, Rgb, TopDown, 50, Content::Edges, true,
                 kOneRow},
        BandCase{"ThinAndTall", 9, 1000, Rgb, TopDown, 95, Content::Noise, false, kOneRow},
        BandCase{"OddWidthEndingHalfAnMcu", 517, 333, Bgr, TopDown, 95, Content::Photo, true,
                 kOneRow},
        BandCase{"LastBandFifteenRows", 100, 47, Rgb, BottomUp, 1, Content::Noise, false, kOneRow},
        BandCase{"WideAndLow", 4097, 20, Rgb, TopDown, 90, Content::Edges, false, kOneRow},
        BandCase{"FlatColour", 300, 200, Bgr, TopDown, 95, Content::Flat, true, kOneRow},
        BandCase{"QualityZero", 64, 80, Rgb, TopDown, 0, Content::Photo, false, kOneRow},
        BandCase{"DefaultBandsOfATexture", 2048, 70, Bgr, BottomUp, 95, Content::Photo, true,
                 kDefault},
        BandCase{"DefaultBandsOneBand", 250, 130, Rgb, TopDown, 95, Content::Noise, false,
                 kDefault}),
    [](const ::testing::TestParamInfo<BandCase>& info) { return std::string(info.param.name); });

// Every quality's tables, on a picture of several bands whose values reach the longest codes.
TEST_F(JpegBandWriterTest, EveryQualityWritesTheOnePassFile) {
  MemoryImage image;
  ASSERT_TRUE(image.Create(40, 70, Rgb, Depth8u, TopDown));
  Paint(image, Content::Noise);
  const CImageFile file;
  for (int quality = 0; quality <= 100; ++quality) {
    SCOPED_TRACE(quality);
    const std::vector<uint8_t> expected = OnePass(image, quality, file, false);
    // At 70 rows this makes five bands, the last with 6 rows. A mismatch doesn't stop the loop, so
    // one run shows which qualities fail.
    EXPECT_TRUE(InBands(image, quality, file, false, kOneRow) == expected);
  }
}

// Through CImageFile with bands on their own threads, as orv saves a texture.
TEST_F(JpegBandWriterTest, ASaveSharedOverThreadsWritesTheSameFile) {
  MemoryImage image;
  ASSERT_TRUE(image.Create(1000, 900, Bgr, Depth8u, BottomUp));
  Paint(image, Content::Photo);
  CImageFile file = WithExif();
  // The reference has to be saved before the splitter is set, because the setting stays with this
  // object for later saves.
  ASSERT_TRUE(file.Save(folder_.File("one.jpg"), image, FormatJpeg, 95, SaveWriteApp1));
  file.SetSaveSplitter(&kThreads);
  ASSERT_TRUE(file.Save(folder_.File("threads.jpg"), image, FormatJpeg, 95, SaveWriteApp1))
      << file.FailureReason();
  EXPECT_TRUE(ReadBytes(folder_.File("threads.jpg")) == ReadBytes(folder_.File("one.jpg")));
}

// Rows made a few at a time, as orv's build hands them over; -1 from `failAt` rows on.
class RowsInSteps final : public EncodeRows {
 public:
  RowsInSteps(int height, int step, int failAt) : height_(height), step_(step), failAt_(failAt) {}
  int WaitForRows(int rows) override {
    ++waits;
    // A request for exactly `failAt_` rows is still answered: with 300, the first to fail is 301.
    if (rows > failAt_) return -1;
    // Reports more rows than asked for, up to the height: with 450 rows and a step of 40, a
    // request for 16 gives 56 and one for 432 gives 450.
    return std::min(height_, rows + step_);
  }
  int waits = 0;

 private:
  int height_;
  int step_;
  int failAt_;
};

// Bands compressed as their rows are made give the same file; a picture never finished
// fails the save and leaves no file.
TEST_F(JpegBandWriterTest, RowsStillBeingMadeAreWaitedFor) {
  MemoryImage image;
  ASSERT_TRUE(image.Create(700, 450, Bgr, Depth8u, BottomUp));
  Paint(image, Content::Photo);
  CImageFile file = WithExif();
  ASSERT_TRUE(file.Save(folder_.File("whole.jpg"), image, FormatJpeg, 95, SaveWriteApp1));
  file.SetSaveSplitter(&kThreads);
  // The fail limit equals the height, so no request within the picture is refused.
  RowsInSteps steps(450, 40, 450);
  file.SetEncodeRows(&steps);
  ASSERT_TRUE(file.Save(folder_.File("steps.jpg"), image, FormatJpeg, 95, SaveWriteApp1))
      << file.FailureReason();
  // Shows that the encoder asked repeatedly as it went, not once for the whole picture.
  EXPECT_GT(steps.waits, 3);
  EXPECT_TRUE(ReadBytes(folder_.File("steps.jpg")) == ReadBytes(folder_.File("whole.jpg")));

  // Rows up to 300 of 450 are granted, so the save can fail after some bands already had their
  // rows.
  RowsInSteps unfinished(450, 40, 300);
  file.SetEncodeRows(&unfinished);
  EXPECT_FALSE(file.Save(folder_.File("never.jpg"), image, FormatJpeg, 95, SaveWriteApp1));
  EXPECT_EQ(file.FailureReason(), "the image to write was not made");
  EXPECT_FALSE(Exists(folder_.File("never.jpg")));
}

// A block the library refuses fails the save in bands with the library's reason, no file left.
TEST_F(JpegBandWriterTest, RefusalsAreTheOnePassEncodesAndLeaveNoFile) {
  MemoryImage image;
  ASSERT_TRUE(image.Create(64, 64, Rgb, Depth8u, TopDown));
  Paint(image, Content::Photo);
  CImageFile file;
  // A JPEG segment's 16-bit length counts its own two bytes, which leaves 65533 for data; 70000
  // can't fit.
  file.SetApp1Block(std::vector<uint8_t>(70000, 7));
  const std::string path = folder_.File("refused.jpg");
  EXPECT_FALSE(file.Save(path, image, FormatJpeg, 90, SaveWriteApp1));
  // Kept as a copy, so the second save can't change the text it is compared with.
  const std::string onePass = file.FailureReason();
  file.SetSaveSplitter(&kThreads);
  EXPECT_FALSE(file.Save(path, image, FormatJpeg, 90, SaveWriteApp1));
  EXPECT_EQ(file.FailureReason(), onePass);
  EXPECT_FALSE(Exists(path));
}

}  // namespace
