#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "geometry/Homography.h"
#include "geometry/Rounding.h"
#include "geometry/TextureBuild.h"
#include "geometry/TextureSampling.h"
#include "image/DibImage.h"
#include "image/MemoryImage.h"

namespace {

using texture_sampling::Path;

// Arithmetic written out one rounding at a time: a volatile result cannot be fused into a
// multiply-add, whatever the compiler is told.
double Mul(double a, double b) {
  volatile double r = a * b;
  return r;
}
double Add(double a, double b) {
  volatile double r = a + b;
  return r;
}
double Sub(double a, double b) {
  volatile double r = a - b;
  return r;
}

PointD ReferencePosition(const Homography& h, int j, int i) {
  const double X = Add(Add(Mul(h(0, 0), j), Mul(h(0, 1), i)), Mul(h(0, 2), 1.0));
  const double Y = Add(Add(Mul(h(1, 0), j), Mul(h(1, 1), i)), Mul(h(1, 2), 1.0));
  const double Z = Add(Add(Mul(h(2, 0), j), Mul(h(2, 1), i)), Mul(h(2, 2), 1.0));
  return {X / Z, Y / Z};
}

bool ReferenceInside(const RasterImage& photo, PointD& p) {
  if (!(p.x >= -0.001 && p.x < photo.Width() && p.y >= -0.001 && p.y < photo.Height())) return false;
  p.x = std::max(p.x, 0.0);
  p.y = std::max(p.y, 0.0);
  return true;
}

const uint8_t* PixelAt(const RasterImage& image, int x, int y) {
  return image.PictureRow(y) + x * image.BytesPerPixel();
}

// The nearest and bilinear rules as stated, pixel by pixel.
std::vector<uint8_t> ReferenceTexture(const RasterImage& photo, const Homography& h, int w, int hh,
                                      bool bilinear) {
  const int n = photo.BytesPerPixel();
  const int W = photo.Width(), H = photo.Height();
  std::vector<uint8_t> out(static_cast<size_t>(w) * hh * n, 0);
  for (int i = 0; i < hh; ++i) {
    for (int j = 0; j < w; ++j) {
      uint8_t* o = &out[(static_cast<size_t>(i) * w + j) * n];
      PointD p = ReferencePosition(h, j, i);
      if (!ReferenceInside(photo, p)) continue;
      if (!bilinear) {
        std::memcpy(o, PixelAt(photo, std::min(RoundHalfUp(p.x), W - 1), std::min(RoundHalfUp(p.y), H - 1)), n);
        continue;
      }
      const double x0 = std::floor(p.x), y0 = std::floor(p.y);
      const int x1 = std::min(static_cast<int>(std::ceil(p.x)), W - 1);
      const int y1 = std::min(static_cast<int>(std::ceil(p.y)), H - 1);
      const double u = Sub(p.x, x0), v = Sub(p.y, y0);
      const double w00 = Mul(Sub(1, u), Sub(1, v)), w01 = Mul(Sub(1, u), v);
      const double w10 = Mul(u, Sub(1, v)), w11 = Mul(u, v);
      const uint8_t* p00 = PixelAt(photo, static_cast<int>(x0), static_cast<int>(y0));
      const uint8_t* p01 = PixelAt(photo, static_cast<int>(x0), y1);
      const uint8_t* p10 = PixelAt(photo, x1, static_cast<int>(y0));
      const uint8_t* p11 = PixelAt(photo, x1, y1);
      for (int c = 0; c < n; ++c) {
        const double sum = Add(Add(Add(Mul(p00[c], w00), Mul(p01[c], w01)), Mul(p10[c], w10)), Mul(p11[c], w11));
        o[c] = static_cast<uint8_t>(std::trunc(Add(sum, 1e-9)));
      }
    }
  }
  return out;
}

std::vector<uint8_t> Picture(const RasterImage& image) {
  std::vector<uint8_t> bytes;
  const int rowBytes = image.Width() * image.BytesPerPixel();
  for (int y = 0; y < image.Height(); ++y) {
    bytes.insert(bytes.end(), image.PictureRow(y), image.PictureRow(y) + rowBytes);
  }
  return bytes;
}

// A photograph as the dialog holds it: Bgr, BottomUp, rows padded when the width asks.
DibImage RandomPhoto(int w, int h, std::mt19937& random, PixelFormat format = Bgr, int low = 0) {
  DibImage photo;
  EXPECT_TRUE(photo.Create(w, h, format, Depth8u, BottomUp));
  std::uniform_int_distribution<int> byte(low, 255);
  for (int y = 0; y < h; ++y) {
    for (int k = 0; k < w * photo.BytesPerPixel(); ++k) photo.PictureRow(y)[k] = static_cast<uint8_t>(byte(random));
  }
  return photo;
}

Homography TextureHomography(const std::vector<Point>& corners, int w, int h) {
  const Point rectangle[4] = {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}};
  Homography m;
  EXPECT_TRUE(EstimateHomography(rectangle, corners.data(), 4, m));
  return m;
}

