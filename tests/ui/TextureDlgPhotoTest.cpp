// Opening a photograph: turned upright by its Exif orientation, and the focal length from
// whatever camera values it carries. The photographs are a known wall through a known
// pinhole camera, with the Exif block written by the test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "DialogScript.h"
#include "SamplePhoto.h"
#include "image/MemoryImage.h"

namespace {

using PhotoTest = DialogTest;

// Mean absolute difference of two same-sized images' bytes.
double MeanDifference(const RasterImage& a, const RasterImage& b) {
  const int n = a.Width() * a.BytesPerPixel();
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int k = 0; k < n; ++k) sum += std::abs(a.PictureRow(y)[k] - b.PictureRow(y)[k]);
  return sum / (double(n) * a.Height());
}

TEST_F(PhotoTest, EveryOrientationIsShownMarkedAndGuessedUpright) {
  SampleCamera camera;
  camera.pixelWidth = 400;
  camera.pixelHeight = 300;
  camera.planeXResolution = 2500 / 4.0;  // the same lens and sensor as 1600 pixels wide
  const SampleScene scene;
  MemoryImage upright;
  Point wall[4];
  ASSERT_TRUE(DrawSamplePhoto(camera, scene, upright, wall));
  ASSERT_TRUE(upright.ConvertFormat(Bgr));
  for (int o = 1; o <= 8; ++o) {
    SCOPED_TRACE(o);
    camera.orientation = static_cast<uint16_t>(o);
    const std::string path = folder.File("turned" + std::to_string(o) + ".jpg");
    Point corners[4];
    ASSERT_TRUE(WriteSamplePhoto(path, camera, scene, corners));

    dlg.SetAutoOrient(true);
    dlg.OpenImage(path);
    ASSERT_EQ(dlg.SourceState(), CTextureDlg::kPresent);
    EXPECT_EQ(dlg.Camera().orientation, o);
    ASSERT_EQ(dlg.SourceWidth(), 400);
    ASSERT_EQ(dlg.SourceHeight(), 300);
    EXPECT_LT(MeanDifference(dlg.SourceImage(), upright), 3.0);
    EXPECT_NEAR(dlg.FocalLength(), 375.0, 1e-3);
    dlg.PlaceOutline(corners);
    EXPECT_EQ(dlg.TextureState(), CTextureDlg::kPresent);
    EXPECT_NEAR(dlg.GuessedRatio(), 1.6, 0.03);

    // Kept as stored when asked to.
    dlg.SetAutoOrient(false);
    dlg.OpenImage(path);
    EXPECT_EQ(dlg.SourceWidth(), o >= 5 ? 300 : 400);
    EXPECT_EQ(dlg.SourceHeight(), o >= 5 ? 400 : 300);
    EXPECT_NEAR(dlg.FocalLength(), 375.0, 1e-3);
  }
}

TEST_F(PhotoTest, FocalLengthComesFromTheBestValueThePhotographCarries) {
  // 1600 x 1200 pixels, 6 mm on a 6.4 mm sensor: 1500 pixels, 30 mm equivalent.
  struct Case {
    const char* name;
    bool focal, plane;
    uint16_t equivalent;
    double pixels;
    FocalLengthSource source;
  } cases[] = {
      {"all of them", true, true, 30, 1500, FocalLengthSource::Sensor},
      {"35 mm only", false, false, 30, 30 * 2000 / std::sqrt(36.0 * 36 + 24 * 24),
       FocalLengthSource::Equivalent35mm},
      {"lens and 35 mm", true, false, 30, 30 * 2000 / std::sqrt(36.0 * 36 + 24 * 24),
       FocalLengthSource::Equivalent35mm},
      {"lens only", true, false, 0, 2000 * 6 * 0.17, FocalLengthSource::FocalOnly},
      {"nothing", false, false, 0, 1600, FocalLengthSource::Default},
  };
  for (const Case& c : cases) {
    SampleCamera camera;
    camera.writeFocalLength = c.focal;
    camera.writeFocalPlane = c.plane;
    camera.focalLength35mm = c.equivalent;
    const std::string path = folder.File("camera.jpg");
    Point corners[4];
    ASSERT_TRUE(WriteSamplePhoto(path, camera, SampleScene(), corners));
    dlg.OpenImage(path);
    ASSERT_EQ(dlg.SourceState(), CTextureDlg::kPresent);
    EXPECT_NEAR(dlg.FocalLength(), c.pixels, 1e-3) << c.name;
    EXPECT_EQ(dlg.Camera().focalSource, c.source) << c.name;
  }
}

