#pragma once
#include <string>

#include "image/RasterImage.h"

class CImageFile;

// Each codec function sets `reason` when it returns false (see FailureReason.h).

// A lossy or lossless WebP, or the first frame of an animated one, into Rgb (or Bgr with
// `bgr`) Depth8u BottomUp; an alpha channel is dropped (the reason then notes it on
// success). With `keepExif`, the EXIF chunk is kept in the file object as a JPEG APP1
// payload, whose orientation the caller applies as for a JPEG.
[[nodiscard]] bool ReadWebp(const std::string& path, RasterImage& image, CImageFile& file,
                            bool keepExif, bool bgr, std::string& reason);
