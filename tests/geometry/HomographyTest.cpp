#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "geometry/Homography.h"
#include "geometry/Quadrangle.h"

namespace {

PointD Apply(const Homography& h, double x, double y) {
  const auto p = h.Multiply(x, y, 1);
  return {p[0] / p[2], p[1] / p[2]};
}

TEST(Homography, StorageIsColumnByColumnAndMultiplyIsRowByRow) {
  Homography h(1, 2, 3, 4, 5, 6, 7, 8, 9);
  EXPECT_EQ(h(0, 1), 2);
  EXPECT_EQ(h(1, 0), 4);
  EXPECT_EQ(h(2, 1), 8);
  h(1, 2) = 10;
  const auto v = h.Multiply(1, -1, 2);
  EXPECT_EQ(v[0], 1 - 2 + 6);
  EXPECT_EQ(v[1], 4 - 5 + 20);
  EXPECT_EQ(v[2], 7 - 8 + 18);
  EXPECT_EQ(h.ColumnLength(0), std::sqrt(1.0 + 16 + 49));
  const Homography zero;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(zero(r, c), 0);
  }
}

TEST(Homography, InvertsTheCameraMatrix) {
  const double f = 3000, cx = 1500, cy = 1000;
  const Homography k(f, 0, cx, 0, f, cy, 0, 0, 1);
  Homography inverse;
  ASSERT_TRUE(k.Invert(inverse));
  const Homography expected(1 / f, 0, -cx / f, 0, 1 / f, -cy / f, 0, 0, 1);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(inverse(r, c), expected(r, c), 1e-15) << r << c;
  }
}

TEST(Homography, InvertNeedsPivotingAndGivesTheInverse) {
  // A zero in the first pivot position forces a row swap.
  const Homography h(0, 2, 1, 3, 1, 0, 1, 4, 5);
  Homography inverse;
  ASSERT_TRUE(h.Invert(inverse));
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      double sum = 0;
      for (int k = 0; k < 3; ++k) sum += h(r, k) * inverse(k, c);
      EXPECT_NEAR(sum, r == c ? 1 : 0, 1e-12);
    }
  }
}

TEST(Homography, InvertFailsOnSingularMatricesAndLeavesTheOutputAlone) {
  const Homography cases[] = {
      {1, 2, 3, 0, 0, 0, 4, 5, 6},  // a zero row
      {1, 2, 3, 2, 4, 6, 1, 0, 1},  // two proportional rows
      {1, 1, 0, 0, 1, 1, 1, 2, 1},  // rank 2: row 2 = row 0 + row 1
      {0, 1, 2, 0, 3, 4, 0, 5, 7},  // a zero column: no pivot in column 0
  };
  for (const Homography& h : cases) {
    Homography inverse(9, 9, 9, 9, 9, 9, 9, 9, 9);
    EXPECT_FALSE(h.Invert(inverse));
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) EXPECT_EQ(inverse(r, c), 9);
    }
  }
}

struct EstimationCase {
  const char* name;
  int w, h;
  std::vector<Point> corners;
};

class EstimateFromTexture : public testing::TestWithParam<EstimationCase> {};

// The texture rectangle's corners land on the outline's corners, and the result is a unit
// vector (it is not scaled to h(2,2) = 1).
TEST_P(EstimateFromTexture, MapsTheRectangleOntoTheCorners) {
  const EstimationCase& c = GetParam();
  const Point rectangle[4] = {{0, 0}, {c.w - 1, 0}, {c.w - 1, c.h - 1}, {0, c.h - 1}};
  Homography h;
  ASSERT_TRUE(EstimateHomography(rectangle, c.corners.data(), 4, h));
  double norm = 0;
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 3; ++k) norm += h(r, k) * h(r, k);
  }
  EXPECT_NEAR(norm, 1.0, 1e-12);
  for (int k = 0; k < 4; ++k) {
    const PointD p = Apply(h, rectangle[k].x, rectangle[k].y);
    EXPECT_NEAR(p.x, c.corners[k].x, 1e-3) << "corner " << k;
    EXPECT_NEAR(p.y, c.corners[k].y, 1e-3) << "corner " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Outlines, EstimateFromTexture,
    testing::Values(
        EstimationCase{"Identity", 100, 80, {{0, 0}, {99, 0}, {99, 79}, {0, 79}}},
        EstimationCase{"Mild", 2048, 2048, {{1200, 700}, {4700, 900}, {4600, 3300}, {1300, 3500}}},
        EstimationCase{"Strong", 2048, 1536, {{200, 100}, {5900, 1300}, {5900, 2700}, {200, 3900}}},
        EstimationCase{"WholePhotograph", 2048, 2048, {{0, 0}, {5999, 0}, {5999, 3999}, {0, 3999}}},
        EstimationCase{"Tiny", 2, 2, {{3, 3}, {4, 3}, {4, 4}, {3, 4}}}),
    [](const testing::TestParamInfo<EstimationCase>& info) { return info.param.name; });

