/*
 * Prints a photograph's size, orientation and camera values without building anything. It calls
 * the photograph reader directly, with no dialog in between, and works from the OpenedPhoto the
 * reader fills in. A focal length given as an option replaces the photograph's own before the
 * fields are printed.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "CliCommands.h"
#include "CliTextureRun.h"
#include "imageio/ExifReader.h"
#include "ui/PhotoOpen.h"

namespace {

int RunInfo(const CliCommand& command, const std::vector<std::string>& arguments) {
  CliArguments parsed;
  if (const int status = ParseArguments(command, arguments,
                                        WithPhotoOptions({{"--decode", 0}, {"--json", 0}}), 1,
                                        parsed);
      status >= 0) {
    return status;
  }
  PhotoOptions photoOptions;
  if (const int status = ParsePhotoOptions(command, parsed, photoOptions); status >= 0)
    return status;
  const std::string& path = parsed.positional[0];

  // By the dialog's own rule: from the header, or with --decode opened as the dialog opens
  // it, every pixel decoded.
  OpenedPhoto photo;
  std::string reason;
  // Declared before the read because it gathers messages only while it exists; it is not an
  // argument of either reader.
  ExifDiagnostics diagnostics;
  // Both ways fill the same OpenedPhoto and reason, so the code below need not know which one ran.
  // The empty region names no part, which leaves the whole photograph to be decoded.
  const PhotoOpenResult opened =
      parsed.Has("--decode")
          ? OpenPhotograph(path, PhotoRegion{}, photo, reason, photoOptions.autoOrient)
          : ReadPhotographFacts(path, photo, reason, photoOptions.autoOrient);
  // Told before the result is checked, so the diagnostics are also seen for a photograph that
  // fails to open.
  if (photoOptions.verbose) {
    for (const std::string& message : diagnostics.messages) ReportNote(path, message);
  }
  if (opened != PhotoOpenResult::Opened) return ReportError(path, reason, kExitFailure);
  if (!photo.note.empty()) ReportNote(path, photo.note);
  // The size of the whole photograph, not of the part whose pixels are held, which may be smaller
  // when only the facts were read.
  const int width = photo.part.photoWidth;
  const int height = photo.part.photoHeight;
  // Value and source change together, so the printed pair agrees. The millimetre fields below
  // still show what the photograph itself says.
  if (const double given = GivenFocalPixels(photoOptions, width, height); given > 0) {
    photo.focalLengthPx = given;
    photo.focalSource = FocalLengthSource::Given;
  }

  CliResult result;
  result.Add("width", width);
  result.Add("height", height);
  result.Add("orientation", photo.orientation);
  result.Add("focal_length_mm", FloatForDisplay(photo.focalLengthMm));
  result.Add("sensor_width_mm", FloatForDisplay(photo.sensorWidthMm));
  result.Add("focal_length_35mm", FloatForDisplay(photo.focalLength35mm));
  // A given focal length is printed with the full precision of a double. One from the photograph
  // rests on float values and is added as a float, so digits it never had are not shown.
  if (photo.focalSource == FocalLengthSource::Given) {
    result.Add("focal_length_px", photo.focalLengthPx);
  } else {
    result.AddFloat("focal_length_px", photo.focalLengthPx);
  }
  result.Add("focal_length_source", FocalLengthSourceName(photo.focalSource));
  // Needs the photograph's size, because without --principal-point it is the centre.
  const PointD principal = PrincipalPoint(photoOptions, width, height);
  result.Add("principal_point", nlohmann::ordered_json::array({principal.x, principal.y}));
  result.Print(parsed.Has("--json"), stdout);
  return kExitOk;
}

}  // namespace
// The constant through which RunInfo is reached, since the function itself is local to this unit.
const CliCommand kInfoCommand = {
    "info",
    "info PHOTO [--decode] [--no-auto-orient] [FOCAL OPTIONS] [--json]",
    "Print a photograph's size and camera values.",
    "Reads PHOTO's header and Exif block as the dialog opens it (format from the\n"
    "extension: jpg, jpeg, png, bmp, tif, tiff, pcx, tga, heic, heif, hif, avif, webp;\n"
    "8-bit gray or colour only; JPEG, PNG and TIFF pixels are not decoded), turned\n"
    "upright by its Exif orientation (a HEIF photograph by its own rotation and mirror),\n"
    "and prints width and height (as a viewer shows it), orientation (1..8,\n"
    "1 when absent), focal_length_mm, sensor_width_mm and focal_length_35mm (from Exif, 0\n"
    "when absent), focal_length_px and focal_length_source (sensor, 35mm, focal_only,\n"
    "default or given) and principal_point.\n"
    "\n"
    "  --decode              also decode every pixel, as the dialog's open does, so that a\n"
    "                        file that does not decode fails\n"
    "  --no-auto-orient      keep the stored pixels: width and height as stored\n"
    "  --focal-length MM     with --sensor-width MM: the lens and the sensor's longer side\n"
    "  --focal-35mm MM       or the 35 mm-equivalent focal length\n"
    "  --focal-px N          or the focal length in pixels\n"
    "  --principal-point X,Y where the optical axis meets the photograph, in its\n"
    "                        pixels (default: the centre; give it for a crop)\n"
    "  --verbose             the Exif reader's diagnostics as notes\n"
    "  --json                print one JSON object instead of key: value lines\n",
    RunInfo,
};
