// The focal length from the wall's own perspective, and the rule that chooses between it,
// what Exif says and the guesses: walls of known proportions drawn by the sample camera,
// 3000 x 2000 pixels, without Exif.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "SamplePhoto.h"
#include "geometry/OutlineFocal.h"
#include "geometry/RatioEstimate.h"

namespace {

constexpr int kWidth = 3000, kHeight = 2000;
const FocalLengthEstimate kNoExif = {3000, FocalLengthSource::Default};
const double kLenses[] = {13, 27, 50, 200};

struct Wall {
  SampleCamera camera;
  double ratio;
  PointD corners[4];
};

// A wall of the given shape seen through a lens of that 35 mm equivalent, turned by yaw and
// pitch and as large as the photograph holds with 40 pixels to spare.
Wall DrawnWall(double lens35mm, double yaw, double pitch, double wallWidth = 10,
               double wallHeight = 6.25) {
  Wall wall;
  wall.camera = SampleCameraWithoutExif(kWidth, kHeight, lens35mm);
  SampleScene scene;
  scene.wallWidth = wallWidth;
  scene.wallHeight = wallHeight;
  scene.yawDegrees = yaw;
  scene.pitchDegrees = pitch;
  scene = SceneFillingPhoto(wall.camera, scene, 40);
  wall.ratio = wallWidth / wallHeight;
  SampleWallCorners(wall.camera, scene, wall.corners);
  return wall;
}

std::string Where(double lens, double yaw, double pitch) {
  return std::to_string(int(lens)) + " mm, yaw " + std::to_string(yaw) + ", pitch " +
         std::to_string(pitch);
}

TEST(OutlineFocal, ExactCornersInTwoPointPerspectiveGiveTheLensAndTheRatio) {
  const struct {
    double yaw, pitch, width, height;
  } views[] = {
      {10, 5, 10, 6.25},  {30, 20, 10, 6.25}, {60, 60, 10, 6.25}, {-45, -10, 10, 6.25},
      {20, -40, 10, 6.25}, {40, 15, 3, 12},    {25, 30, 25, 5},
  };
  for (const double lens : kLenses) {
    for (const auto& v : views) {
      SCOPED_TRACE(Where(lens, v.yaw, v.pitch) + ", wall " + std::to_string(v.width / v.height));
      const Wall wall = DrawnWall(lens, v.yaw, v.pitch, v.width, v.height);
      const RatioGuess guess =
          GuessRatio(wall.corners, PhotoCentre(kWidth, kHeight), kWidth, kHeight, kNoExif);
      EXPECT_EQ(guess.source, FocalLengthSource::Outline);
      EXPECT_NEAR(guess.focalLengthPixels / SampleFocalPixels(wall.camera), 1, 1e-3);
      EXPECT_NEAR(guess.ratio / wall.ratio, 1, 1e-4);
      // Its own range holds the truth, and so does the spread it states.
      EXPECT_LE(std::min(guess.rangeShort, guess.rangeLong), wall.ratio * (1 + 1e-9));
      EXPECT_GE(std::max(guess.rangeShort, guess.rangeLong), wall.ratio * (1 - 1e-9));
      EXPECT_GT(guess.ratioSpread, 0);
    }
  }
}

// Where a steep yaw meets a small pitch (or a long lens a steep pitch) the outline holds
// too little of the focal length for this: the views here are those where it holds.
TEST(OutlineFocal, CornersWithinAPixelKeepTheRatioWithinOnePercentIn95OfTrials) {
  std::mt19937 random(18);
  std::uniform_real_distribution<double> move(-1.0, 1.0);
  const struct {
    double lens;
    std::vector<double> yaws, pitches;
  } grids[] = {
      {13, {10, 25, 40}, {5, 10, 20, 40}},
      {27, {10, 25, 40}, {5, 10, 20, 40}},
      {50, {10, 25}, {5, 10, 20, 40}},
      {50, {40}, {10, 20, 40}},
      {200, {10}, {5, 10, 20}},
      {200, {25}, {10, 20}},
  };
  for (const auto& grid : grids) {
    for (const double yaw : grid.yaws) {
      for (const double pitch : grid.pitches) {
        SCOPED_TRACE(Where(grid.lens, yaw, pitch));
        const Wall wall = DrawnWall(grid.lens, yaw, pitch);
        int within = 0;
        for (int trial = 0; trial < 200; ++trial) {
          // Clicks land within a pixel of the corner, on whole pixels.
          PointD clicked[4];
          for (int k = 0; k < 4; ++k)
            clicked[k] = {std::round(wall.corners[k].x + move(random)),
                          std::round(wall.corners[k].y + move(random))};
          const RatioGuess guess =
              GuessRatio(clicked, PhotoCentre(kWidth, kHeight), kWidth, kHeight, kNoExif);
          if (std::fabs(guess.ratio / wall.ratio - 1) <= 0.01) ++within;
        }
        EXPECT_GE(within, 190);
      }
    }
  }
}

TEST(OutlineFocal, OnePointPerspectiveSaysNothingAndTheGuessRangeBracketsTheTruth) {
  const struct {
    double yaw, pitch;
  } views[] = {{30, 0}, {60, 0}, {-45, 0}, {0, 20}, {0, -50}};
  for (const double lens : kLenses) {
    for (const auto& v : views) {
      SCOPED_TRACE(Where(lens, v.yaw, v.pitch));
      const Wall wall = DrawnWall(lens, v.yaw, v.pitch);
      EXPECT_FALSE(EstimateOutlineFocalLength(wall.corners, PhotoCentre(kWidth, kHeight)).found);
      const RatioGuess guess =
          GuessRatio(wall.corners, PhotoCentre(kWidth, kHeight), kWidth, kHeight, kNoExif);
      EXPECT_EQ(guess.source, FocalLengthSource::Default);
      EXPECT_EQ(guess.focalLengthPixels, 3000);
      EXPECT_FALSE(guess.outlineFound);
      ASSERT_TRUE(guess.hasRange);
      EXPECT_LE(std::min(guess.rangeShort, guess.rangeLong), wall.ratio * (1 + 1e-9));
      EXPECT_GE(std::max(guess.rangeShort, guess.rangeLong), wall.ratio * (1 - 1e-9));
      // Seen at 20 degrees or more, 13 to 200 mm spans more than 5 %.
      EXPECT_TRUE(RangeIsWide(guess));
      EXPECT_GE(guess.ratioSpread * (1 + 1e-9), std::fabs(wall.ratio / guess.ratio - 1));
    }
  }
  // Seen square on, any lens gives the same ratio: nothing to note.
  const Wall square = DrawnWall(27, 0, 0);
  const RatioGuess guess =
      GuessRatio(square.corners, PhotoCentre(kWidth, kHeight), kWidth, kHeight, kNoExif);
  EXPECT_NEAR(guess.ratio, square.ratio, 1e-9);
  EXPECT_FALSE(RangeIsWide(guess));
}

TEST(OutlineFocal, ExifComesFirstAndTheOutlineChecksIt) {
  const Wall wall = DrawnWall(27, 30, 15);
  PointD clicked[4];
  for (int k = 0; k < 4; ++k)
    clicked[k] = {std::round(wall.corners[k].x), std::round(wall.corners[k].y)};
  const double f = SampleFocalPixels(wall.camera);
  const PointD centre = PhotoCentre(kWidth, kHeight);
  const struct {
    const char* name;
    FocalLengthEstimate photo;
    bool disagrees;
  } cases[] = {
      {"Exif right", {f, FocalLengthSource::Sensor}, false},
      {"Exif 35 mm rounded to whole millimetres", {f * 27.5 / 27, FocalLengthSource::Equivalent35mm},
       false},
      // A photograph halved in size whose focal-plane tags were kept.
      {"stale focal-plane tags", {2 * f, FocalLengthSource::Sensor}, true},
      // A centre crop of two thirds, its 35 mm value taken by its own diagonal.
      {"centre crop", {f * 2 / 3, FocalLengthSource::Equivalent35mm}, true},
      // What the user gives is never questioned.
      {"given", {2 * f, FocalLengthSource::Given}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RatioGuess guess = GuessRatio(clicked, centre, kWidth, kHeight, c.photo);
    EXPECT_EQ(guess.source, c.photo.source);
    EXPECT_EQ(guess.focalLengthPixels, c.photo.pixels);
    EXPECT_DOUBLE_EQ(guess.ratio, EstimateAspectRatio(clicked, centre, c.photo.pixels));
    EXPECT_FALSE(guess.hasRange);
    EXPECT_TRUE(guess.outlineFound);
    EXPECT_NEAR(guess.outlineFocalLengthPixels / f, 1, 0.02);
    EXPECT_EQ(guess.exifDisagrees, c.disagrees);
  }
}

TEST(OutlineFocal, PrincipalPointMovesWithACrop) {
  const Wall wall = DrawnWall(27, 35, 12);
  const PointD centre = PhotoCentre(kWidth, kHeight);
  const OutlineFocalLength whole = EstimateOutlineFocalLength(wall.corners, centre);
  ASSERT_TRUE(whole.found);
  // The part right of x = 700 and below y = 400: every position moves by the same amount.
  PointD cropped[4];
  for (int k = 0; k < 4; ++k) cropped[k] = {wall.corners[k].x - 700, wall.corners[k].y - 400};
  const OutlineFocalLength crop = EstimateOutlineFocalLength(cropped, {centre.x - 700, centre.y - 400});
  ASSERT_TRUE(crop.found);
  EXPECT_NEAR(crop.pixels / whole.pixels, 1, 1e-9);
  EXPECT_NEAR(crop.ratio / whole.ratio, 1, 1e-9);
  // The crop's own centre is another camera.
  const OutlineFocalLength wrong = EstimateOutlineFocalLength(cropped, PhotoCentre(2300, 1600));
  EXPECT_FALSE(wrong.found && std::fabs(wrong.pixels / whole.pixels - 1) < 0.05);
}

TEST(OutlineFocal, DegenerateOutlinesFindNothing) {
  const PointD centre = PhotoCentre(kWidth, kHeight);
  const PointD outlines[][4] = {
      {{5, 5}, {5, 5}, {5, 5}, {5, 5}},                      // one point
      {{0, 0}, {100, 100}, {200, 200}, {300, 300}},          // a line
      {{1500, 1000}, {1500, 1000}, {1600, 1100}, {1400, 1100}},  // two corners on one
      {{100, 100}, {400, 100}, {400, 300}, {100, 300}},      // square on: parallel sides
  };
  for (const auto& outline : outlines) {
    const OutlineFocalLength found = EstimateOutlineFocalLength(outline, centre);
    EXPECT_FALSE(found.found);
    const RatioGuess guess = GuessRatio(outline, centre, kWidth, kHeight, kNoExif);
    EXPECT_EQ(guess.source, FocalLengthSource::Default);
    EXPECT_TRUE(std::isfinite(guess.ratio) && guess.ratio >= 0) << guess.ratio;
  }
  const RatioGuess three = GuessRatio(std::vector<Point>{{0, 0}, {1, 0}, {1, 1}}, centre, kWidth,
                                      kHeight, kNoExif);
  EXPECT_EQ(three.ratio, 1.0);
  EXPECT_FALSE(three.hasRange);
  EXPECT_EQ(three.focalLengthPixels, 3000);
}

}  // namespace
