/*
 * Builds a texture by estimating a homography from the texture rectangle to the corners, checking
 * its denominator, creating the texture and handing the rows to a sampler. The preview and final
 * builds share that path and differ in the sampler and in how the sides are limited. The two range
 * functions sample nothing: one repeats the final build's mapping to find how far down each row
 * reads, the other needs only the corners.
 */
#include "geometry/TextureBuild.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>

#include "geometry/Homography.h"
#include "geometry/Rounding.h"
#include "geometry/TextureSampling.h"

namespace {

// The homography from the w x h texture rectangle onto the first four ordered corners.
bool TextureHomography(const std::vector<Point>& corners, int w, int h, Homography& result) {
  if (corners.size() < 4) return false;
  const Point rectangle[4] = {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}};
  return EstimateHomography(rectangle, corners.data(), 4, result);
}

// Z is linear over the texture, so it keeps one sign and never reaches 0 inside exactly
// when the four corners agree on a strict sign.
bool DenominatorKeepsSign(const Homography& m, int w, int h) {
  const int js[4] = {0, w - 1, w - 1, 0};
  const int is[4] = {0, 0, h - 1, h - 1};
  int positive = 0, negative = 0;
  for (int k = 0; k < 4; ++k) {
    const double z = m.Multiply(js[k], is[k], 1)[2];
    positive += z > 0;
    negative += z < 0;
  }
  // A corner where Z is 0 or NaN adds to neither count, so it fails the test as well.
  return positive == 4 || negative == 4;
}

template <typename Sampler>
bool Build(const RasterImage& photo, const std::vector<Point>& corners, int w, int h,
           RasterImage& texture, const PhotoPart* part, Sampler sample) {
  // Creating the texture would destroy a photograph that is the same object, and a side of 1 would
  // collapse the rectangle's corners onto each other.
  if (!photo.IsValid() || &photo == &texture || w < 2 || h < 2) return false;
  Homography m;
  if (!TextureHomography(corners, w, h, m)) return false;
  if (!DenominatorKeepsSign(m, w, h)) return false;
  if (!texture.Create(w, h, photo.Format(), photo.Depth(), TopDown)) return false;
  return sample(texture_sampling::DefaultPath(), photo, part, m, texture);
}

// The bilinear sampler with the rows shared out.
struct SplitBilinear {
  const RowSplitter* split;
  bool operator()(texture_sampling::Path path, const RasterImage& photo, const PhotoPart* part,
                  const Homography& m, RasterImage& texture) const {
    return texture_sampling::SampleBilinearPart(path, photo, part, m, texture, split);
  }
};

}  // namespace

bool BuildPreviewTexture(const RasterImage& photo, const std::vector<Point>& orderedCorners, int w,
                         int h, RasterImage& texture, const PhotoPart* part,
                         const RowSplitter* split) {
  return Build(photo, orderedCorners, w, h, texture, part,
               [split](texture_sampling::Path path, const RasterImage& p, const PhotoPart* held,
                       const Homography& m, RasterImage& t) {
                 return texture_sampling::SampleNearestPart(path, p, held, m, t, split);
               });
}

bool BuildFinalTexture(const RasterImage& photo, const std::vector<Point>& orderedCorners, int w,
                       int h, RasterImage& texture, const PhotoPart* part,
                       const RowSplitter* split) {
  return Build(photo, orderedCorners, LimitTextureSize(w), LimitTextureSize(h), texture, part,
               SplitBilinear{split});
}

bool FinalBuildRowReach(const std::vector<Point>& orderedCorners, int w, int h,
                        std::vector<int64_t>& below) {
  // These must be the limits BuildFinalTexture applies: the homography depends on w and h, so
  // other sides would describe different rows.
  w = LimitTextureSize(w);
  h = LimitTextureSize(h);
  Homography m;
  if (w < 2 || h < 2 || !TextureHomography(orderedCorners, w, h, m) ||
      !DenominatorKeepsSign(m, w, h))
    return false;
  below.assign(static_cast<size_t>(h), 0);
  for (int i = 0; i < h; ++i) {
    // Starting at -1 keeps a row that maps wholly above the photograph at a small count: -1 + 3 =
    // 2.
    double lowest = -1;
    for (const int j : {0, w - 1}) {
      const std::array<double, 3> p = m.Multiply(j, i, 1);
      const double y = p[1] / p[2];
      if (!std::isfinite(y)) return false;
      lowest = std::max(lowest, y);
    }
    // Far below any photograph the figure needs no precision.
    below[static_cast<size_t>(i)] = static_cast<int64_t>(std::floor(std::min(lowest, 1e15))) + 3;
  }
  return true;
}

PhotoRegion OutlineReadRegion(const Point* corners, int count) {
  if (count <= 0) return {};
  int64_t left = corners[0].x, right = corners[0].x, top = corners[0].y, bottom = corners[0].y;
  for (int k = 1; k < count; ++k) {
    left = std::min<int64_t>(left, corners[k].x);
    right = std::max<int64_t>(right, corners[k].x);
    top = std::min<int64_t>(top, corners[k].y);
    bottom = std::max<int64_t>(bottom, corners[k].y);
  }
  constexpr int64_t kMargin = 2;
  // The margins are added in 64 bits and clamped here, so corners near the ends of int32_t cannot
  // wrap.
  auto limit = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  // Right and bottom are one past the last pixel: corners spanning x 10 to 20 give 8 and 23.
  return {limit(left - kMargin), limit(top - kMargin), limit(right + 1 + kMargin),
          limit(bottom + 1 + kMargin)};
}
