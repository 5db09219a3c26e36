// The facts of a photograph read from its header agree with those of the dialog's open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SamplePhoto.h"
#include "image/MemoryImage.h"
#include "imageio/CImageFile.h"
#include "ui/PhotoOpen.h"

namespace {

namespace fs = std::filesystem;

// Where a whole open succeeds, the facts are the same; where the facts refuse the file, so
// does the open, for the same reason. Only damage in the pixels lets the facts through alone.
void ExpectFactsAgree(const std::string& path, bool autoOrient, bool damagedPixelsOnly = true) {
  SCOPED_TRACE(path + (autoOrient ? "" : " (stored)"));
  OpenedPhoto whole, facts;
  std::string wholeReason, factsReason;
  const PhotoOpenResult opened = OpenPhotograph(path, PhotoRegion{}, whole, wholeReason, autoOrient);
  const PhotoOpenResult read = ReadPhotographFacts(path, facts, factsReason, autoOrient);
  if (read != PhotoOpenResult::Opened) {
    EXPECT_EQ(opened, read);
    EXPECT_EQ(wholeReason, factsReason);
    return;
  }
  if (opened != PhotoOpenResult::Opened) {
    EXPECT_TRUE(damagedPixelsOnly) << wholeReason;
    return;
  }
  EXPECT_EQ(facts.part.photoWidth, whole.part.photoWidth);
  EXPECT_EQ(facts.part.photoHeight, whole.part.photoHeight);
  EXPECT_EQ(facts.orientation, whole.orientation);
  EXPECT_EQ(facts.focalLengthMm, whole.focalLengthMm);
  EXPECT_EQ(facts.sensorWidthMm, whole.sensorWidthMm);
  EXPECT_EQ(facts.focalLength35mm, whole.focalLength35mm);
  EXPECT_EQ(facts.focalLengthPx, whole.focalLengthPx);
  EXPECT_EQ(facts.focalSource, whole.focalSource);
  EXPECT_EQ(facts.note, whole.note);
}

class PhotoFactsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "orv_facts_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  std::string folder_;
};

TEST_F(PhotoFactsTest, EveryOrientationGivesTheUprightSize) {
  for (int o = 1; o <= 8; ++o) {
    SampleCamera camera;
    camera.orientation = static_cast<uint16_t>(o);
    camera.pixelWidth = 320;
    camera.pixelHeight = 200;
    const std::string path = folder_ + "/turned" + std::to_string(o) + ".jpg";
    Point corners[4];
    ASSERT_TRUE(WriteSamplePhoto(path, camera, SampleScene(), corners));
    for (const bool autoOrient : {true, false}) ExpectFactsAgree(path, autoOrient, false);
  }
}

// A PNG cut short: its header and first rows are whole, so the facts are there,
// while the open, which decodes every pixel, fails.
TEST_F(PhotoFactsTest, PixelsAreNotDecoded) {
  const std::string path = folder_ + "/cut.png";
  MemoryImage picture;
  Point corners[4];
  ASSERT_TRUE(DrawSamplePhoto(SampleCamera(), SampleScene(), picture, corners));
  CImageFile writer;
  ASSERT_TRUE(writer.Save(path, picture, FormatPng, 0, 0));
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  in.close();
  bytes.resize(bytes.size() / 2);
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
  OpenedPhoto photo;
  std::string reason;
  EXPECT_EQ(OpenPhotograph(path, PhotoRegion{}, photo, reason), PhotoOpenResult::FileFailed);
  ASSERT_EQ(ReadPhotographFacts(path, photo, reason), PhotoOpenResult::Opened) << reason;
  EXPECT_EQ(photo.part.photoWidth, 1600);
  EXPECT_EQ(photo.part.photoHeight, 1200);
  EXPECT_LE(photo.image.Height(), 32);
}

TEST(PhotoFactsCorpus, AgreeWithTheOpenOnEveryFile) {
  const fs::path root = ORV_CORPUS_DIR;
  std::error_code error;
  if (!fs::is_directory(root, error)) GTEST_SKIP() << "no corpus";
  for (const char* folder : {"jpeg", "png", "tiff"}) {
    for (const auto& entry : fs::directory_iterator(root / folder, error)) {
      if (!entry.is_regular_file()) continue;
      for (const bool autoOrient : {true, false}) ExpectFactsAgree(entry.path().string(), autoOrient);
    }
  }
}

}  // namespace
