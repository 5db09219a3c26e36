/*
 * Checks EstimateAspectRatio, width over height, on outlines without perspective, on a trapezoid
 * at two focal lengths, and on degenerate input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/RatioEstimate.h"

namespace {

TEST(RatioEstimate, AxisAlignedRectangleGivesItsRatioAnywhereForAnyFocalLength) {
  // The second origin centres the 400 x 200 box on the 3000 x 2000 picture; the others lie near
  // opposite corners, so position must not matter.
  for (const Point origin : {Point{100, 100}, Point{1300, 900}, Point{2500, 1700}}) {
    const int x = origin.x, y = origin.y;
    const std::vector<Point> corners = {{x, y}, {x + 400, y}, {x + 400, y + 200}, {x, y + 200}};
    for (double f : {500.0, 3000.0, 20000.0}) {
      EXPECT_NEAR(EstimateAspectRatio(corners, 3000, 2000, f), 2.0, 1e-6) << x << " " << f;
    }
  }
}

TEST(RatioEstimate, TrapezoidRatioGrowsAsTheFocalLengthShrinks) {
  // The top edge is 800 wide, the bottom 1000 and the height 1000, centred on the picture, so only
  // the focal length differs between the calls.
  const std::vector<Point> corners = {{1100, 500}, {1900, 500}, {2000, 1500}, {1000, 1500}};
  const double shortFocus = EstimateAspectRatio(corners, 3000, 2000, 1000);
  const double longFocus = EstimateAspectRatio(corners, 3000, 2000, 3000);
  EXPECT_NEAR(shortFocus, 0.868, 0.001);
  EXPECT_NEAR(longFocus, 0.740, 0.001);
}

TEST(RatioEstimate, DegenerateInputsGiveANonNegativeRatioOrOne) {
  const std::vector<Point> point = {{5, 5}, {5, 5}, {5, 5}, {5, 5}};
  const double ratio = EstimateAspectRatio(point, 100, 100, 100);
  // A NaN fails this comparison too.
  EXPECT_TRUE(ratio >= 0) << ratio;
  const std::vector<Point> three = {{0, 0}, {1, 0}, {1, 1}};
  EXPECT_EQ(EstimateAspectRatio(three, 100, 100, 100), 1.0);
  const std::vector<Point> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_EQ(EstimateAspectRatio(square, 100, 100, 0), 1.0);
}

}  // namespace
