#include <cstdio>
#include <string>
#include <vector>

#include "CliCommands.h"
#include "ui/PhotoOpen.h"

namespace {

int RunInfo(const CliCommand& command, const std::vector<std::string>& arguments) {
  CliArguments parsed;
  if (const int status = ParseArguments(command, arguments, {{"--json", 0}}, 1, parsed);
      status >= 0) {
    return status;
  }
  const std::string& path = parsed.positional[0];

  // Opened by the dialog's own rule.
  OpenedPhoto photo;
  std::string reason;
  if (OpenPhotograph(path, PhotoRegion{}, photo, reason) != PhotoOpenResult::Opened) {
    return ReportError(path, reason, kExitFailure);
  }

  CliResult result;
  result.Add("width", photo.part.photoWidth);
  result.Add("height", photo.part.photoHeight);
  result.Add("focal_length_mm", FloatForDisplay(photo.focalLengthMm));
  result.Add("sensor_width_mm", FloatForDisplay(photo.sensorWidthMm));
  result.Add("focal_length_px", photo.focalLengthPx);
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