TEST_F(PhotoTest, GuessSaysWhereTheFocalLengthCameFromAndHowFarTheRatioMayBeOff) {
  // 800 x 600 pixels, 6 mm on a 6.4 mm sensor: 750 pixels.
  SampleCamera exif;
  exif.pixelWidth = 800;
  exif.pixelHeight = 600;
  exif.planeXResolution = 1250;
  SampleCamera bare = exif;
  bare.writeFocalLength = false;
  bare.writeFocalPlane = false;
  // Halved from 1600 pixels, the focal-plane resolution kept: the sensor seems 3.2 mm.
  SampleCamera stale = exif;
  stale.drawnFocalPixels = 750;
  stale.planeXResolution = 2500;
  const struct {
    const char* name;
    SampleCamera camera;
    double pitch;
    const char* text;  // the start of the status text
    bool bounded;      // the ratio lies within the percentage the text gives
  } cases[] = {
      {"Exif", exif, 15, "Focal length from the photograph's Exif data; ratio within ", true},
      {"no Exif, seen at an angle both ways", bare, 15,
       "Focal length estimated from the wall's perspective; ratio within ", true},
      {"no Exif, camera level", bare, 0, "Focal length guessed: the ratio may be off by up to ",
       true},
      {"stale focal-plane tags", stale, 15,
       "Focal length from the photograph's Exif data, which the wall's perspective contradicts: "
       "a cropped or resized photograph?",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SampleScene scene;
    scene.pitchDegrees = c.pitch;
    scene = SceneFillingPhoto(c.camera, scene, 20);
    const std::string path = folder.File("guess.jpg");
    Point corners[4];
    ASSERT_TRUE(WriteSamplePhoto(path, c.camera, scene, corners));
    dlg.OpenImage(path);
    dlg.PlaceOutline(corners);
    ASSERT_EQ(dlg.TextureState(), CTextureDlg::kPresent);
    EXPECT_EQ(window.StatusText(kStepPane).rfind(" Adjust texture ratio", 0), 0u);
    dlg.OnGuess();
    const std::string text = window.StatusText(kStepPane);
    ASSERT_EQ(text.rfind(c.text, 0), 0u) << text;
    if (!c.bounded) continue;
    const double percent = std::atof(text.c_str() + std::string(c.text).size());
    EXPECT_EQ(text.substr(text.size() - 2), " %") << text;
    EXPECT_LE(std::fabs(dlg.GuessedRatio() / 1.6 - 1), percent / 100) << text;
  }
}

// Real photographs stored turned: the dialog shows them as every viewer does.
TEST_F(PhotoTest, CorpusPhotographsOpenUpright) {
  const std::string root = std::string(ORV_CORPUS_DIR) + "/jpeg/";
  if (!std::filesystem::exists(root)) GTEST_SKIP() << "no corpus";
  const struct {
    const char* name;
    int width, height;  // upright
    int orientation;
  } cases[] = {
      {"landscape_6.jpg", 600, 450, 6},
      {"portrait_3.jpg", 450, 600, 3},
      {"orientation_rectangle.jpg", 1, 2, 8},
      {"canon_hdr_NO.jpg", 1536, 2048, 6},
  };
  for (const auto& c : cases) {
    dlg.OpenImage(root + c.name);
    EXPECT_EQ(dlg.Camera().orientation, c.orientation) << c.name;
    if (c.width < 2) {
      // 2 x 1 as stored, 1 x 2 upright: too narrow either way.
      EXPECT_EQ(dlg.SourceState(), CTextureDlg::kFailed) << c.name;
      continue;
    }
    ASSERT_EQ(dlg.SourceState(), CTextureDlg::kPresent) << c.name;
    EXPECT_EQ(dlg.SourceWidth(), c.width) << c.name;
    EXPECT_EQ(dlg.SourceHeight(), c.height) << c.name;
  }
  // The resized Canon photograph's stale focal-plane tags give 0.57 mm: not a sensor.
  dlg.OpenImage(root + "Canon_40D.jpg");
  ASSERT_EQ(dlg.SourceState(), CTextureDlg::kPresent);
  EXPECT_NEAR(dlg.Camera().sensorWidthMm, 0.57, 0.01);
  EXPECT_EQ(dlg.Camera().focalSource, FocalLengthSource::FocalOnly);
  EXPECT_LT(dlg.FocalLength(), 3000);
}

}  // namespace
