/*
 * Both roundings end in one saturating conversion to int; the texture limits are plain integer
 * comparisons.
 */
#include "geometry/Rounding.h"

#include <climits>
#include <cmath>

namespace {

int SaturateToInt(double r) {
  // NaN would fail both comparisons below and reach the cast, which is undefined for it.
  if (std::isnan(r)) return 0;
  if (r >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (r <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(r);
}

}  // namespace

int RoundHalfUp(double v) {
  const double f = std::floor(v);
  // Halves go up for negatives too: -2.5 has floor -3, difference 0.5, and gives -2.
  return SaturateToInt(v - f >= 0.5 ? std::ceil(v) : f);
}

int RoundHalfUpF(float v) {
  const float f = std::floor(v);
  return SaturateToInt(v - f >= 0.5f ? std::ceil(v) : f);
}

int LimitTextureSize(int v) {
  if (v < kMinTextureSize) return kMinTextureSize;
  if (v > kMaxTextureSize) return kMaxTextureSize;
  return v;
}

bool WithinTextureLimits(int v) { return v >= kMinTextureSize && v <= kMaxTextureSize; }
