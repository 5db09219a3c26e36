// The smooth final build: the bilinear build's bytes where nothing is reduced, the mean of
// each pixel's footprint where the wall is reduced.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "geometry/SmoothKernel.h"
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

// A reduced outline wholly off the photograph reads nothing: the bilinear build's zeros.
TEST(SmoothTexture, OutlineOffThePhotographIsTheBilinearBuild) {
  MemoryImage photo;
  Checker(photo, 100, 80, Bgr);
  const std::vector<Point> corners = {{300, 200}, {900, 230}, {880, 700}, {310, 690}};
  MemoryImage bilinear;
  ASSERT_TRUE(BuildFinalTexture(photo, corners, 20, 16, bilinear));
  for (const texture_sampling::Path path :
       {texture_sampling::Path::Scalar, texture_sampling::Path::Avx2}) {
    MemoryImage smooth;
    ASSERT_TRUE(smooth.Create(20, 16, Bgr, Depth8u, TopDown));
    std::memset(smooth.PictureRow(0), 0x5a, 20 * 3);
    ASSERT_TRUE(smooth_kernel::BuildSmoothTextureOn(path, photo, corners, 20, 16, smooth));
    for (int y = 0; y < 16; ++y)
      ASSERT_EQ(std::memcmp(smooth.PictureRow(y), bilinear.PictureRow(y), 20 * 3), 0) << y;
  }
}

// 64-bit FNV-1a of the texture's picture bytes.
uint64_t PictureHash(const RasterImage& t) {
  uint64_t hash = 14695981039346656037ull;
  const int bytes = t.Width() * t.BytesPerPixel();
  for (int y = 0; y < t.Height(); ++y)
    for (int k = 0; k < bytes; ++k) hash = (hash ^ t.PictureRow(y)[k]) * 1099511628211ull;
  return hash;
}

// A photograph of noise with a gradient under it, odd sides so that the pyramid's last
// rows and columns average fewer pixels.
void NoisePhoto(MemoryImage& photo, int w, int h, PixelFormat format, uint32_t seed) {
  ASSERT_TRUE(photo.Create(w, h, format, Depth8u, TopDown));
  const int n = photo.BytesPerPixel();
  for (int y = 0; y < h; ++y)
    for (int k = 0; k < w * n; ++k) {
      seed = seed * 1664525u + 1013904223u;
      photo.PictureRow(y)[k] = static_cast<uint8_t>(((seed >> 24) + k / n + y) / 2);
    }
}

struct PinnedCase {
  const char* name;
  int photoWidth, photoHeight;
  PixelFormat format;
  std::vector<Point> corners;
  int w, h;
  uint64_t hash;  // the texture's bytes as first released
};

// The kernels the build can run on: the plain one, and the AVX2 one where the processor has it.
std::vector<texture_sampling::Path> Paths() {
  std::vector<texture_sampling::Path> paths = {texture_sampling::Path::Scalar};
  if (texture_sampling::Avx2Available()) paths.push_back(texture_sampling::Path::Avx2);
  return paths;
}

const std::vector<PinnedCase>& PinnedCases() {
  static const std::vector<PinnedCase> cases = {
      {"reduced_8x", 1201, 901, Bgr, {{100, 80}, {1100, 140}, {1050, 820}, {130, 860}}, 130, 100, 0x5d2fe31d029b1981ull},
      {"tiny", 1201, 901, Bgr, {{300, 200}, {900, 230}, {880, 700}, {320, 690}}, 2, 3, 0x07fc9800bc7b9806ull},
      {"deep_level", 2049, 1537, Gray, {{10, 10}, {2040, 30}, {2000, 1500}, {40, 1520}}, 9, 7, 0xbca2fdafb27befe5ull},
      {"off_the_edges", 801, 603, Bgr, {{-150, -90}, {950, 20}, {900, 700}, {-40, 650}}, 97, 61, 0x6898ec62584f5fd6ull},
      {"four_samples", 640, 479, FourChannel, {{5, 7}, {630, 3}, {600, 470}, {20, 460}}, 151, 117, 0x34e820a5c564dff7ull},
      {"small_wall", 3001, 2001, Bgr, {{1300, 800}, {1900, 850}, {1850, 1250}, {1330, 1200}}, 251, 163, 0x97a84a8c00189105ull},
      {"small_wall_deep", 3001, 2001, Bgr, {{1300, 800}, {1900, 850}, {1850, 1250}, {1330, 1200}}, 11, 9, 0xd2a875a1f36af6e3ull},
      {"mixed", 1501, 1001, Bgr, {{200, 100}, {1400, 300}, {1300, 900}, {250, 800}}, 1300, 257, 0x2dbdff8c7963f856ull},
      // Enlarged near the top, reduced near the bottom.
      {"mixed_rows", 1201, 901, Bgr, {{500, 100}, {700, 100}, {1150, 880}, {50, 880}}, 400, 700, 0x84f62e2511531e50ull},
  };
  return cases;
}

