// The focal length from a photograph's camera values, and how well the wall's ratio is
// guessed with it: a wall of known proportions seen through a known pinhole camera.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/FocalLength.h"
#include "geometry/RatioEstimate.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(FocalLength, FirstRuleThatAppliesGivesTheFocalLengthAndItsSource) {
  struct Case {
    const char* name;
    int width, height;
    CameraFocalValues camera;
    double pixels;
    FocalLengthSource source;
  } cases[] = {
      {"nothing", 3000, 2000, {}, 3000, FocalLengthSource::Default},
      {"portrait, nothing", 2000, 3000, {}, 3000, FocalLengthSource::Default},
      {"negative focal length", 2000, 3000, {-1, 5, 0}, 3000, FocalLengthSource::Default},
      {"lens and sensor", 3000, 2000, {7, 7, 0}, 3000, FocalLengthSource::Sensor},
      {"lens and half the sensor", 3000, 2000, {7, 14, 0}, 1500, FocalLengthSource::Sensor},
      {"sensor beats 35 mm", 3000, 2000, {4.8, 6.4, 50}, 2250, FocalLengthSource::Sensor},
      {"lens alone", 3000, 2000, {7, 0, 0}, std::sqrt(13000000.0) * 7 * 0.17,
       FocalLengthSource::FocalOnly},
      // Squares past the 32-bit range.
      {"lens alone, huge", 60000, 80000, {1, 0, 0}, 100000 * 0.17, FocalLengthSource::FocalOnly},
      {"35 mm, by the diagonals", 3000, 2000, {0, 0, 27},
       27 * std::sqrt(13000000.0) / std::sqrt(36.0 * 36 + 24 * 24), FocalLengthSource::Equivalent35mm},
      {"35 mm beats the lens alone", 4000, 3000, {4.2, 0, 26},
       26 * 5000 / std::sqrt(36.0 * 36 + 24 * 24), FocalLengthSource::Equivalent35mm},
      // A resized photograph with stale focal-plane tags: 100 pixels over 0.57 mm.
      {"sensor below 1 mm", 100, 68, {135, 0.57f, 0}, std::sqrt(100.0 * 100 + 68 * 68) * 135 * 0.17,
       FocalLengthSource::FocalOnly},
      {"sensor below 1 mm, 35 mm there", 100, 68, {135, 0.57f, 216},
       216 * std::sqrt(100.0 * 100 + 68 * 68) / std::sqrt(36.0 * 36 + 24 * 24),
       FocalLengthSource::Equivalent35mm},
      {"sensor above 100 mm", 3000, 2000, {50, 101, 0}, std::sqrt(13000000.0) * 50 * 0.17,
       FocalLengthSource::FocalOnly},
      {"sensor of exactly 1 mm", 3000, 2000, {1, 1, 0}, 3000, FocalLengthSource::Sensor},
      {"sensor of exactly 100 mm", 3000, 2000, {100, 100, 0}, 3000, FocalLengthSource::Sensor},
      {"not a number", 3000, 2000, {NAN, INFINITY, NAN}, 3000, FocalLengthSource::Default},
  };
  for (const Case& c : cases) {
    const FocalLengthEstimate f = EstimateFocalLength(c.width, c.height, c.camera);
    EXPECT_NEAR(f.pixels, c.pixels, 1e-9 * c.pixels) << c.name;
    EXPECT_EQ(f.source, c.source) << c.name;
  }
  EXPECT_STREQ(FocalLengthSourceName(FocalLengthSource::Sensor), "sensor");
  EXPECT_STREQ(FocalLengthSourceName(FocalLengthSource::Equivalent35mm), "35mm");
  EXPECT_STREQ(FocalLengthSourceName(FocalLengthSource::FocalOnly), "focal_only");
  EXPECT_STREQ(FocalLengthSourceName(FocalLengthSource::Default), "default");
  EXPECT_STREQ(FocalLengthSourceName(FocalLengthSource::Given), "given");
}

// A 3000 x 2000 photograph, 27 mm equivalent: f = 2250 pixels, which Exif gives as 4.8 mm
// on a 6.4 mm sensor, or as 27 mm equivalent.
constexpr int kWidth = 3000, kHeight = 2000;
constexpr double kTrueFocal = 2250;
constexpr double kWallRatio = 1.6;

