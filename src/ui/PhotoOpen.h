#pragma once
// The main dialog's rule for opening a photograph, shared by the dialog's open command and
// `orv info`: the load into the display image (blue-green-red, a JPEG's first APP1 block
// kept), the 2-pixel check, the Exif camera values, the picture turned upright by the Exif
// orientation, and the focal length in pixels.
#include <string>

#include "geometry/FocalLength.h"
#include "image/DibImage.h"
#include "image/PhotoRegion.h"

class DecodeProgress;
struct DecodeThreads;

// Which step of the rule refused the file.
enum class PhotoOpenResult {
  Opened,
  FileFailed,  // the file could not be read, or not held as the photograph
  TooSmall,    // less than 2 pixels wide or high
};

struct OpenedPhoto {
  DibImage image;             // Bgr Depth8u: the part of the photograph that was decoded
  PhotoPart part;             // where the image lies in the photograph (upright, as shown)
  float focalLengthMm = 0;    // Exif; 0 when absent or not a number
  float sensorWidthMm = 0;    // Exif; 0 when absent or not a number
  float focalLength35mm = 0;  // Exif; 0 when absent or not a number
  int orientation = 1;        // Exif, 1..8; 1 when absent
  double focalLengthPx = 0;   // from the photograph's size and the three values above
  FocalLengthSource focalSource = FocalLengthSource::Default;
  std::string note;           // what the load did not keep ("alpha channel dropped"); empty when none
};

// Opens path by the rule; `needed` asks for the pixels of that region only (empty: the
// whole photograph), in the photograph as shown. With autoOrient false the stored pixels
// are kept as they are (the orientation is still reported). On a refusal, reason says why ("unsupported PNG colour type
// (palette)", "image width and height should be at least 2 pixels") and photo is
// unspecified.
// `threads`, where given, are lent to the load (see DecodeThreads.h). With `progress`, the
// reader tells it how far the decode has got (see RowProgress.h); the rows it tells of are
// photo.image's final ones only where the open neither turns nor converts the decoded image
// afterwards: a blue-green-red picture whose orientation is 1 (or not applied).
PhotoOpenResult OpenPhotograph(const std::string& path, const PhotoRegion& needed,
                               OpenedPhoto& photo, std::string& reason, bool autoOrient = true,
                               DecodeThreads* threads = nullptr,
                               DecodeProgress* progress = nullptr);

// The facts OpenPhotograph gives (size as shown, orientation, camera values, focal length)
// from the header and the Exif block, with the same checks on size and layout; of the
// pixels only what the format cannot skip is decoded: a JPEG's first rows, a PNG's first
// row (an interlaced one whole), a TIFF's first strip. Other formats are opened whole. photo.part holds the
// photograph's size as shown; photo.image a corner of it at most.
PhotoOpenResult ReadPhotographFacts(const std::string& path, OpenedPhoto& photo,
                                    std::string& reason, bool autoOrient = true);
