#pragma once
#include <string>

#include "image/PhotoRegion.h"
#include "image/RasterImage.h"

class DecodeProgress;

// Each codec function sets `reason` when it returns false (see FailureReason.h).

// 3- and 4-sample 8-bit TIFFs, into Rgb or FourChannel Depth8u BottomUp.
[[nodiscard]] bool ReadTiff(const std::string& path, RasterImage& image, std::string& reason);

// What a TIFF load is asked for beyond the whole picture as stored.
struct TiffReadRequest {
  bool bgr = false;  // deliver 3-sample pictures as Bgr, swapped as each row is copied
  // Keep only these rows and columns (clamped to the picture; empty or missing it: all).
  // Strips wholly above or below them are not decoded.
  PhotoRegion region;
  // Told how far the decode has got.
  DecodeProgress* progress = nullptr;
};
// The same with a request; `part` tells where the image lies in the picture.
[[nodiscard]] bool ReadTiff(const std::string& path, RasterImage& image,
                            const TiffReadRequest& request, PhotoPart& part, std::string& reason);
// The layouts WriteTiff takes: Rgb or FourChannel, 8-bit.
bool TiffWrites(PixelFormat format, ChannelDepth depth);
[[nodiscard]] bool WriteTiff(const std::string& path, const RasterImage& image,
                             std::string& reason);
