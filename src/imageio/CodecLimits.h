#pragma once
#include <cstdint>

#include "imageio/ImageLimits.h"

// True when width x height is positive, fits an int per side and stays within
// kMaxImagePixels; checked on the header's claim before anything is allocated.
inline bool WithinPixelCap(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) {
    return false;
  }
  return width <= kMaxImagePixels / height;
}
