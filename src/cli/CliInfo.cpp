#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "CliCommands.h"
#include "geometry/RatioEstimate.h"
#include "image/DibImage.h"
#include "imageio/CImageFile.h"
#include "imageio/ExifReader.h"

namespace {

// Exif values that are not finite count as absent.
float FiniteOrZero(float value) { return std::isfinite(value) ? value : 0.0f; }

int RunInfo(const CliCommand& command, const std::vector<std::string>& arguments) {
  CliArguments parsed;
  if (const int status = ParseArguments(command, arguments, {{"--json", 0}}, 1, parsed);
      status >= 0) {
    return status;
  }
  const std::string& path = parsed.positional[0];

  // Loaded as the dialog's open command does: into the display image, keeping the first
  // APP1 block of a JPEG.
  DibImage image;
  CImageFile file;
  if (!file.Load(path, image, FormatAuto, LoadKeepApp1)) {
    return ReportError(path, file.FailureReason(), kExitFailure);
  }
  if (image.Width() < 2 || image.Height() < 2) {
    return ReportError(path, "image width and height should be at least 2 pixels",
                       kExitFailure);
  }
  std::vector<uint8_t> block;
  file.GetApp1Block(block);
  float focalLength = 0;
  float sensorWidth = 0;
  if (!block.empty()) {
    const ExifInfo exif = ParseExif(block.data(), block.size());
    focalLength = FiniteOrZero(exif.focalLength);
    sensorWidth = FiniteOrZero(exif.sensorWidth);
  }
  const double focalPixels =
      FocalLengthPixels(image.Width(), image.Height(), focalLength, sensorWidth);

  CliResult result;
  result.Add("width", image.Width());
  result.Add("height", image.Height());
  result.Add("focal_length_mm", FloatForDisplay(focalLength));
  result.Add("sensor_width_mm", FloatForDisplay(sensorWidth));
  result.Add("focal_length_px", focalPixels);
  result.Print(parsed.Has("--json"), stdout);
  return kExitOk;
}

}  // namespace

const CliCommand kInfoCommand = {
    "info",
    "info PHOTO [--json]",
    "Print a photograph's size and camera values.",
    "Loads PHOTO as the dialog opens it (format from the extension: jpg, jpeg, png, bmp,\n"
    "tif, tiff, pcx, tga; 8-bit gray or colour only) and prints width, height,\n"
    "focal_length_mm and sensor_width_mm (from Exif, 0 when absent) and focal_length_px.\n"
    "\n"
    "  --json   print one JSON object instead of key: value lines\n",
    RunInfo,
};
