// The smooth final build: the bilinear build's bytes where nothing is reduced, the mean of
// each pixel's footprint where the wall is reduced.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "geometry/SmoothTexture.h"
#include "geometry/TextureBuild.h"
#include "image/MemoryImage.h"

namespace {

// A full-contrast checker of 1-pixel cells: the finest pattern, the worst for aliasing.
void Checker(MemoryImage& photo, int w, int h, PixelFormat format) {
  ASSERT_TRUE(photo.Create(w, h, format, Depth8u, TopDown));
  const int n = photo.BytesPerPixel();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < n; ++c) photo.PictureRow(y)[x * n + c] = ((x + y) % 2) ? 255 : 0;
}

// Standard deviation of the texture's bytes away from its border.
double InnerDeviation(const RasterImage& t) {
  double sum = 0, squares = 0;
  int count = 0;
  const int n = t.BytesPerPixel();
  for (int y = 2; y < t.Height() - 2; ++y)
    for (int k = 2 * n; k < (t.Width() - 2) * n; ++k) {
      const double v = t.PictureRow(y)[k];
      sum += v;
      squares += v * v;
      ++count;
    }
  const double mean = sum / count;
  return std::sqrt(squares / count - mean * mean);
}

TEST(SmoothTexture, ReducedCheckerIsFlatGreyWhereTheBilinearBuildAliases) {
  for (PixelFormat format : {Gray, Bgr}) {
    MemoryImage photo;
    Checker(photo, 900, 700, format);
    // A perspective outline reduced about 10 times.
    const std::vector<Point> corners = {{40, 30}, {860, 90}, {820, 640}, {60, 680}};
    MemoryImage smooth, bilinear;
    ASSERT_TRUE(BuildSmoothTexture(photo, corners, 80, 64, smooth));
    ASSERT_TRUE(BuildFinalTexture(photo, corners, 80, 64, bilinear));
    EXPECT_GT(InnerDeviation(bilinear), 40) << format;
    EXPECT_LT(InnerDeviation(smooth), 3) << format;
  }
}

TEST(SmoothTexture, EnlargedWallIsTheBilinearBuildByteForByte) {
  MemoryImage photo;
  Checker(photo, 300, 200, Bgr);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) photo.PictureRow(y)[3 * x + 1] = static_cast<uint8_t>(x + y);
  const std::vector<Point> corners = {{20, 10}, {280, 30}, {270, 190}, {30, 180}};
  MemoryImage smooth, bilinear;
  ASSERT_TRUE(BuildSmoothTexture(photo, corners, 700, 450, smooth));
  ASSERT_TRUE(BuildFinalTexture(photo, corners, 700, 450, bilinear));
  for (int y = 0; y < 450; ++y)
    ASSERT_EQ(std::memcmp(smooth.PictureRow(y), bilinear.PictureRow(y), 700 * 3), 0) << y;
}

TEST(SmoothTexture, RefusesWhatTheBilinearBuildRefuses) {
  MemoryImage photo;
  Checker(photo, 100, 100, Bgr);
  MemoryImage texture;
  EXPECT_FALSE(BuildSmoothTexture(photo, {{10, 10}, {90, 10}, {50, 30}}, 20, 20, texture));
  // A self-intersecting outline.
  EXPECT_FALSE(BuildSmoothTexture(photo, {{10, 10}, {90, 90}, {90, 10}, {10, 90}}, 20, 20, texture));
  MemoryImage wide;
  ASSERT_TRUE(wide.Create(50, 50, Rgb, Depth16u, TopDown));
  EXPECT_FALSE(BuildSmoothTexture(wide, {{1, 1}, {40, 1}, {40, 40}, {1, 40}}, 10, 10, texture));
  // Sizes are limited as in the bilinear build.
  ASSERT_TRUE(BuildSmoothTexture(photo, {{0, 0}, {99, 0}, {99, 99}, {0, 99}}, 3000, 1, texture));
  EXPECT_EQ(texture.Width(), 2048);
  EXPECT_EQ(texture.Height(), 2);
}

}  // namespace