// Row 0 of the row table of a BottomUp image is the bottom of the picture: a 5-pixel-wide
// Bgr image has 15 pixel bytes and a padded stride of 16. Outlining the whole photograph
// at its own size gives it back, in both builds (the positions fall a rounding error off
// the pixel centres: the nearest build rounds them, the bilinear one keeps the pixel's
// bytes thanks to the bias before truncation).
TEST(TextureBuild, WholePhotographAtItsSizeGivesItBackThroughTheRowTable) {
  DibImage photo;
  ASSERT_TRUE(photo.Create(5, 4, Bgr, Depth8u, BottomUp));
  ASSERT_EQ(photo.RowStride(), 16);
  for (int y = 0; y < 4; ++y) {
    for (int k = 0; k < 15; ++k) photo.PictureRow(y)[k] = static_cast<uint8_t>(10 + y * 40 + k);
  }
  const std::vector<Point> corners = {{0, 0}, {4, 0}, {4, 3}, {0, 3}};
  DibImage preview, final;
  ASSERT_TRUE(BuildPreviewTexture(photo, corners, 5, 4, preview));
  ASSERT_TRUE(BuildFinalTexture(photo, corners, 5, 4, final));
  for (const DibImage* texture : {&preview, &final}) {
    EXPECT_EQ(texture->Width(), 5);
    EXPECT_EQ(texture->Height(), 4);
    EXPECT_EQ(texture->Format(), Bgr);
    EXPECT_EQ(texture->Order(), TopDown);
    EXPECT_EQ(Picture(*texture), Picture(photo));
  }
  // The picture's top-left pixel is stored in the last row of the table.
  EXPECT_EQ(preview.PictureRow(0)[0], photo.Rows()[3][0]);
}

// The same picture held TopDown without padding gives the same textures.
TEST(TextureBuild, RowOrderAndPaddingDoNotChangeTheTexture) {
  std::mt19937 random(11);
  DibImage photo = RandomPhoto(37, 23, random);
  MemoryImage flat;
  ASSERT_TRUE(flat.Create(37, 23, Bgr, Depth8u, TopDown));
  for (int y = 0; y < 23; ++y) std::memcpy(flat.PictureRow(y), photo.PictureRow(y), 37 * 3);
  const std::vector<Point> corners = {{3, 2}, {33, 5}, {30, 20}, {1, 18}};
  for (int final = 0; final < 2; ++final) {
    DibImage a, b;
    ASSERT_TRUE(final ? BuildFinalTexture(photo, corners, 50, 31, a)
                      : BuildPreviewTexture(photo, corners, 50, 31, a));
    ASSERT_TRUE(final ? BuildFinalTexture(flat, corners, 50, 31, b)
                      : BuildPreviewTexture(flat, corners, 50, 31, b));
    EXPECT_EQ(Picture(a), Picture(b));
    // Texture (0, 0) takes the pixel under the first corner, (w-1, h-1) the one under
    // the third.
    EXPECT_EQ(0, std::memcmp(PixelAt(a, 0, 0), PixelAt(photo, 3, 2), 3));
    EXPECT_EQ(0, std::memcmp(PixelAt(a, 49, 30), PixelAt(photo, 30, 20), 3));
  }
}

