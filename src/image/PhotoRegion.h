#pragma once
#include <algorithm>
#include <cstdint>

// A rectangle of a photograph in picture coordinates: columns left .. right - 1 and rows
// top .. bottom - 1, the top row first.
struct PhotoRegion {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  bool IsEmpty() const { return right <= left || bottom <= top; }
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool operator==(const PhotoRegion&) const = default;
};

// Where an image that holds only part of a photograph lies in it: the image's picture
// pixel (x, y) is the photograph's pixel (left + x, top + y).
struct PhotoPart {
  int32_t left = 0;
  int32_t top = 0;
  int32_t photoWidth = 0;  // the whole photograph
  int32_t photoHeight = 0;
};

// The rows and columns a reader decodes for `region` of a width x height picture: the region
// clamped to it, or all of it for an empty region or one that misses it.
inline PhotoRegion RegionToDecode(const PhotoRegion& region, int32_t width, int32_t height) {
  const PhotoRegion whole{0, 0, width, height};
  if (region.IsEmpty()) return whole;
  const PhotoRegion box{std::clamp(region.left, 0, width), std::clamp(region.top, 0, height),
                        std::clamp(region.right, 0, width), std::clamp(region.bottom, 0, height)};
  return box.IsEmpty() ? whole : box;
}
