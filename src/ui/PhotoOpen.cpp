#include "ui/PhotoOpen.h"

#include <cmath>
#include <utility>
#include <vector>

#include "geometry/RatioEstimate.h"
#include "imageio/CImageFile.h"
#include "imageio/ExifReader.h"

namespace {

// A value that is not a number counts as absent.
float FiniteOrZero(float value) { return std::isfinite(value) ? value : 0.0f; }

}  // namespace

PhotoOpenResult OpenPhotograph(const std::string& path, const PhotoRegion& needed,
                               OpenedPhoto& photo, std::string& reason) {
  CImageFile file;
  file.SetDecodeRegion(needed);
  // A JPEG arrives blue-green-red, as the photograph is kept.
  if (!file.Load(path, photo.image, FormatAuto, LoadKeepApp1 | LoadPreferBgr)) {
    reason = file.FailureReason();
    return PhotoOpenResult::FileFailed;
  }
  photo.part = file.LoadedPart();
  if (photo.part.photoWidth < 2 || photo.part.photoHeight < 2) {
    reason = "image width and height should be at least 2 pixels";
    return PhotoOpenResult::TooSmall;
  }
  // A photograph that cannot be held in memory, or in the blue-green-red layout every
  // build reads, counts as a file that could not be opened.
  if (!photo.image.IsValid() || !photo.image.ConvertFormat(Bgr)) {
    reason = "not enough memory to hold the photograph";
    return PhotoOpenResult::FileFailed;
  }
  std::vector<uint8_t> block;
  file.GetApp1Block(block);
  photo.focalLengthMm = 0;
  photo.sensorWidthMm = 0;
  if (!block.empty()) {
    const ExifInfo exif = ParseExif(block.data(), block.size());
    photo.focalLengthMm = FiniteOrZero(exif.focalLength);
    photo.sensorWidthMm = FiniteOrZero(exif.sensorWidth);
  }
  photo.focalLengthPx = FocalLengthPixels(photo.part.photoWidth, photo.part.photoHeight,
                                          photo.focalLengthMm, photo.sensorWidthMm);
  reason.clear();
  return PhotoOpenResult::Opened;
}
