#include "ui/PhotoOpen.h"

#include <cmath>
#include <utility>
#include <vector>

#include "image/Orientation.h"
#include "imageio/CImageFile.h"
#include "imageio/ExifReader.h"

namespace {

// A value that is not a number counts as absent.
float FiniteOrZero(float value) { return std::isfinite(value) ? value : 0.0f; }

// Turns the decoded image by `turn`: in place where the size stays, else in one pass into
// a new image. False when that cannot be allocated.
bool TurnUpright(OpenedPhoto& photo, int turn) {
  const int width = photo.image.Width();
  const int height = photo.image.Height();
  if (orientation::SwapsSides(turn)) {
    DibImage upright;
    if (!orientation::OrientInto(photo.image, turn, upright)) return false;
    photo.image = std::move(upright);
  } else {
    orientation::OrientInPlace(photo.image, turn);
  }
  photo.part = orientation::UprightPart(turn, photo.part, width, height);
  return true;
}

}  // namespace

PhotoOpenResult OpenPhotograph(const std::string& path, const PhotoRegion& needed,
                               OpenedPhoto& photo, std::string& reason, bool autoOrient,
                               DecodeThreads* threads, DecodeProgress* progress) {
  CImageFile file;
  file.SetDecodeProgress(progress);
  // The region is one of the photograph as shown: upright when the orientation applies.
  file.SetDecodeRegion(needed, autoOrient);
  file.SetDecodeThreads(threads);
  // A JPEG arrives blue-green-red, as the photograph is kept.
  if (!file.Load(path, photo.image, FormatAuto, LoadKeepApp1 | LoadPreferBgr | LoadFlattenPng)) {
    reason = file.FailureReason();
    return PhotoOpenResult::FileFailed;
  }
  photo.part = file.LoadedPart();
  photo.note = file.LoadNote();
  std::vector<uint8_t> block;
  file.GetApp1Block(block);
  photo.focalLengthMm = 0;
  photo.sensorWidthMm = 0;
  photo.focalLength35mm = 0;
  photo.orientation = 1;
  if (!block.empty()) {
    const ExifInfo exif = ParseExif(block.data(), block.size());
    photo.focalLengthMm = FiniteOrZero(exif.focalLength);
    photo.sensorWidthMm = FiniteOrZero(exif.sensorWidth);
    photo.focalLength35mm = FiniteOrZero(exif.focalLength35mm);
    if (exif.orientation != 0) photo.orientation = exif.orientation;
  }
  if (photo.part.photoWidth < 2 || photo.part.photoHeight < 2) {
    reason = "image width and height should be at least 2 pixels";
    return PhotoOpenResult::TooSmall;
  }
  // A JPEG's reader turns it while decoding, a HEIF one has its container's turn applied;
  // a picture still as stored is turned here.
  const bool turned = !autoOrient || file.LoadedOrientation() == photo.orientation;
  // A photograph that cannot be held in memory, or in the blue-green-red layout every
  // build reads, counts as a file that could not be opened.
  if (!photo.image.IsValid() || !TurnUpright(photo, turned ? 1 : photo.orientation) ||
      !photo.image.ConvertFormat(Bgr)) {
    reason = "not enough memory to hold the photograph";
    return PhotoOpenResult::FileFailed;
  }
  // The rule reads the longer side and the diagonal, which turning keeps.
  const FocalLengthEstimate focal =
      EstimateFocalLength(photo.part.photoWidth, photo.part.photoHeight,
                          {photo.focalLengthMm, photo.sensorWidthMm, photo.focalLength35mm});
  photo.focalLengthPx = focal.pixels;
  photo.focalSource = focal.source;
  reason.clear();
  return PhotoOpenResult::Opened;
}

PhotoOpenResult ReadPhotographFacts(const std::string& path, OpenedPhoto& photo,
                                    std::string& reason, bool autoOrient) {
  CImageFile file;
  const ImageFormat format = file.FormatFromExtension(path);
  if (format != FormatJpeg && format != FormatPng && format != FormatTiff)
    return OpenPhotograph(path, PhotoRegion{}, photo, reason, autoOrient);
  // The stored top-left pixel: the readers stop after the rows that hold it.
  const PhotoOpenResult opened =
      OpenPhotograph(path, PhotoRegion{0, 0, 1, 1}, photo, reason, /*autoOrient=*/false);
  if (opened != PhotoOpenResult::Opened) return opened;
  // The open would have turned the photograph by its orientation.
  if (autoOrient && orientation::SwapsSides(photo.orientation))
    std::swap(photo.part.photoWidth, photo.part.photoHeight);
  photo.part.left = 0;
  photo.part.top = 0;
  return opened;
}