// Both builds against the rules written out, on a random photograph and outlines that
// magnify, reduce, and reach off the photograph.
TEST(TextureBuild, BytesFollowTheRulesExactly) {
  std::mt19937 random(5);
  DibImage photo = RandomPhoto(61, 47, random);
  const std::vector<std::vector<Point>> outlines = {
      {{10, 5}, {50, 9}, {55, 40}, {4, 44}},
      {{0, 0}, {60, 0}, {60, 46}, {0, 46}},
      {{-20, -10}, {70, 3}, {66, 60}, {-5, 52}},
      {{20, 20}, {24, 20}, {25, 23}, {19, 24}},
  };
  for (const auto& corners : outlines) {
    for (const auto& [w, h] : {std::pair{97, 71}, std::pair{13, 11}, std::pair{2, 2}}) {
      const Homography m = TextureHomography(corners, w, h);
      DibImage preview, final;
      ASSERT_TRUE(BuildPreviewTexture(photo, corners, w, h, preview));
      ASSERT_TRUE(BuildFinalTexture(photo, corners, w, h, final));
      EXPECT_EQ(Picture(preview), ReferenceTexture(photo, m, w, h, false)) << w << "x" << h;
      EXPECT_EQ(Picture(final), ReferenceTexture(photo, m, w, h, true)) << w << "x" << h;
    }
  }
}

// A matrix given directly: x = j + dx, y = i + dy.
Homography Shift(double dx, double dy) { return Homography(1, 0, dx, 0, 1, dy, 0, 0, 1); }

struct EdgeCase {
  const char* name;
  double dx, dy;
  bool firstInside;  // texture pixel (0, 0)
};

class EdgeTolerance : public testing::TestWithParam<EdgeCase> {};

// Positions a rounding error below 0 belong to the edge pixel in both samplings; a
// thousandth of a pixel or more off, or at W or H, they are black.
TEST_P(EdgeTolerance, DecidesInsideAndClampsOntoTheEdge) {
  const EdgeCase& c = GetParam();
  std::mt19937 random(3);
  DibImage photo = RandomPhoto(6, 5, random, Bgr, 1);
  for (const Path path : {Path::Scalar, Path::Avx2}) {
    for (int bilinear = 0; bilinear < 2; ++bilinear) {
      DibImage texture;
      ASSERT_TRUE(texture.Create(6, 5, Bgr, Depth8u, TopDown));
      const Homography m = Shift(c.dx, c.dy);
      ASSERT_TRUE(bilinear ? texture_sampling::SampleBilinear(path, photo, m, texture)
                           : texture_sampling::SampleNearest(path, photo, m, texture));
      const uint8_t* first = PixelAt(texture, 0, 0);
      if (c.firstInside) {
        EXPECT_EQ(0, std::memcmp(first, PixelAt(photo, 0, 0), 3)) << bilinear;
      } else {
        EXPECT_EQ(first[0] | first[1] | first[2], 0) << bilinear;
      }
      EXPECT_EQ(Picture(texture), ReferenceTexture(photo, m, 6, 5, bilinear)) << bilinear;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, EdgeTolerance,
    testing::Values(EdgeCase{"Exact", 0, 0, true}, EdgeCase{"RoundingErrorBelowX", -1e-12, 0, true},
                    EdgeCase{"RoundingErrorBelowY", 0, -3e-15, true},
                    EdgeCase{"JustWithinTolerance", -0.0009, -0.001, true},
                    EdgeCase{"BeyondToleranceX", -0.0011, 0, false},
                    EdgeCase{"BeyondToleranceY", 0, -0.002, false}),
    [](const testing::TestParamInfo<EdgeCase>& info) { return info.param.name; });

TEST(TextureBuild, PositionsAtOrBeyondTheFarEdgesAreBlack) {
  std::mt19937 random(4);
  DibImage photo = RandomPhoto(6, 5, random, Bgr, 1);
  DibImage texture;
  ASSERT_TRUE(texture.Create(4, 4, Bgr, Depth8u, TopDown));
  // Column j maps to x = 2j + 0.75: 0.75, 2.75 and 4.75 inside, 6.75 beyond W = 6; row
  // i maps to y = 2i + 1: row 2 lands on y = 5 = H.
  const Homography m(2, 0, 0.75, 0, 2, 1, 0, 0, 1);
  for (int bilinear = 0; bilinear < 2; ++bilinear) {
    ASSERT_TRUE(bilinear ? texture_sampling::SampleBilinear(Path::Scalar, photo, m, texture)
                         : texture_sampling::SampleNearest(Path::Scalar, photo, m, texture));
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        const uint8_t* p = PixelAt(texture, j, i);
        EXPECT_EQ(p[0] == 0 && p[1] == 0 && p[2] == 0, j == 3 || i >= 2) << j << "," << i;
      }
    }
    EXPECT_EQ(Picture(texture), ReferenceTexture(photo, m, 4, 4, bilinear));
  }
  // Nearest at x = 4.75 rounds up to 5 = W - 1; bilinear there blends pixels 4 and 5.
  ASSERT_TRUE(texture_sampling::SampleNearest(Path::Scalar, photo, m, texture));
  EXPECT_EQ(0, std::memcmp(PixelAt(texture, 2, 0), PixelAt(photo, 5, 1), 3));
}

