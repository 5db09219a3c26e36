/*
 * Turns a requested size or a ratio into a texture size within the limits, and scales it down for
 * low-resolution previews. Both resolvers fix one side and derive the other from the ratio; where
 * that misses the limits, they limit it and work back to the first. Only when this fails too are
 * the sides clamped at the cost of the ratio.
 */
#include "geometry/TextureSize.h"

#include <algorithm>
#include <cstdint>

#include "geometry/Rounding.h"

namespace {

constexpr int kPreviewSide = 256;

// Every size but a requested one within the limits was fitted.
TextureSize ResolveExplicit(int a, int b) {
  if (WithinTextureLimits(a) && WithinTextureLimits(b)) return {a, b};
  const double s = static_cast<double>(a) / b;
  if (WithinTextureLimits(b)) {
    // For 4096 x 1024 the ratio is 4: the width is limited to 2048 and the height becomes 2048 / 4
    // = 512.
    int w = RoundHalfUp(b * s);
    if (WithinTextureLimits(w)) return {w, b, true};
    w = LimitTextureSize(w);
    int h = RoundHalfUp(w / s);
    if (WithinTextureLimits(h)) return {w, h, true};
    h = LimitTextureSize(h);
    // Extreme ratios end here: 5000 x 2 gives width 2048, height 1 raised to 2, then width 5000
    // cut to 2048 again.
    return {LimitTextureSize(RoundHalfUp(h * s)), h, true};
  }
  const int h = LimitTextureSize(RoundHalfUp(a / s));
  int w = RoundHalfUp(h * s);
  if (WithinTextureLimits(w)) return {w, h, true};
  w = LimitTextureSize(w);
  return {w, LimitTextureSize(RoundHalfUp(w / s)), true};
}

// Only the covering size itself, returned by the first test of either branch, is not
// fitted.
TextureSize ResolveFromOutline(int a, int b, const std::vector<Point>& corners) {
  int64_t w0 = 0, h0 = 0;
  if (corners.size() >= 4) {
    w0 = static_cast<int64_t>(corners[1].x) - corners[0].x;
    h0 = static_cast<int64_t>(corners[3].y) - corners[0].y;
  }
  const double da = a, db = b;
  // a*h0 and b*w0 are compared exactly: both factors fit 32 bits, the products 64.
  const bool heightCovers = static_cast<int64_t>(a) * h0 >= static_cast<int64_t>(b) * w0;
  if (heightCovers && h0 >= kMinTextureSize && h0 <= kMaxTextureSize) {
    const int height = static_cast<int>(h0);
    int w = RoundHalfUp(da * height / db);
    if (WithinTextureLimits(w)) return {w, height};
    w = LimitTextureSize(w);
    int h = RoundHalfUp(db * w / da);
    if (WithinTextureLimits(h)) return {w, h, true};
    h = LimitTextureSize(h);
    return {LimitTextureSize(RoundHalfUp(da * h / db)), h, true};
  }
  // Here the width covers, unless the height that should have was outside the limits.
  const bool widthCovers = !heightCovers && w0 >= kMinTextureSize && w0 <= kMaxTextureSize;
  // With fewer than four corners both extents are 0, so the width is raised to 2, and a 1:1 ratio
  // gives 2 x 2, marked as fitted.
  const int w = static_cast<int>(std::clamp<int64_t>(w0, kMinTextureSize, kMaxTextureSize));
  int h = RoundHalfUp(db * w / da);
  if (WithinTextureLimits(h)) return {w, h, !widthCovers};
  h = LimitTextureSize(h);
  int w2 = RoundHalfUp(da * h / db);
  if (WithinTextureLimits(w2)) return {w2, h, true};
  w2 = LimitTextureSize(w2);
  return {w2, LimitTextureSize(RoundHalfUp(db * w2 / da)), true};
}

}  // namespace

TextureSize ResolveTextureSize(int a, int b, SizeMode mode, const std::vector<Point>& orderedCorners) {
  return mode == SizeMode::Explicit ? ResolveExplicit(a, b) : ResolveFromOutline(a, b, orderedCorners);
}

TextureSize PreviewSamplingSize(int w, int h, bool lowResolution) {
  if (!lowResolution) return {w, h};
  if (w > h && w > kPreviewSide) {
    // The 64-bit product cannot overflow. 1000 x 500 becomes 256 x 128; 3000 x 3 would truncate to
    // height 0 without the minimum.
    return {kPreviewSide, std::max(kMinTextureSize, static_cast<int>(int64_t{h} * kPreviewSide / w))};
  }
  if (h > kPreviewSide) {
    return {std::max(kMinTextureSize, static_cast<int>(int64_t{w} * kPreviewSide / h)), kPreviewSide};
  }
  return {w, h};
}
