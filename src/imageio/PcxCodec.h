#pragma once
#include <string>

#include "image/RasterImage.h"

[[nodiscard]] bool ReadPcx(const std::string& path, RasterImage& image);
[[nodiscard]] bool WritePcx(const std::string& path, const RasterImage& image);