// Points from a known mapping, more than four of them, in double and integer variants.
TEST(Homography, EstimationRecoversAKnownMappingUpToScaleAndSign) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coordinate(-2, 2);
  const Homography truth(0.9, 0.1, 0.3, -0.2, 1.1, -0.4, 0.05, -0.03, 1.0);
  std::vector<PointD> source, destination;
  for (int k = 0; k < 12; ++k) {
    const PointD s{coordinate(random), coordinate(random)};
    source.push_back(s);
    destination.push_back(Apply(truth, s.x, s.y));
  }
  Homography h;
  ASSERT_TRUE(EstimateHomography(source.data(), destination.data(), 12, h));
  for (size_t k = 0; k < source.size(); ++k) {
    const PointD p = Apply(h, source[k].x, source[k].y);
    EXPECT_NEAR(p.x, destination[k].x, 1e-9);
    EXPECT_NEAR(p.y, destination[k].y, 1e-9);
  }
  const double scale = h(2, 2) / truth(2, 2);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(h(r, c), truth(r, c) * scale, 1e-9);
  }
}

TEST(Homography, IntegerProductsBeyondThirtyTwoBitsStayExact) {
  // x * u reaches 3e9, past the 32-bit range.
  const Point source[4] = {{0, 0}, {60000, 0}, {60000, 60000}, {0, 60000}};
  const Point destination[4] = {{0, 0}, {50000, 0}, {50000, 50000}, {0, 50000}};
  Homography h;
  ASSERT_TRUE(EstimateHomography(source, destination, 4, h));
  const PointD p = Apply(h, 60000, 60000);
  EXPECT_NEAR(p.x, 50000, 1e-3);
  EXPECT_NEAR(p.y, 50000, 1e-3);
}

// The estimate is made on raw pixel coordinates, without moving them to their centre or
// scaling them first. At the extremes of the sizes a photograph may have (65,535 pixels a
// side) and a texture may have (2048), the worst corner of random convex outlines lands
// within the distance stated here of where it belongs: what leaving the coordinates
// unnormalised costs.
TEST(Homography, CornersAtTheLargestPhotographsStayWithinAStatedError) {
  constexpr double kStatedError = 1e-5;  // pixels of the photograph; 6e-7 measured
  std::mt19937 random(2024);
  std::uniform_int_distribution<int> coordinate(0, 65535);
  const Point rectangle[4] = {{0, 0}, {2047, 0}, {2047, 2047}, {0, 2047}};
  double worst = 0;
  int tried = 0;
  while (tried < 300) {
    Point corners[4];
    for (Point& p : corners) p = {coordinate(random), coordinate(random)};
    OrderAroundCentre(corners);
    // Only convex outlines that enclose a wall, as the dialog builds them.
    int turns = 0;
    for (int k = 0; k < 4; ++k) {
      const Point& a = corners[k];
      const Point& b = corners[(k + 1) % 4];
      const Point& c = corners[(k + 2) % 4];
      const double cross = double(b.x - a.x) * (c.y - b.y) - double(b.y - a.y) * (c.x - b.x);
      turns += cross > 1e6 ? 1 : cross < -1e6 ? -1 : 0;
    }
    const bool convex = turns == 4 || turns == -4;
    if (!convex) continue;
    ++tried;
    Homography h;
    ASSERT_TRUE(EstimateHomography(rectangle, corners, 4, h));
    for (int k = 0; k < 4; ++k) {
      const PointD p = Apply(h, rectangle[k].x, rectangle[k].y);
      worst = std::max({worst, std::abs(p.x - corners[k].x), std::abs(p.y - corners[k].y)});
    }
  }
  RecordProperty("worst_corner_error", std::to_string(worst));
  EXPECT_LT(worst, kStatedError);
}

TEST(Homography, EstimationRefusesTooFewOrNonFinitePoints) {
  const Point square[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  Homography h(1, 2, 3, 4, 5, 6, 7, 8, 9);
  EXPECT_FALSE(EstimateHomography(square, square, 3, h));
  const PointD bad[4] = {{0, 0}, {1, 0}, {NAN, 1}, {0, 1}};
  const PointD unit[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  EXPECT_FALSE(EstimateHomography(unit, bad, 4, h));
  EXPECT_EQ(h(0, 1), 2);  // untouched
}

TEST(Homography, DegenerateCornersStillGiveAUnitVector) {
  const Point rectangle[4] = {{0, 0}, {9, 0}, {9, 9}, {0, 9}};
  const Point same[4] = {{5, 5}, {5, 5}, {5, 5}, {5, 5}};
  Homography h;
  ASSERT_TRUE(EstimateHomography(rectangle, same, 4, h));
  double norm = 0;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) norm += h(r, c) * h(r, c);
  }
  EXPECT_NEAR(norm, 1.0, 1e-12);
}

}  // namespace