// The textures of these outlines are pinned: a faster build must give the same bytes, on
// every kernel, also from a part of the photograph that holds the region the build reads,
// and with its rows shared out in any order.
TEST(SmoothTexture, PinnedTexturesKeepTheirBytes) {
  for (const PinnedCase& c : PinnedCases()) {
    SCOPED_TRACE(c.name);
    MemoryImage photo;
    NoisePhoto(photo, c.photoWidth, c.photoHeight, c.format, 7);
    MemoryImage texture;
    ASSERT_TRUE(BuildSmoothTexture(photo, c.corners, c.w, c.h, texture));
    EXPECT_EQ(PictureHash(texture), c.hash) << std::hex << "0x" << PictureHash(texture);
    for (const texture_sampling::Path path : Paths()) {
      MemoryImage onPath;
      ASSERT_TRUE(smooth_kernel::BuildSmoothTextureOn(path, photo, c.corners, c.w, c.h, onPath));
      EXPECT_EQ(PictureHash(onPath), c.hash) << static_cast<int>(path);
    }

    const PhotoRegion region =
        SmoothReadRegion(c.corners, c.w, c.h, c.photoWidth, c.photoHeight);
    MemoryImage cut;
    ASSERT_TRUE(cut.Create(region.Width(), region.Height(), c.format, Depth8u, BottomUp));
    for (int y = 0; y < region.Height(); ++y)
      std::memcpy(cut.PictureRow(y), photo.PictureRow(region.top + y) + region.left * cut.BytesPerPixel(),
                  static_cast<size_t>(region.Width()) * cut.BytesPerPixel());
    const PhotoPart part{region.left, region.top, c.photoWidth, c.photoHeight};
    const RowSplitter backwards = [](int rows, const std::function<void(int, int)>& work) {
      for (int i = rows - 1; i >= 0; i -= 3) work(std::max(0, i - 2), i + 1);
    };
    MemoryImage fromPart;
    ASSERT_TRUE(BuildSmoothTexture(cut, c.corners, c.w, c.h, fromPart, &part, &backwards));
    EXPECT_EQ(PictureHash(fromPart), c.hash) << "from " << region.left << "," << region.top << " "
                                             << region.right << "," << region.bottom;
  }
}

// Random outlines over small photographs (inside, across the edges, enlarged and reduced to
// a few pixels, grey, three and four samples), the same sequence every run.
class RandomOutlines {
 public:
  void Next(int round, MemoryImage& photo, std::vector<Point>& corners, int& w, int& h) {
    const PixelFormat formats[] = {Gray, Bgr, FourChannel};
    const int pw = 40 + Below(500), ph = 40 + Below(400);
    NoisePhoto(photo, pw, ph, formats[round % 3], static_cast<uint32_t>(round));
    // A convex outline: a rotated, sheared box, partly off the photograph at times.
    const double cx = Below(pw + 1), cy = Below(ph + 1);
    const double rx = 5 + Below(pw), ry = 5 + Below(ph);
    const double angle = Below(628) / 100.0, skew = (Below(60) - 30) / 100.0;
    corners.clear();
    for (int k = 0; k < 4; ++k) {
      const double a = angle + k * 1.5707963 + (k == 1 ? skew : 0);
      corners.push_back({static_cast<int32_t>(std::lround(cx + rx * std::cos(a) * (1 + 0.2 * (k == 2)))),
                         static_cast<int32_t>(std::lround(cy + ry * std::sin(a)))});
    }
    // Mostly reduced, from 1 x 1 up; every fifth enlarged.
    const int side = round % 5 == 4 ? 600 : round % 2 ? 40 : 160;
    w = 1 + Below(side);
    h = 1 + Below(side);
  }

