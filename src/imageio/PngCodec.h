#pragma once
#include <string>

#include "image/RasterImage.h"

class ImageCodec;

// Each codec function sets `reason` when it returns false (see FailureReason.h).

// Gray, RGB and RGBA PNGs of 8 or 16 bits, into Gray, Rgb or FourChannel BottomUp.
[[nodiscard]] bool ReadPng(const std::string& path, RasterImage& image, const ImageCodec& codec,
                           std::string& reason);
// The layouts WritePng takes: Gray, Rgb or FourChannel, 8- or 16-bit.
bool PngWrites(PixelFormat format, ChannelDepth depth);
[[nodiscard]] bool WritePng(const std::string& path, const RasterImage& image,
                            std::string& reason);
