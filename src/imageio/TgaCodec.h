#pragma once
#include <string>

#include "image/RasterImage.h"

// Each codec function sets `reason` when it returns false (see FailureReason.h).

[[nodiscard]] bool ReadTga(const std::string& path, RasterImage& image, std::string& reason);
// The layouts WriteTga takes: one to four bytes a pixel.
bool TgaWrites(PixelFormat format, ChannelDepth depth);
[[nodiscard]] bool WriteTga(const std::string& path, const RasterImage& image,
                            std::string& reason);
