#pragma once
#include <string>

#include "image/RasterImage.h"

class ImageCodec;

// Gray, RGB and RGBA PNGs of 8 or 16 bits, into Gray, Rgb or FourChannel BottomUp.
[[nodiscard]] bool ReadPng(const std::string& path, RasterImage& image, const ImageCodec& codec);
[[nodiscard]] bool WritePng(const std::string& path, const RasterImage& image);
