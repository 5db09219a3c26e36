/*
 * Converts one image file to another format by loading it into memory and saving it under the
 * output's extension. All checks on the arguments come before the load, so a usage error costs no
 * decoding and touches no file. Bad arguments end with the usage status, a failed load or save
 * with the failure status.
 */
#include <string>
#include <vector>

#include "CliCommands.h"
#include "image/MemoryImage.h"
#include "imageio/CImageFile.h"
#include "imageio/ImageFormats.h"

namespace {

constexpr int kDefaultQuality = 95;

int RunConvert(const CliCommand& command, const std::vector<std::string>& arguments) {
  CliArguments parsed;
  // Zero or more is a final exit status, including the success after --help; only -1 goes on.
  if (const int status = ParseArguments(command, arguments, {{"--quality", 1}}, 2, parsed);
      status >= 0) {
    return status;
  }
  const std::string& input = parsed.positional[0];
  const std::string& output = parsed.positional[1];
  int quality = kDefaultQuality;
  if (const std::vector<std::string>* values = parsed.Values("--quality")) {
    if (!ParseInteger(values->front(), quality) || quality < 0 || quality > 100) {
      return ReportError(input,
                         "malformed quality '" + values->front() + "' (use 0 to 100)",
                         kExitUsage);
    }
  }
  // Saving would overwrite the source, even when reached through a link or another spelling of the
  // path.
  if (SameExistingFile(output, input))
    return ReportError(output, "the output is the input itself", kExitUsage);
  CImageFile file;
  const ImageFormat outputFormat = file.FormatFromExtension(output);
  // A format that is only read counts as unknown here.
  const ImageFormatRow* outputRow = FindImageFormat(outputFormat);
  if (outputRow == nullptr || outputRow->write == nullptr) {
    return ReportError(output,
                       "unknown output format (use " + ExtensionList(WritableFormatRows()) + ")",
                       kExitUsage);
  }
  // A plain memory image holds every layout the readers produce.
  MemoryImage image;
  if (!file.Load(input, image, FormatAuto, 0)) {
    return ReportError(input, file.FailureReason(), kExitFailure);
  }
  // A note accompanies a successful load and does not change the exit status.
  if (!file.LoadNote().empty()) ReportNote(input, file.LoadNote());
  if (!file.Save(output, image, outputFormat, quality, 0)) {
    return ReportError(output, file.FailureReason(), kExitFailure);
  }
  return kExitOk;
}

}  // namespace

// The extern declaration in CliCommands.h gives this const external linkage; without it the row
// would be private to this file.
const CliCommand kConvertCommand = {
    "convert",
    "convert IN OUT [--quality N]",
    "Convert an image file to another format.",
    "Loads IN (format from its extension) with every layout its reader produces and saves\n"
    "it to OUT in the format of OUT's extension (bmp, jpg, jpeg, png, tif, tiff, pcx, tga).\n"
    "A writer that cannot take the image's layout fails and leaves no OUT.\n"
    "\n"
    "  --quality N   JPEG quality, 0 to 100 (default 95)\n",
    RunConvert,
};