// An outline with its corners on the photograph's border keeps the border pixels along
// the whole texture edge: no black line.
TEST(TextureBuild, OutlineOnTheBorderSamplesTheBorderPixels) {
  std::mt19937 random(9);
  DibImage photo = RandomPhoto(600, 400, random, Bgr, 1);
  const std::vector<Point> corners = {{0, 0}, {599, 0}, {599, 399}, {0, 399}};
  for (const auto& [w, h] : {std::pair{257, 131}, std::pair{1024, 768}, std::pair{600, 400}}) {
    int below = 0;
    const Homography m = TextureHomography(corners, w, h);
    for (int j = 0; j < w; ++j) below += ReferencePosition(m, j, 0).y < 0;
    for (int i = 0; i < h; ++i) below += ReferencePosition(m, 0, i).x < 0;
    EXPECT_GT(below, 0) << "the fixture no longer shows the fault";
    for (int final = 0; final < 2; ++final) {
      DibImage texture;
      ASSERT_TRUE(final ? BuildFinalTexture(photo, corners, w, h, texture)
                        : BuildPreviewTexture(photo, corners, w, h, texture));
      int black = 0;
      for (int i = 0; i < h; ++i) {
        for (int j = 0; j < w; ++j) {
          const uint8_t* p = PixelAt(texture, j, i);
          black += p[0] == 0 && p[1] == 0 && p[2] == 0;
        }
      }
      EXPECT_EQ(black, 0) << w << "x" << h << " final " << final << ", " << below
                          << " edge positions below 0";
    }
  }
}

// A flat area stays flat: four equal neighbours whose weights sum to just below 1 would
// truncate 100 to 99.
TEST(TextureBuild, BilinearKeepsAFlatAreaFlat) {
  DibImage photo;
  ASSERT_TRUE(photo.Create(300, 200, Bgr, Depth8u, BottomUp));
  for (int y = 0; y < 200; ++y) std::memset(photo.PictureRow(y), 100, 900);
  const std::vector<Point> corners = {{13, 7}, {281, 19}, {290, 188}, {5, 170}};
  const int w = 411, h = 233;
  const Homography m = TextureHomography(corners, w, h);
  int shortSums = 0;
  for (int i = 0; i < h; ++i) {
    for (int j = 0; j < w; ++j) {
      const PointD p = ReferencePosition(m, j, i);
      const double u = p.x - std::floor(p.x), v = p.y - std::floor(p.y);
      const double sum = 100 * ((1 - u) * (1 - v)) + 100 * ((1 - u) * v) + 100 * (u * (1 - v)) + 100 * (u * v);
      shortSums += static_cast<int>(sum) < 100;
    }
  }
  EXPECT_GT(shortSums, 0) << "the fixture no longer shows the fault";
  DibImage texture;
  ASSERT_TRUE(BuildFinalTexture(photo, corners, w, h, texture));
  const std::vector<uint8_t> bytes = Picture(texture);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 100), static_cast<long>(bytes.size()));
}

