#pragma once
#include <string>

#include "image/RasterImage.h"

class CImageFile;

// Each codec function sets `reason` when it returns false (see FailureReason.h).

// What a HEIF load is asked for.
struct HeifReadRequest {
  bool keepExif = false;  // keep the Exif block, as a JPEG APP1 payload, in the file object
  bool bgr = false;       // deliver Bgr instead of Rgb
  // Apply the container's rotation, mirror and crop (the picture as it is meant to be
  // shown); the file object then records the Exif orientation as applied. Otherwise the
  // picture is delivered as coded.
  bool upright = false;
};

// The primary image of a HEIC or AVIF file, into Rgb (or Bgr) Depth8u BottomUp: deeper
// samples reduced to 8 bits, an alpha plane dropped (the reason then notes it on success),
// thumbnails, depth maps and other auxiliary images ignored.
[[nodiscard]] bool ReadHeif(const std::string& path, RasterImage& image, CImageFile& file,
                            const HeifReadRequest& request, std::string& reason);
