#pragma once
#include <cstdint>
#include <string>

#include "imageio/FailureReason.h"
#include "imageio/ImageLimits.h"

// True when width x height is positive, fits an int per side and stays within
// kMaxImagePixels; checked on the header's claim before anything is allocated.
inline bool WithinPixelCap(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) {
    return false;
  }
  return width <= kMaxImagePixels / height;
}

// The same check, with the reason on false: "image is 70000 x 70000 pixels, over the
// 268-megapixel limit".
inline bool WithinPixelCap(int64_t width, int64_t height, std::string& reason) {
  if (WithinPixelCap(width, height)) return true;
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (width <= 0 || height <= 0) return Fail(reason, "image has no pixels (" + size + ")");
  return Fail(reason, "image is " + size + " pixels, over the " +
                          std::to_string(kMaxImagePixels / 1000000) + "-megapixel limit");
}

// Entropy-coded formats (HEVC, AV1, WebP) can spend far less than a bit on a flat block, so
// their headers are held to a ratio instead: a photograph spends well over a byte on every
// hundred pixels, and one byte for every 512 pixels past the first megapixel is far below
// anything a camera writes. Files claiming more were cut short or made to exhaust memory.
constexpr int64_t kPixelsPerFileByte = 512;
constexpr int64_t kPixelsWithoutBacking = int64_t{1} << 20;

// The most pixels a file of fileBytes is believed to hold by that ratio.
inline int64_t BackedPixels(int64_t fileBytes) {
  return kPixelsWithoutBacking + fileBytes * kPixelsPerFileByte;
}

// True when a file of fileBytes can hold width x height pixels by that ratio; the sizes are
// those WithinPixelCap accepted.
inline bool FileCanBackPixels(int64_t width, int64_t height, int64_t fileBytes) {
  const int64_t pixels = width * height;
  return pixels <= kPixelsWithoutBacking ||
         (pixels - kPixelsWithoutBacking) / kPixelsPerFileByte < fileBytes;
}