TEST(TextureBuild, ExactPixelPositionsKeepTheBytes) {
  std::mt19937 random(8);
  DibImage photo = RandomPhoto(9, 7, random);
  DibImage texture;
  ASSERT_TRUE(texture.Create(3, 3, Bgr, Depth8u, TopDown));
  ASSERT_TRUE(texture_sampling::SampleBilinear(Path::Scalar, photo, Homography(3, 0, 1, 0, 2, 2, 0, 0, 1), texture));
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_EQ(0, std::memcmp(PixelAt(texture, j, i), PixelAt(photo, 3 * j + 1, 2 * i + 2), 3));
  }
}

TEST(TextureBuild, FinalBuildLimitsTheSize) {
  std::mt19937 random(1);
  DibImage photo = RandomPhoto(40, 30, random);
  const std::vector<Point> corners = {{2, 2}, {37, 3}, {36, 27}, {1, 28}};
  DibImage texture;
  ASSERT_TRUE(BuildFinalTexture(photo, corners, 3000, 1, texture));
  EXPECT_EQ(texture.Width(), 2048);
  EXPECT_EQ(texture.Height(), 2);
}

TEST(TextureBuild, GrayPhotographGivesAGrayTexture) {
  std::mt19937 random(2);
  DibImage photo = RandomPhoto(31, 17, random, Gray);
  const std::vector<Point> corners = {{2, 2}, {27, 3}, {29, 15}, {1, 14}};
  for (int final = 0; final < 2; ++final) {
    DibImage texture;
    ASSERT_TRUE(final ? BuildFinalTexture(photo, corners, 45, 20, texture)
                      : BuildPreviewTexture(photo, corners, 45, 20, texture));
    EXPECT_EQ(texture.Format(), Gray);
    EXPECT_EQ(Picture(texture), ReferenceTexture(photo, TextureHomography(corners, 45, 20), 45, 20, final));
  }
}

struct FailureCase {
  const char* name;
  std::vector<Point> corners;
};

class ConstructionFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(ConstructionFailure, BothBuildsRefuse) {
  std::mt19937 random(6);
  DibImage photo = RandomPhoto(100, 100, random);
  DibImage texture;
  EXPECT_FALSE(BuildPreviewTexture(photo, GetParam().corners, 64, 48, texture));
  EXPECT_FALSE(BuildFinalTexture(photo, GetParam().corners, 64, 48, texture));
}

