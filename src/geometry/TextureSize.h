#pragma once
#include <vector>

#include "geometry/Quadrangle.h"

enum class SizeMode {
  Explicit,     // a x b is the requested size
  FromOutline,  // only the ratio a / b counts; the size covers the outline's extents
};

struct TextureSize {
  int width = 0, height = 0;
  // Whether the limits changed the size: the requested one, or the one of the ratio that
  // covers the outline, has a side outside 2..2048.
  bool fitted = false;
  friend bool operator==(const TextureSize&, const TextureSize&) = default;
};

// The texture size a build makes of its arguments; always within 2..2048 on both sides.
// From the outline, the extents are x1 - x0 and y3 - y0 of the ordered corners (0 when
// there are fewer than four), and the size covering them at the ratio keeps the height
// when a * y-extent >= b * x-extent, else the width. A ratio of zero or unbounded (a or b
// zero) still resolves within the limits.
TextureSize ResolveTextureSize(int a, int b, SizeMode mode, const std::vector<Point>& orderedCorners);

// The size a preview samples at: unchanged without low resolution, else at most 256 on
// the longer side, the other side scaled by truncating integer division but kept at 2 or
// more so that the texture rectangle stays a rectangle.
TextureSize PreviewSamplingSize(int w, int h, bool lowResolution);
