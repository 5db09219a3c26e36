#pragma once
#include <string>

#include "image/RasterImage.h"

// Each codec function sets `reason` when it returns false (see FailureReason.h).

[[nodiscard]] bool ReadPcx(const std::string& path, RasterImage& image, std::string& reason);
// The layouts WritePcx takes: three bytes a pixel (Rgb or Bgr, 8-bit).
bool PcxWrites(PixelFormat format, ChannelDepth depth);
[[nodiscard]] bool WritePcx(const std::string& path, const RasterImage& image,
                            std::string& reason);
