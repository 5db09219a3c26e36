// A JPEG coded in restart intervals, loaded with threads lent, is decoded in bands: every
// load gives the bytes, the part and the failure the load on one thread gives, and says why
// it stayed on one thread where it did.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include "CodecTestSupport.h"
#include "JpegTestSupport.h"
#include "image/MemoryImage.h"
#include "imageio/CImageFile.h"
#include "imageio/DecodeThreads.h"

using namespace codec_test;

namespace {

// A parallel-for on `count` real threads, the caller's among them.
DecodeThreads ThreadsOf(int count) {
  DecodeThreads threads;
  threads.count = count;
  threads.parallelFor = [count](int tasks, const std::function<void(int)>& work) {
    std::atomic<int> next{0};
    auto run = [&] {
      for (int task = next++; task < tasks; task = next++) work(task);
    };
    std::vector<std::thread> others;
    for (int k = 1; k < count; ++k) others.emplace_back(run);
    run();
    for (std::thread& t : others) t.join();
  };
  threads.oneThreadReason = "untouched";
  return threads;
}

struct Load {
  bool loaded = false;
  MemoryImage image;
  PhotoPart part;
  std::string reason;
  int orientation = 1;
};

Load LoadJpeg(const std::string& path, const PhotoRegion& region, bool upright,
              DecodeThreads* threads) {
  Load load;
  CImageFile file;
  file.SetDecodeRegion(region, upright);
  file.SetDecodeThreads(threads);
  load.loaded = file.Load(path, load.image, FormatJpeg, LoadKeepApp1 | LoadPreferBgr);
  load.part = file.LoadedPart();
  load.reason = file.FailureReason();
  load.orientation = file.LoadedOrientation();
  return load;
}

// The load with threads gives what the load on one thread gives, byte for byte.
void ExpectSameLoad(const Load& serial, const Load& banded) {
  ASSERT_EQ(serial.loaded, banded.loaded) << serial.reason << " / " << banded.reason;
  EXPECT_EQ(serial.reason, banded.reason);
  if (!serial.loaded) return;
  EXPECT_EQ(serial.orientation, banded.orientation);
  EXPECT_EQ(serial.part.left, banded.part.left);
  EXPECT_EQ(serial.part.top, banded.part.top);
  EXPECT_EQ(serial.part.photoWidth, banded.part.photoWidth);
  EXPECT_EQ(serial.part.photoHeight, banded.part.photoHeight);
  ASSERT_EQ(serial.image.Width(), banded.image.Width());
  ASSERT_EQ(serial.image.Height(), banded.image.Height());
  const size_t rowBytes = static_cast<size_t>(serial.image.Width()) * 3;
  int differing = 0;
  for (int y = 0; y < serial.image.Height(); ++y)
    differing += std::memcmp(serial.image.PictureRow(y), banded.image.PictureRow(y), rowBytes) != 0;
  EXPECT_EQ(differing, 0) << "rows differ";
}

// Crop boxes at the photograph's edges and inside it (203 x 317 photographs).
const PhotoRegion kRegions[] = {
    {},                    // the whole photograph
    {0, 0, 203, 120},      // the top rows, every column
    {0, 190, 203, 317},    // the bottom rows, the last row of blocks partial
    {150, 180, 203, 317},  // the bottom-right corner
    {0, 30, 45, 250},      // the left edge
    {60, 33, 130, 197},    // inside
    {10, 164, 190, 165},   // one row
};

struct BandCase {
  const char* name;
  JpegFixture fixture;
  const char* reason;  // why the whole load stays on one thread; empty: decoded in bands
  // Of the 12 loads of parts (6 regions, 2 thread counts), how many at least are decoded in
  // bands: not those of too few rows of blocks.
  int partsInBands = 0;
};

JpegFixture Fixture(int components, J_COLOR_SPACE space, int h, int v, int rows, int interval) {
  JpegFixture f;
  f.width = 203;
  f.height = 317;
  f.components = components;
  f.space = space;
  f.hSampling = h;
  f.vSampling = v;
  f.noisy = true;
  f.quality = 90;
  f.restartRows = rows;
  f.restartInterval = interval;
  return f;
}

JpegFixture AdobeRgb(JpegFixture f) {
  f.fileSpace = JCS_RGB;
  return f;
}

JpegFixture Progressive(JpegFixture f) {
  f.progressive = true;
  return f;
}

JpegFixture Arithmetic(JpegFixture f) {
  f.arithmetic = true;
  return f;
}

void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

class JpegBandsTest : public ::testing::TestWithParam<BandCase> {
 protected:
  ScratchFolder folder_;
};

TEST_P(JpegBandsTest, BandsGiveTheBytesOfOneThread) {
  const BandCase& c = GetParam();
  const std::string path = folder_.File("bands.jpg");
  WriteBytes(path, EncodeWithLibrary(c.fixture));
  int partsInBands = 0;
  for (const PhotoRegion& region : kRegions) {
    SCOPED_TRACE(std::to_string(region.left) + "," + std::to_string(region.top) + "," +
                 std::to_string(region.right) + "," + std::to_string(region.bottom));
    const Load serial = LoadJpeg(path, region, false, nullptr);
    ASSERT_TRUE(serial.loaded) << serial.reason;
    for (const int count : {2, 7}) {
      SCOPED_TRACE(count);
      DecodeThreads threads = ThreadsOf(count);
      ExpectSameLoad(serial, LoadJpeg(path, region, false, &threads));
      if (region.IsEmpty()) {
        EXPECT_EQ(threads.oneThreadReason, c.reason);
      } else {
        partsInBands += threads.oneThreadReason.empty();
      }
    }
  }
  // Parts of a few rows of blocks stay on one thread; the others are cut into bands.
  EXPECT_GE(partsInBands, c.partsInBands);
  if (c.reason[0] != '\0') {
    EXPECT_EQ(partsInBands, 0);
  }
  DecodeThreads one = ThreadsOf(1);
  ExpectSameLoad(LoadJpeg(path, {}, false, nullptr), LoadJpeg(path, {}, false, &one));
  EXPECT_EQ(one.oneThreadReason, "one thread");
}

// 203 x 317 at 4:2:0 is 13 x 20 MCUs of 16 x 16; at 4:4:4 and 4:2:2, 26 x 40 or 13 x 40 of 8
// rows.
INSTANTIATE_TEST_SUITE_P(
    Codings, JpegBandsTest,
    ::testing::Values(
        BandCase{"yuv420_every_row", Fixture(3, JCS_RGB, 2, 2, 1, 0), "", 10},
        BandCase{"yuv422_every_row", Fixture(3, JCS_RGB, 2, 1, 1, 0), "", 12},
        BandCase{"yuv444_every_two_rows", Fixture(3, JCS_RGB, 1, 1, 2, 0), "", 12},
        BandCase{"yuv440_every_row", Fixture(3, JCS_RGB, 1, 2, 1, 0), "", 10},
        BandCase{"gray_every_row", Fixture(1, JCS_GRAYSCALE, 0, 0, 1, 0), "", 12},
        BandCase{"adobe_rgb_every_row", AdobeRgb(Fixture(3, JCS_RGB, 0, 0, 1, 0)), "", 12},
        // 5 MCUs: the markers meet a row's start every 5 rows.
        BandCase{"yuv420_every_5_mcus", Fixture(3, JCS_RGB, 2, 2, 0, 5), "", 4},
        // 4:4:4 rows of 26 MCUs: every 13 MCUs is two intervals a row.
        BandCase{"yuv444_half_rows", Fixture(3, JCS_RGB, 1, 1, 0, 13), "", 12},
        // 23 MCUs meet a row's start every 23 rows: past the photograph's 20.
        BandCase{"yuv420_every_23_mcus", Fixture(3, JCS_RGB, 2, 2, 0, 23),
                 "its restart intervals line up with rows of blocks only every 23 rows"},
        BandCase{"no_markers", Fixture(3, JCS_RGB, 2, 2, 0, 0), "no restart markers"},
        BandCase{"progressive", Progressive(Fixture(3, JCS_RGB, 2, 2, 1, 0)), "progressive JPEG"},
        BandCase{"arithmetic", Arithmetic(Fixture(3, JCS_RGB, 2, 2, 1, 0)),
                 "arithmetic-coded JPEG"}),
    CaseName());

// Offsets of the restart markers in a file's scan.
std::vector<size_t> RestartMarkers(const std::vector<uint8_t>& file) {
  std::vector<size_t> found;
  size_t scan = 2;
  while (scan + 1 < file.size() && !(file[scan] == 0xFF && file[scan + 1] == 0xDA)) ++scan;
  for (size_t i = scan + 2; i + 1 < file.size(); ++i)
    if (file[i] == 0xFF && file[i + 1] >= 0xD0 && file[i + 1] <= 0xD7) found.push_back(i);
  return found;
}

// Files whose markers or data are broken: the load with threads ends as the load on one
// thread does, the same picture or the same failure, and never decodes in bands where the
// markers do not hold.
TEST(JpegBandsDamageTest, BrokenFilesEndAsOnOneThread) {
  ScratchFolder folder;
  const std::vector<uint8_t> good = EncodeWithLibrary(Fixture(3, JCS_RGB, 2, 2, 1, 0));
  const std::vector<size_t> markers = RestartMarkers(good);
  ASSERT_EQ(markers.size(), 19u);
  struct Damage {
    const char* name;
    std::vector<uint8_t> bytes;
    bool inBands;  // may still be decoded in bands: the markers hold
  };
  std::vector<Damage> damages;
  {
    std::vector<uint8_t> b = good;
    b[markers[3] + 1] = 0xD5;  // RST3 made RST5
    damages.push_back({"renumbered marker", b, false});
  }
  {
    std::vector<uint8_t> b = good;
    b.erase(b.begin() + static_cast<std::ptrdiff_t>(markers[4]),
            b.begin() + static_cast<std::ptrdiff_t>(markers[4]) + 2);
    damages.push_back({"missing marker", b, false});
  }
  {
    std::vector<uint8_t> b = good;
    // Data bytes flipped in the middle of the fifth interval (no 0xFF written).
    for (size_t i = markers[4] + 10; i < markers[4] + 30; ++i) b[i] = static_cast<uint8_t>(b[i] == 0x55 ? 0x54 : 0x55);
    damages.push_back({"corrupt interval", b, true});
  }
  {
    std::vector<uint8_t> b = good;
    b.resize(markers[6] + 40);
    damages.push_back({"cut short", b, false});
  }
  {
    std::vector<uint8_t> b = good;
    b.resize(markers[2] + 1);
    damages.push_back({"cut inside a marker", b, false});
  }
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    const std::string path = folder.File("broken.jpg");
    WriteBytes(path, d.bytes);
    for (const PhotoRegion& region : {PhotoRegion{}, PhotoRegion{20, 40, 150, 130}}) {
      DecodeThreads threads = ThreadsOf(4);
      ExpectSameLoad(LoadJpeg(path, region, false, nullptr), LoadJpeg(path, region, false, &threads));
      if (!d.inBands) {
        EXPECT_FALSE(threads.oneThreadReason.empty());
      }
    }
  }
}

