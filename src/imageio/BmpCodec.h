#pragma once
#include <string>

#include "image/RasterImage.h"

class ImageCodec;

// Each codec function sets `reason` when it returns false (see FailureReason.h).

// Uncompressed 1-, 4-, 8- and 24-bit bitmaps with the 40-byte header, into Rgb Depth8u BottomUp.
[[nodiscard]] bool ReadBmp(const std::string& path, RasterImage& image, const ImageCodec& codec,
                           std::string& reason);
// The layouts WriteBmp takes: Rgb or Bgr, 8-bit.
bool BmpWrites(PixelFormat format, ChannelDepth depth);
// 24-bit bitmap from an Rgb or Bgr 8-bit image; refused before opening for other layouts.
[[nodiscard]] bool WriteBmp(const std::string& path, const RasterImage& image,
                            std::string& reason);