// The corners of a wall turned by yaw (about the vertical) and pitch (about the horizontal),
// centred on the optical axis and as large as fits in the photograph with a margin, each
// moved by `offsets` pixels and rounded: top-left, top-right, bottom-right, bottom-left.
std::vector<Point> WallCorners(double yawDegrees, double pitchDegrees, const double (&offsets)[8]) {
  const double yaw = yawDegrees * kPi / 180, pitch = pitchDegrees * kPi / 180;
  // Wall axes in camera coordinates (x right, y down, z forward).
  const double r1[3] = {std::cos(yaw), 0, std::sin(yaw)};
  const double r2[3] = {std::sin(yaw) * std::sin(pitch), std::cos(pitch),
                        -std::cos(yaw) * std::sin(pitch)};
  const double u[4] = {-0.5, 0.5, 0.5, -0.5}, v[4] = {-0.5, -0.5, 0.5, 0.5};
  auto project = [&](double distance, int k, double& x, double& y) {
    const double px = kWallRatio * u[k] * r1[0] + v[k] * r2[0];
    const double py = kWallRatio * u[k] * r1[1] + v[k] * r2[1];
    const double pz = distance + kWallRatio * u[k] * r1[2] + v[k] * r2[2];
    x = kTrueFocal * px / pz + kWidth / 2;
    y = kTrueFocal * py / pz + kHeight / 2;
  };
  // The nearest distance at which all four corners keep 40 pixels from the border.
  double near = 0.5, far = 100;
  for (int step = 0; step < 60; ++step) {
    const double middle = (near + far) / 2;
    bool inside = true;
    for (int k = 0; k < 4; ++k) {
      double x, y;
      project(middle, k, x, y);
      inside = inside && x >= 40 && x <= kWidth - 41 && y >= 40 && y <= kHeight - 41;
    }
    (inside ? far : near) = middle;
  }
  std::vector<Point> corners;
  for (int k = 0; k < 4; ++k) {
    double x, y;
    project(far, k, x, y);
    corners.push_back({static_cast<int>(std::lround(x + offsets[2 * k])),
                       static_cast<int>(std::lround(y + offsets[2 * k + 1]))});
  }
  return corners;
}

struct View {
  double yaw, pitch;
};
const View kViews[] = {{0, 0},  {20, 0},  {40, 0},  {65, 0},  {0, 20},  {0, 40},
                       {0, 65}, {-30, 20}, {45, 30}, {65, 65}, {-65, -40}};
constexpr double kExact[8] = {};

double RelativeError(double ratio) { return std::fabs(ratio / kWallRatio - 1); }

TEST(FocalLength, KnownWallIsGuessedWithinItsSourcesAccuracyAtEveryAngle) {
  const CameraFocalValues sensor = {4.8f, 6.4f, 0};
  const CameraFocalValues equivalent = {0, 0, 27};
  for (const View& view : kViews) {
    const std::vector<Point> corners = WallCorners(view.yaw, view.pitch, kExact);
    const std::string where = std::to_string(view.yaw) + " " + std::to_string(view.pitch);
    const FocalLengthEstimate fromSensor = EstimateFocalLength(kWidth, kHeight, sensor);
    EXPECT_LT(RelativeError(EstimateAspectRatio(corners, kWidth, kHeight, fromSensor.pixels)), 0.0014)
        << where;
    const FocalLengthEstimate from35mm = EstimateFocalLength(kWidth, kHeight, equivalent);
    EXPECT_LT(RelativeError(EstimateAspectRatio(corners, kWidth, kHeight, from35mm.pixels)), 0.005)
        << where;
    // The lenses of 13 to 200 mm bracket the camera's 27 mm, so their ratios bracket the truth.
    const auto [wide, longer] = GuessedRatioRange(corners, kWidth, kHeight);
    EXPECT_LE(std::min(wide, longer), kWallRatio * 1.0014) << where;
    EXPECT_GE(std::max(wide, longer), kWallRatio / 1.0014) << where;
  }
}

TEST(FocalLength, ClicksOffByThreePixelsKeepTheGuessWithinOneAndAHalfPercent) {
  const double offsets[][8] = {{3, 3, -3, 3, -3, -3, 3, -3},
                               {-3, -3, 3, -3, 3, 3, -3, 3},
                               {3, 0, 3, 0, -3, 0, -3, 0},
                               {0, 3, 0, -3, 0, 3, 0, -3}};
  for (const View& view : kViews) {
    for (const auto& offset : offsets) {
      const std::vector<Point> corners = WallCorners(view.yaw, view.pitch, offset);
      const double ratio = EstimateAspectRatio(corners, kWidth, kHeight, kTrueFocal);
      EXPECT_LT(RelativeError(ratio), 0.015) << view.yaw << " " << view.pitch;
    }
  }
}

}  // namespace