INSTANTIATE_TEST_SUITE_P(
    Outlines, ConstructionFailure,
    testing::Values(FailureCase{"NoCorners", {}},
                    FailureCase{"ThreeCorners", {{10, 10}, {90, 10}, {90, 90}}},
                    FailureCase{"SelfIntersecting", {{10, 10}, {90, 10}, {10, 90}, {90, 90}}},
                    FailureCase{"NonConvex", {{10, 10}, {90, 10}, {30, 30}, {10, 90}}}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(TextureBuild, RefusesAnInvalidPhotographOrADegenerateSamplingSize) {
  std::mt19937 random(6);
  DibImage photo = RandomPhoto(100, 100, random);
  const std::vector<Point> corners = {{10, 10}, {90, 10}, {90, 90}, {10, 90}};
  DibImage texture;
  EXPECT_FALSE(BuildPreviewTexture(photo, corners, 1, 48, texture));
  EXPECT_FALSE(BuildPreviewTexture(photo, corners, 64, 0, texture));
  EXPECT_FALSE(BuildPreviewTexture(photo, corners, 64, 64, photo));
  DibImage invalid;
  EXPECT_FALSE(invalid.Create(0, 0, Bgr, Depth8u, BottomUp));
  EXPECT_FALSE(BuildPreviewTexture(invalid, corners, 64, 48, texture));
  EXPECT_FALSE(BuildFinalTexture(invalid, corners, 64, 48, texture));
  // 16-bit samples: nearest copies whole pixels, bilinear would weigh high and low bytes
  // apart and is refused.
  MemoryImage deep;
  ASSERT_TRUE(deep.Create(100, 100, Bgr, Depth16u, BottomUp));
  for (int y = 0; y < 100; ++y) {
    auto* row = reinterpret_cast<uint16_t*>(deep.PictureRow(y));
    for (int k = 0; k < 300; ++k) row[k] = static_cast<uint16_t>(255 + (k + y) % 2);
  }
  MemoryImage deepTexture;
  EXPECT_TRUE(BuildPreviewTexture(deep, corners, 64, 48, deepTexture));
  EXPECT_EQ(deepTexture.Depth(), Depth16u);
  EXPECT_FALSE(BuildFinalTexture(deep, corners, 64, 48, deepTexture));
  // An outline given in the other direction is mirrored, not refused.
  const std::vector<Point> mirrored = {{90, 10}, {10, 10}, {10, 90}, {90, 90}};
  EXPECT_TRUE(BuildPreviewTexture(photo, mirrored, 64, 48, texture));
}

// The positions are H * (j, i, 1) rounded after every multiply and add, then divided:
// fused multiply-adds would change them. The fixture checks that they would.
TEST(TextureSampling, PositionsAreUnfusedInBothPaths) {
  std::mt19937 random(12);
  std::uniform_real_distribution<double> entry(-3, 3);
  int fusedDiffers = 0, rows = 0;
  for (int trial = 0; trial < 200; ++trial) {
    Homography m;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) m(r, c) = entry(random);
    }
    m(2, 2) += 10;  // keep Z away from 0
    const int i = trial * 7 + 1, j0 = trial * 3;
    const int count = 1 + trial % 70;
    std::vector<double> x(count), y(count);
    for (const Path path : {Path::Scalar, Path::Avx2}) {
      if (path == Path::Avx2 && !texture_sampling::Avx2Available()) continue;
      texture_sampling::MapRow(path, m, i, j0, count, x.data(), y.data());
      for (int k = 0; k < count; ++k) {
        const PointD p = ReferencePosition(m, j0 + k, i);
        ASSERT_EQ(x[k], p.x) << "path " << int(path) << " trial " << trial << " k " << k;
        ASSERT_EQ(y[k], p.y) << "path " << int(path) << " trial " << trial << " k " << k;
      }
    }
    const double fusedX = std::fma(m(0, 0), double(j0), Mul(m(0, 1), i)) + m(0, 2);
    fusedDiffers += fusedX != Add(Add(Mul(m(0, 0), j0), Mul(m(0, 1), i)), m(0, 2));
    ++rows;
  }
  EXPECT_GT(fusedDiffers, rows / 10);
}

// The AVX2 kernels give the plain kernels' bytes: odd and padded widths, Gray and Bgr,
// outlines reaching off the photograph, magnified and reduced.
TEST(TextureSampling, VectorPathGivesThePlainBytes) {
  if (!texture_sampling::Avx2Available()) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 random(13);
  std::uniform_int_distribution<int> size(2, 90);
  for (int trial = 0; trial < 60; ++trial) {
    const int W = size(random), H = size(random);
    DibImage photo = RandomPhoto(W, H, random, trial % 5 == 0 ? Gray : Bgr);
    std::uniform_int_distribution<int> cx(-W / 3, W + W / 3), cy(-H / 3, H + H / 3);
    std::vector<Point> corners;
    for (int k = 0; k < 4; ++k) corners.push_back({cx(random), cy(random)});
    Quadrangle q;
    std::copy(corners.begin(), corners.end(), q.corners);
    OrderCorners(q);
    const int w = size(random) + trial, h = size(random);
    Homography m;
    const Point rectangle[4] = {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}};
    ASSERT_TRUE(EstimateHomography(rectangle, q.orderedCorners.data(), 4, m));
    for (int bilinear = 0; bilinear < 2; ++bilinear) {
      DibImage plain, vector;
      ASSERT_TRUE(plain.Create(w, h, photo.Format(), Depth8u, TopDown));
      ASSERT_TRUE(vector.Create(w, h, photo.Format(), Depth8u, TopDown));
      const auto sample = bilinear ? texture_sampling::SampleBilinear : texture_sampling::SampleNearest;
      ASSERT_TRUE(sample(Path::Scalar, photo, m, plain));
      ASSERT_TRUE(sample(Path::Avx2, photo, m, vector));
      ASSERT_EQ(Picture(plain), Picture(vector)) << "trial " << trial << " bilinear " << bilinear;
      ASSERT_EQ(Picture(plain), ReferenceTexture(photo, m, w, h, bilinear)) << "trial " << trial;
    }
  }
}

