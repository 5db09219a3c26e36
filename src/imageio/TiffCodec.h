#pragma once
#include <string>

#include "image/RasterImage.h"

// Each codec function sets `reason` when it returns false (see FailureReason.h).

// 3- and 4-sample 8-bit TIFFs, into Rgb or FourChannel Depth8u BottomUp.
[[nodiscard]] bool ReadTiff(const std::string& path, RasterImage& image, std::string& reason);
// The layouts WriteTiff takes: Rgb or FourChannel, 8-bit.
bool TiffWrites(PixelFormat format, ChannelDepth depth);
[[nodiscard]] bool WriteTiff(const std::string& path, const RasterImage& image,
                             std::string& reason);
