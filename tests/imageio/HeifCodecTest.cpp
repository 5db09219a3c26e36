#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "PhoneFormatEncoders.h"
#include "image/DibImage.h"
#include "image/MemoryImage.h"
#include "image/Orientation.h"
#include "imageio/CImageFile.h"
#include "imageio/ExifReader.h"

using namespace codec_test;

namespace {

using Bytes = std::vector<uint8_t>;

class HeifCodecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(picture_.Create(64, 48, Rgb, Depth8u, TopDown));
    FillBlocks(picture_);
  }

  std::string Write(const std::string& name, const HeifFixture& fixture) {
    const std::string path = folder_.File(name);
    EXPECT_TRUE(WriteHeif(path, picture_, fixture)) << name;
    return path;
  }

  // Loads as the dialog does: Bgr asked for, the Exif block kept, upright or as coded.
  static bool Load(const std::string& path, CImageFile& file, RasterImage& image, bool upright) {
    file.SetDecodeRegion(PhotoRegion{}, upright);
    return file.Load(path, image, FormatAuto, LoadKeepApp1 | LoadPreferBgr);
  }

  MemoryImage Turned(int orientation) const {
    MemoryImage turned;
    EXPECT_TRUE(orientation::OrientInto(picture_, orientation, turned));
    return turned;
  }

  ScratchFolder folder_;
  MemoryImage picture_;
};

// The container's turn is applied once, whether or not an Exif orientation says the same;
// an Exif orientation alone turns nothing, and without upright the picture is as coded.
TEST_F(HeifCodecTest, ContainerTurnsMakeThePictureUprightOnce) {
  for (int turn = 1; turn <= 8; ++turn) {
    const struct {
      const char* name;
      int container;
      int exif;
    } cases[] = {{"container", turn, 0}, {"exif", 1, turn}, {"both", turn, turn}};
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(turn));
      HeifFixture fixture;
      fixture.orientation = static_cast<heif_orientation>(c.container);
      if (c.exif != 0) fixture.exif = CameraExif(c.exif, 42, 26);
      const std::string path = Write(std::string(c.name) + std::to_string(turn) + ".heic", fixture);
      CImageFile file;
      DibImage upright;
      ASSERT_TRUE(Load(path, file, upright, true)) << file.FailureReason();
      EXPECT_EQ(upright.Format(), Bgr);
      const MemoryImage expected = Turned(c.container);
      EXPECT_LE(MeanDifference(expected, upright), 4.0);
      EXPECT_GE(MeanDifference(expected, upright), 0.0);
      // The Exif orientation counts as applied, so that nothing turns the picture again.
      EXPECT_EQ(file.LoadedOrientation(), c.exif == 0 ? 1 : c.exif);
      MemoryImage coded;
      ASSERT_TRUE(Load(path, file, coded, false)) << file.FailureReason();
      EXPECT_LE(MeanDifference(picture_, coded), 4.0);
      EXPECT_GE(MeanDifference(picture_, coded), 0.0);
      EXPECT_EQ(file.LoadedOrientation(), 1);
    }
  }
}

// The Exif item arrives as a JPEG's APP1 payload, for the same Exif reader.
TEST_F(HeifCodecTest, ExifItemIsKeptAsAnApp1Payload) {
  HeifFixture fixture;
  fixture.exif = CameraExif(6, 42, 26);
  const std::string path = Write("exif.heic", fixture);
  CImageFile file;
  MemoryImage image;
  ASSERT_TRUE(Load(path, file, image, true));
  std::vector<uint8_t> block;
  file.GetApp1Block(block);
  EXPECT_EQ(block, fixture.exif);
  const ExifInfo exif = ParseExif(block.data(), block.size());
  EXPECT_FLOAT_EQ(exif.focalLength, 4.2f);
  EXPECT_FLOAT_EQ(exif.focalLength35mm, 26.0f);
  EXPECT_EQ(exif.orientation, 6);
  // Not asked to keep it: nothing kept, the picture the same.
  ASSERT_TRUE(file.Load(path, image, FormatAuto, 0));
  file.GetApp1Block(block);
  EXPECT_TRUE(block.empty());
}

struct Coding {
  const char* name;
  HeifFixture fixture;
  int width, height;
  double tolerance;  // mean difference from the picture drawn
  bool note;         // an alpha channel was dropped
};

void PrintTo(const Coding& c, std::ostream* os) { *os << c.name; }

class HeifCodingTest : public HeifCodecTest, public ::testing::WithParamInterface<Coding> {};