// Without row padding a row's last byte is followed by the next row's first. Widths of
// 4k + 1 pixels, one segment or several: the vector path once wrote a byte past the row
// there, over the next row's first pixel (already written) or past the image.
TEST(TextureSampling, UnpaddedTextureRowsKeepTheirNeighbours) {
  std::mt19937 random(14);
  DibImage photo = RandomPhoto(50, 40, random);
  const Homography m(0.5, 0.1, 2.3, 0.05, 0.6, 1.7, 0, 0, 1);
  for (const Path path : {Path::Scalar, Path::Avx2}) {
    if (path == Path::Avx2 && !texture_sampling::Avx2Available()) continue;
    for (const int w : {5, 9, 65, 69, 129}) {
      for (int bilinear = 0; bilinear < 2; ++bilinear) {
        MemoryImage texture;
        ASSERT_TRUE(texture.Create(w, 20, Bgr, Depth8u, TopDown));
        ASSERT_TRUE(bilinear ? texture_sampling::SampleBilinear(path, photo, m, texture)
                             : texture_sampling::SampleNearest(path, photo, m, texture));
        EXPECT_EQ(Picture(texture), ReferenceTexture(photo, m, w, 20, bilinear))
            << "path " << int(path) << " width " << w << " bilinear " << bilinear;
      }
    }
  }
}

// A build whose rows are shared out gives the same bytes however they are split: single
// rows from the bottom up, uneven ranges that cut the 16-row tiles, one range. Every row is
// handed out exactly once.
TEST(TextureBuild, SplitRowsGiveTheSameBytes) {
  std::mt19937 random(21);
  DibImage photo = RandomPhoto(83, 61, random);
  const std::vector<Point> corners = {{-6, 4}, {80, 1}, {75, 66}, {3, 50}};
  DibImage whole, wholePreview;
  ASSERT_TRUE(BuildFinalTexture(photo, corners, 131, 77, whole));
  ASSERT_TRUE(BuildPreviewTexture(photo, corners, 131, 77, wholePreview));
  using Ranges = std::vector<std::pair<int, int>>;
  const auto reversed = [](int rows) {
    Ranges ranges;
    for (int i = rows - 1; i >= 0; --i) ranges.push_back({i, i + 1});
    return ranges;
  };
  const auto uneven = [](int rows) {
    Ranges ranges;
    for (int begin = 0, step = 1; begin < rows; begin += step, step = step * 2 + 3)
      ranges.push_back({begin, std::min(rows, begin + step)});
    return ranges;
  };
  const auto one = [](int rows) { return Ranges{{0, rows}}; };
  for (Ranges (*plan)(int) : {+reversed, +uneven, +one}) {
    std::vector<int> handedOut;
    const RowSplitter split = [&](int rows, const std::function<void(int, int)>& work) {
      handedOut.assign(rows, 0);
      for (const auto& [begin, end] : plan(rows)) {
        for (int i = begin; i < end; ++i) ++handedOut[i];
        work(begin, end);
      }
    };
    DibImage shared, sharedPreview;
    ASSERT_TRUE(BuildFinalTexture(photo, corners, 131, 77, shared, nullptr, &split));
    EXPECT_EQ(handedOut, std::vector<int>(77, 1));
    EXPECT_EQ(Picture(shared), Picture(whole));
    ASSERT_TRUE(BuildPreviewTexture(photo, corners, 131, 77, sharedPreview, nullptr, &split));
    EXPECT_EQ(Picture(sharedPreview), Picture(wholePreview));
  }
}

}  // namespace
