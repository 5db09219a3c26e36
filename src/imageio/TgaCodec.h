#pragma once
#include <string>

#include "image/RasterImage.h"

[[nodiscard]] bool ReadTga(const std::string& path, RasterImage& image);
[[nodiscard]] bool WriteTga(const std::string& path, const RasterImage& image);