// Every coding a phone or a web page gives ends as 8-bit colour of the picture.
TEST_P(HeifCodingTest, DecodesToEightBitColour) {
  const Coding& c = GetParam();
  ASSERT_TRUE(picture_.Create(c.width, c.height, Rgb, Depth8u, TopDown));
  FillBlocks(picture_);
  if (c.fixture.grey) {
    for (int y = 0; y < c.height; ++y) {
      uint8_t* row = picture_.PictureRow(y);
      for (int x = 0; x < c.width; ++x) row[3 * x] = row[3 * x + 2] = row[3 * x + 1];
    }
  }
  const std::string path = Write(std::string(c.name) + ".heic", c.fixture);
  CImageFile file;
  MemoryImage image;
  ASSERT_TRUE(file.Load(path, image, FormatAuto, 0)) << file.FailureReason();
  EXPECT_EQ(image.Format(), Rgb);
  EXPECT_EQ(image.Depth(), Depth8u);
  ASSERT_EQ(image.Width(), c.width);
  ASSERT_EQ(image.Height(), c.height);
  EXPECT_LE(MeanDifference(picture_, image), c.tolerance);
  EXPECT_EQ(file.LoadNote(), c.note ? "alpha channel dropped" : "");
  EXPECT_TRUE(file.FailureReason().empty());
}

HeifFixture Avif() {
  HeifFixture f;
  f.codec = heif_compression_AV1;
  return f;
}

std::vector<Coding> Codings() {
  std::vector<Coding> codings;
  codings.push_back({"hevc", HeifFixture(), 64, 48, 4, false});
  codings.push_back({"av1", Avif(), 64, 48, 4, false});
  HeifFixture f;
  f.bitDepth = 10;
  codings.push_back({"hevc_10_bit", f, 64, 48, 4, false});
  f = Avif();
  f.bitDepth = 12;
  codings.push_back({"av1_12_bit", f, 64, 48, 4, false});
  f = HeifFixture();
  f.grey = true;
  codings.push_back({"hevc_grey", f, 64, 48, 4, false});
  f = HeifFixture();
  f.alpha = true;
  codings.push_back({"hevc_alpha", f, 64, 48, 4, true});
  f = Avif();
  f.alpha = true;
  codings.push_back({"av1_alpha", f, 64, 48, 4, true});
  // An odd size is cropped out of whole coding blocks: libheif wraps it in a grid of one
  // tile, as phones tile their photographs.
  codings.push_back({"hevc_odd_size_grid", HeifFixture(), 67, 45, 5, false});
  return codings;
}

INSTANTIATE_TEST_SUITE_P(Codings, HeifCodingTest, ::testing::ValuesIn(Codings()), CaseName());

// Offsets of a box's payload: the first "type" box after `from`.
size_t FindBox(const Bytes& file, const char* type, size_t from = 0) {
  for (size_t i = from + 4; i + 4 <= file.size(); ++i) {
    if (std::memcmp(file.data() + i, type, 4) == 0) return i + 4;
  }
  return 0;
}

void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (24 - 8 * k));
}

