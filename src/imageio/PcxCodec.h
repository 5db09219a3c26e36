#pragma once
#include <string>

#include "image/RasterImage.h"

// Each codec function sets `reason` when it returns false (see FailureReason.h).

[[nodiscard]] bool ReadPcx(const std::string& path, RasterImage& image, std::string& reason);
[[nodiscard]] bool WritePcx(const std::string& path, const RasterImage& image,
                            std::string& reason);
