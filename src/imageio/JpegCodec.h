#pragma once
#include <string>

#include "image/PhotoRegion.h"
#include "image/RasterImage.h"
#include "imageio/TaskSplitter.h"

class CImageFile;
struct DecodeThreads;
class DecodeProgress;

// Each codec function sets `reason` when it returns false (see FailureReason.h).

// What a JPEG load is asked for.
struct JpegReadRequest {
  bool keepApp1 = false;         // keep the first APP1 payload in the file object
  bool estimateQuality = false;  // estimate the quality into the file object
  bool bgr = false;              // deliver Bgr instead of Rgb
  // Decode only the rows and columns that hold this region (clamped to the photograph);
  // empty: the whole photograph.
  PhotoRegion region;
  // Deliver the picture turned upright by the Exif orientation of the first APP1 block
  // (which keepApp1 must keep), the region being one of the upright photograph and `part`
  // telling where the image lies in it; the file object records the orientation applied.
  bool upright = false;
  // Threads lent to the load: a baseline file coded in restart intervals is decoded in
  // bands on them, and the reason it was not, if so, is left there.
  DecodeThreads* threads = nullptr;
  // Told how far the decode has got where the rows are decoded as stored (no turn).
  DecodeProgress* progress = nullptr;
};

// Any JPEG the library delivers as three colour channels, into Rgb (or Bgr) Depth8u
// BottomUp; `part` tells where the image lies in the photograph.
[[nodiscard]] bool ReadJpeg(const std::string& path, RasterImage& image, CImageFile& file,
                            const JpegReadRequest& request, PhotoPart& part,
                            std::string& reason);
// The layouts WriteJpeg takes: Rgb or Bgr, 8-bit.
bool JpegWrites(PixelFormat format, ChannelDepth depth);
// Rgb or Bgr Depth8u only; quality clamped to 0..100; optionally writes file's APP1 block.
// With a splitter, the picture is encoded in bands through it (JpegBandWriter.h): the same file.
[[nodiscard]] bool WriteJpeg(const std::string& path, const RasterImage& image, int quality,
                             const CImageFile& file, bool writeApp1, std::string& reason,
                             const TaskSplitter* split = nullptr);