// Every way a file is refused gives a reason that says why: cut files, files that claim
// more than they hold, and codings or brands this libheif does not read.
TEST_F(HeifCodecTest, RefusalsSayWhy) {
  const Bytes heic = ReadBytes(Write("good.heic", HeifFixture()));
  const Bytes avif = ReadBytes(Write("good.avif", Avif()));
  ASSERT_GT(heic.size(), 400u);
  std::vector<NamedBytes> files;
  std::vector<std::string> reasons;
  auto add = [&](const char* name, Bytes bytes, const char* reason) {
    files.push_back({name, std::move(bytes)});
    reasons.push_back(reason);
  };
  add("empty", {}, "not a HEIF file");
  add("jpeg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1},
      "not a HEIF file");
  for (const Bytes* whole : {&heic, &avif}) {
    for (const size_t cut : {size_t{16}, size_t{40}, whole->size() / 2, whole->size() - 1}) {
      add("cut", Bytes(whole->begin(), whole->begin() + static_cast<ptrdiff_t>(cut)), "");
    }
  }
  // The sizes claimed by the images' spatial extents (the primary image and the items it is
  // made of), before any decoding.
  auto claiming = [&heic](uint32_t side) {
    Bytes claim = heic;
    for (size_t at = 0; (at = FindBox(claim, "ispe", at)) != 0;) {
      Put32(claim, at + 4, side);
      Put32(claim, at + 8, side);
    }
    return claim;
  };
  add("claims_16000", claiming(16000), "HEIF file too short for its 16000 x 16000 pixels");
  add("claims_60000", claiming(60000), "over the 268-megapixel limit");
  // A coding of a brand this libheif has no decoder for.
  Bytes vvc = heic;
  for (size_t at = 0; (at = FindBox(vvc, "heic", at)) != 0;)
    std::memcpy(vvc.data() + at - 4, "vvic", 4);
  for (size_t at = 0; (at = FindBox(vvc, "hvc1", at)) != 0;)
    std::memcpy(vvc.data() + at - 4, "vvc1", 4);
  add("vvc", vvc, "coded with VVC, which this libheif");
  // An overlay declares a canvas of its own, which libheif would allocate unchecked.
  Bytes overlay = heic;
  for (size_t at = 0; (at = FindBox(overlay, "hvc1", at)) != 0;) {
    std::memcpy(overlay.data() + at - 4, "iovl", 4);
  }
  add("overlay", overlay, "HEIF overlay images are not read");
  // A grid's canvas is its own size, unchecked by libheif beyond its side limit: an odd size
  // is a grid of one tile, whose canvas in the item data box is made 20000 x 9000 while
  // the spatial extents keep the real size.
  MemoryImage odd;
  ASSERT_TRUE(odd.Create(67, 45, Rgb, Depth8u, TopDown));
  FillBlocks(odd);
  const std::string gridPath = folder_.File("grid.heic");
  ASSERT_TRUE(WriteHeif(gridPath, odd, HeifFixture()));
  Bytes grid = ReadBytes(gridPath);
  const size_t canvas = FindBox(grid, "idat");
  ASSERT_NE(canvas, 0u);
  ASSERT_EQ(grid[canvas + 1] & 1, 0);  // 2-byte sides
  ASSERT_EQ(grid[canvas + 4] << 8 | grid[canvas + 5], 67);
  for (const auto& [at, side] : {std::pair{4, 20000}, std::pair{6, 9000}}) {
    grid[canvas + at] = static_cast<uint8_t>(side >> 8);
    grid[canvas + at + 1] = static_cast<uint8_t>(side);
  }
  add("grid_canvas", grid, "HEIF file too short for its 20000 x 9000 pixels");

  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(testing::Message() << files[i].name << " " << files[i].bytes.size());
    const std::string path = folder_.File("bad.heic");
    WriteBytes(path, files[i].bytes);
    CImageFile file;
    MemoryImage image;
    EXPECT_FALSE(file.Load(path, image, FormatAuto, LoadKeepApp1));
    EXPECT_FALSE(file.FailureReason().empty());
    EXPECT_NE(file.FailureReason().find(reasons[i]), std::string::npos) << file.FailureReason();
    EXPECT_TRUE(file.LoadNote().empty());
  }
}

struct CorpusCase {
  const char* name;
  int width, height;  // 0: refused
  const char* reason;
};

// libheif's own samples: two photographs, an AVIF, an odd size, and a newer brand.
TEST(HeifCorpus, SamplesOpenOrNameWhatIsMissing) {
  const std::vector<std::string> files = CorpusFiles("heif");
  if (files.empty()) GTEST_SKIP() << "no corpus";
  const CorpusCase cases[] = {
      {"example.heic", 1280, 854, ""},
      {"example.avif", 800, 533, ""},
      {"rainbow-451x461.heic", 451, 461, ""},
      {"lightning_mini.heif", 0, 0, "unsupported HEIF brand 'mif3'"},
      {"simple_osm_tile_meta.avif", 0, 0, "unsupported HEIF brand 'mif3'"},
  };
  for (const CorpusCase& c : cases) {
    const auto found = std::find_if(files.begin(), files.end(), [&c](const std::string& path) {
      return path.size() >= std::strlen(c.name) &&
             path.compare(path.size() - std::strlen(c.name), std::string::npos, c.name) == 0;
    });
    if (found == files.end()) continue;
    SCOPED_TRACE(c.name);
    CImageFile file;
    file.SetDecodeRegion(PhotoRegion{}, true);
    DibImage image;
    const bool loaded = file.Load(*found, image, FormatAuto, LoadKeepApp1 | LoadPreferBgr);
    EXPECT_EQ(loaded, c.width != 0) << file.FailureReason();
    if (loaded) {
      EXPECT_EQ(image.Width(), c.width);
      EXPECT_EQ(image.Height(), c.height);
    } else {
      EXPECT_NE(file.FailureReason().find(c.reason), std::string::npos) << file.FailureReason();
    }
  }
}

}  // namespace