// Turned upright while decoding, the bands place their rows as the load on one thread does:
// flips in place or mirrored, turns a band of columns at a time.
TEST(JpegBandsTurnTest, TurnedPhotographsGiveTheBytesOfOneThread) {
  ScratchFolder folder;
  for (int o = 1; o <= 8; ++o) {
    SCOPED_TRACE(o);
    JpegFixture f = Fixture(3, JCS_RGB, 2, 2, 1, 0);
    // "Exif", 0, 0, an Intel TIFF header and IFD0 with the one entry 274.
    f.app1 = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3,
              0, 1, 0, 0, 0, static_cast<uint8_t>(o), 0, 0, 0, 0, 0, 0, 0};
    const std::string path = folder.File("turned.jpg");
    WriteBytes(path, EncodeWithLibrary(f));
    for (const PhotoRegion& region : {PhotoRegion{}, PhotoRegion{20, 30, 140, 120}}) {
      DecodeThreads threads = ThreadsOf(3);
      ExpectSameLoad(LoadJpeg(path, region, true, nullptr), LoadJpeg(path, region, true, &threads));
      EXPECT_EQ(threads.oneThreadReason, "");
    }
  }
}

// Every JPEG of the shared corpus, whole and in part: the same picture or the same failure.
TEST(JpegBandsCorpusTest, CorpusFilesGiveTheBytesOfOneThread) {
  const std::vector<std::string> files = CorpusFiles("jpeg");
  if (files.empty()) GTEST_SKIP() << "no corpus";
  int banded = 0;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    for (const PhotoRegion& region : {PhotoRegion{}, PhotoRegion{10, 20, 90, 70}}) {
      DecodeThreads threads = ThreadsOf(4);
      ExpectSameLoad(LoadJpeg(path, region, true, nullptr), LoadJpeg(path, region, true, &threads));
      banded += threads.oneThreadReason.empty();
    }
  }
  EXPECT_GT(banded, 0);
}

}  // namespace
