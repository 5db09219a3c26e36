#pragma once
#include <string>

#include "image/RasterImage.h"

class CImageFile;

// Any JPEG the library delivers as RGB, into Rgb Depth8u BottomUp; optionally keeps the
// first APP1 payload and estimates the quality into `file`.
[[nodiscard]] bool ReadJpeg(const std::string& path, RasterImage& image, CImageFile& file,
                            bool keepApp1, bool estimateQuality);
// Rgb Depth8u only; quality clamped to 0..100; optionally writes file's APP1 block.
[[nodiscard]] bool WriteJpeg(const std::string& path, const RasterImage& image, int quality,
                             const CImageFile& file, bool writeApp1);