 private:
  int Below(int below) {
    seed_ = seed_ * 1664525u + 1013904223u;
    return static_cast<int>((seed_ >> 8) % static_cast<uint32_t>(below));
  }
  uint32_t seed_ = 12345;
};

}  // namespace

// Random outlines over small photographs (inside, across the edges, enlarged and reduced to
// a few pixels, grey, three and four samples): the bytes of all of them together are pinned,
// so that every branch of a faster build is held to the first release's arithmetic.
TEST(SmoothTexture, RandomOutlinesKeepTheirBytes) {
  RandomOutlines outlines;
  const std::vector<texture_sampling::Path> paths = Paths();
  std::vector<uint64_t> hashes(paths.size(), 14695981039346656037ull);
  int built = 0;
  for (int round = 0; round < 60; ++round) {
    MemoryImage photo;
    std::vector<Point> corners;
    int w = 0, h = 0;
    outlines.Next(round, photo, corners, w, h);
    for (size_t p = 0; p < paths.size(); ++p) {
      MemoryImage texture;
      const bool ok = smooth_kernel::BuildSmoothTextureOn(paths[p], photo, corners, w, h, texture);
      uint64_t& hash = hashes[p];
      hash = (hash ^ static_cast<uint64_t>(ok)) * 1099511628211ull;
      if (!ok) continue;
      built += p == 0;
      hash = (hash ^ PictureHash(texture)) * 1099511628211ull;
    }
  }
  EXPECT_GT(built, 40);
  for (size_t p = 0; p < paths.size(); ++p)
    EXPECT_EQ(hashes[p], 0x131caa8747958d49ull) << static_cast<int>(paths[p]) << std::hex << " 0x" << hashes[p];
}

// The build in steps of a few rows, over the pinned and the random outlines: the same result
// and the same bytes as in one go, and more steps the smaller they are.
TEST(SmoothTexture, SteppedBuildIsTheOneShotBuild) {
  struct Case {
    MemoryImage photo;
    std::vector<Point> corners;
    int w = 0, h = 0;
  };
  std::vector<Case> cases;
  for (const PinnedCase& c : PinnedCases()) {
    cases.emplace_back();
    NoisePhoto(cases.back().photo, c.photoWidth, c.photoHeight, c.format, 7);
    cases.back().corners = c.corners;
    cases.back().w = c.w;
    cases.back().h = c.h;
  }
  RandomOutlines outlines;
  for (int round = 0; round < 30; ++round) {
    cases.emplace_back();
    Case& c = cases.back();
    outlines.Next(round, c.photo, c.corners, c.w, c.h);
  }
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(k);
    MemoryImage once;
    const bool ok = BuildSmoothTexture(c.photo, c.corners, c.w, c.h, once);
    int previousSteps = 0;
    for (const int rows : {64, 5, 1}) {
      SCOPED_TRACE(rows);
      MemoryImage stepped;
      SmoothTextureJob job(c.photo, c.corners, c.w, c.h, stepped);
      int steps = 0;
      for (; !job.Finished(); ++steps) {
        ASSERT_FALSE(job.Succeeded());
        ASSERT_LT(steps, 100000);
        job.Advance(rows);
      }
      ASSERT_EQ(job.Succeeded(), ok);
      if (ok) {
        EXPECT_EQ(PictureHash(stepped), PictureHash(once));
      }
      EXPECT_GE(steps, previousSteps);
      previousSteps = steps;
    }
  }
}
