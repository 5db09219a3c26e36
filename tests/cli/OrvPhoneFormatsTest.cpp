// Phone and web photographs through orv, as a user runs it: a HEIC or WebP of the sample
// facade reads like the JPEG of the same picture, upright, with the same camera values,
// and gives the same texture within the codecs' differences.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../imageio/CodecTestSupport.h"
#include "../imageio/PhoneFormatEncoders.h"
#include "OrvRunner.h"
#include "SamplePhoto.h"
#include "image/MemoryImage.h"
#include "image/Orientation.h"
#include "imageio/CImageFile.h"

using namespace codec_test;

namespace {

class OrvPhoneFormatsTest : public ::testing::Test {
 protected:
  // The sample facade held as a phone holds it (orientation 6): a JPEG stored turned with
  // the Exif orientation, a HEIC stored turned with the container's turn and the same Exif
  // block (as phones write it), a WebP stored turned with the Exif orientation alone.
  static void SetUpTestSuite() {
    camera_.orientation = 6;
    camera_.pixelWidth = 960;
    camera_.pixelHeight = 720;
    camera_.planeXResolution = 960 / 0.48;  // a 4.8 mm sensor
    camera_.focalLengthMm = 4.2;
    ASSERT_TRUE(DrawSamplePhoto(camera_, SampleScene(), upright_, wall_));
    MemoryImage stored;
    ASSERT_TRUE(orientation::OrientInto(upright_, 8, stored));
    const std::vector<uint8_t> exif = MakeExifBlock(camera_);
    CImageFile writer;
    writer.SetApp1Block(exif);
    ASSERT_TRUE(writer.Save(folder_.File("wall.jpg"), stored, FormatJpeg, 95, SaveWriteApp1));
    HeifFixture heif;
    heif.orientation = heif_orientation_rotate_90_cw;
    heif.exif = exif;
    ASSERT_TRUE(WriteHeif(folder_.File("wall.heic"), stored, heif));
    WebpFixture webp;
    webp.exif = exif;
    webp.quality = 95;
    WriteBytes(folder_.File("wall.webp"), EncodeWebp(stored, webp));
    webp.alpha = true;
    webp.exif.clear();
    WriteBytes(folder_.File("alpha.webp"), EncodeWebp(stored, webp));
  }

  OrvRun Orv(const std::vector<std::string>& words) { return RunOrv(folder_.Path(), words); }

  static std::vector<std::string> Corners() {
    std::vector<std::string> words = {"--corners"};
    for (const Point& p : wall_) words.push_back(std::to_string(p.x) + "," + std::to_string(p.y));
    return words;
  }

  static ScratchFolder folder_;
  static SampleCamera camera_;
  static MemoryImage upright_;
  static Point wall_[4];
};

ScratchFolder OrvPhoneFormatsTest::folder_;
SampleCamera OrvPhoneFormatsTest::camera_;
MemoryImage OrvPhoneFormatsTest::upright_;
Point OrvPhoneFormatsTest::wall_[4];

TEST_F(OrvPhoneFormatsTest, InfoReadsEachLikeTheJpeg) {
  const OrvRun jpeg = Orv({"info", folder_.File("wall.jpg"), "--json"});
  ASSERT_EQ(jpeg.status, 0) << jpeg.err;
  const nlohmann::json expected = nlohmann::json::parse(jpeg.out);
  EXPECT_EQ(expected["width"], 960);
  EXPECT_EQ(expected["focal_length_source"], "sensor");
  for (const char* name : {"wall.heic", "wall.webp"}) {
    SCOPED_TRACE(name);
    const OrvRun run = Orv({"info", folder_.File(name), "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(nlohmann::json::parse(run.out), expected);
    // As stored: the HEIC's coded picture, the WebP's stored pixels.
    const OrvRun stored = Orv({"info", folder_.File(name), "--json", "--no-auto-orient"});
    ASSERT_EQ(stored.status, 0) << stored.err;
    const nlohmann::json fields = nlohmann::json::parse(stored.out);
    EXPECT_EQ(fields["width"], 720);
    EXPECT_EQ(fields["height"], 960);
    EXPECT_EQ(fields["orientation"], 6);
  }
}

TEST_F(OrvPhoneFormatsTest, TextureOfTheWallEqualsTheJpegsWithinTheCodecs) {
  std::vector<MemoryImage> textures(3);
  const char* names[] = {"wall.jpg", "wall.heic", "wall.webp"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    const std::string out = folder_.File(std::string(names[i]) + ".png");
    std::vector<std::string> words = {"texture", folder_.File(names[i]), "-o", out, "--guess",
                                      "--json"};
    for (const std::string& w : Corners()) words.push_back(w);
    const OrvRun run = Orv(words);
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json fields = nlohmann::json::parse(run.out);
    EXPECT_NEAR(fields["guessed_ratio"].get<double>(), 1.6, 0.02);
    CImageFile file;
    ASSERT_TRUE(file.Load(out, textures[i], FormatPng, 0)) << file.FailureReason();
  }
  for (int i = 1; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    const double difference = MeanDifference(textures[0], textures[i]);
    EXPECT_GE(difference, 0.0);
    EXPECT_LE(difference, 3.0);
  }
}

TEST_F(OrvPhoneFormatsTest, AlphaIsDroppedWithANote) {
  const std::string path = folder_.File("alpha.webp");
  const OrvRun run = Orv({"info", path});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "orv: note: " + path + ": alpha channel dropped\n");
  const OrvRun convert = Orv({"convert", path, folder_.File("alpha.png")});
  ASSERT_EQ(convert.status, 0) << convert.err;
  EXPECT_EQ(convert.err, "orv: note: " + path + ": alpha channel dropped\n");
}

TEST_F(OrvPhoneFormatsTest, ConvertReadsThemButWritesNone) {
  const OrvRun run = Orv({"convert", folder_.File("wall.heic"), folder_.File("wall.tif")});
  ASSERT_EQ(run.status, 0) << run.err;
  MemoryImage loaded;
  CImageFile file;
  ASSERT_TRUE(file.Load(folder_.File("wall.tif"), loaded, FormatTiff, 0));
  EXPECT_EQ(loaded.Width(), 720);  // as coded
  for (const char* out : {"out.heic", "out.avif", "out.webp"}) {
    const OrvRun refused = Orv({"convert", folder_.File("wall.jpg"), folder_.File(out)});
    EXPECT_EQ(refused.status, 2) << out;
    EXPECT_NE(
        refused.err.find("unknown output format (use jpg, jpeg, png, bmp, tif, tiff, tga or pcx)"),
        std::string::npos)
        << refused.err;
    EXPECT_FALSE(Exists(folder_.File(out)));
  }
}

}  // namespace
