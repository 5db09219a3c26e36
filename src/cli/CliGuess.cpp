/*
 * Estimates a wall's width over height from four corners and prints it with the focal length
 * behind it. The options are parsed first, then the whole photograph is opened and the outline
 * placed in a CliDialog, whose dialog does the estimating. After that the code only reads values
 * back from the dialog into a CliResult. No texture file is written.
 */
#include <string>
#include <vector>

#include "CliCommands.h"
#include "CliTextureRun.h"

namespace {

int RunGuess(const CliCommand& command, const std::vector<std::string>& arguments) {
  CliArguments parsed;
  // A status of 0 or more ends the command at once; only a negative one lets it go on. The steps
  // below keep the same convention.
  if (const int status =
          ParseArguments(command, arguments, WithPhotoOptions({{"--corners", 4}, {"--json", 0}}),
                         1, parsed);
      status >= 0) {
    return status;
  }
  // Corners and camera options are checked before the photograph is opened, so a malformed
  // argument is told without waiting for a decode.
  Point corners[4];
  if (const int status = ParseCorners(command, parsed, corners); status >= 0) return status;
  PhotoOptions photoOptions;
  if (const int status = ParsePhotoOptions(command, parsed, photoOptions); status >= 0)
    return status;

  const std::string& path = parsed.positional[0];
  CliDialog run;
  // No region is passed, so this opens the photograph as a whole, where the texture command may
  // ask for the outline's part alone.
  if (const int status = run.OpenPhoto(path, photoOptions); status >= 0) return status;
  if (const int status = run.PlaceOutline(corners, path); status >= 0) return status;

  CTextureDlg& dialog = run.Dialog();
  // Corners that give no texture give no ratio either: texture's refusal, word for word.
  if (dialog.TextureState() != CTextureDlg::kPresent)
    return ReportError(path, run.FailureReason(), kExitFailure);
  // The notes are told apart from the result, which keeps the printed fields readable by a
  // program.
  ReportGuessNotes(path, dialog);
  CliResult result;
  // The fields are added in the order in which the help text names them.
  AddFocalFields(result, dialog);
  result.Add("guessed_ratio", dialog.GuessedRatio());
  AddRatioRange(result, dialog);
  // These are the corners as the dialog ordered them, which may differ from the order on the
  // command line.
  result.Add("ordered_corners", CornersJson(dialog.Outline().orderedCorners));
  result.Add("photo", path);
  result.Print(parsed.Has("--json"), stdout);
  return kExitOk;
}

}  // namespace

// RunGuess is local to this unit, so the command is reached only through this object.
const CliCommand kGuessCommand = {
    "guess",
    "guess PHOTO --corners X,Y X,Y X,Y X,Y [--no-auto-orient] [FOCAL OPTIONS] [--json]",
    "Estimate the real aspect ratio of a wall marked on a photograph.",
    "Loads PHOTO as the dialog opens it (upright by its Exif orientation), puts the four\n"
    "corners (any order, each inside the photograph) into order around their centre and\n"
    "then into top-left, top-right, bottom-right, bottom-left order, and estimates the\n"
    "wall's width over height from the perspective and the focal length: the one given,\n"
    "else Exif's, else the wall's own perspective where it is seen at an angle in both\n"
    "directions, else a guess. Prints focal_length_px, focal_length_source (given,\n"
    "sensor, 35mm, outline, focal_only or default), outline_focal_length_px (where the\n"
    "wall's perspective gives the focal length), principal_point, guessed_ratio,\n"
    "guessed_ratio_range (for the wall's perspective and the guesses: the ratios at the\n"
    "ends of the focal length's range, 13 to 200 mm equivalent for a guess) and\n"
    "ordered_corners, then photo (PHOTO). Notes on standard error say when Exif and the\n"
    "wall's perspective\n"
    "disagree, and when a guess leaves the ratio wide open.\n"
    "\n"
    "  --corners X,Y X,Y X,Y X,Y   the wall's corners in photograph pixels; fractions are\n"
    "                              rounded half up\n"
    "  --no-auto-orient            corners in the stored pixels, not the upright photograph\n"
    "  --focal-length MM           with --sensor-width MM: the lens and the sensor's longer side\n"
    "  --focal-35mm MM             or the 35 mm-equivalent focal length\n"
    "  --focal-px N                or the focal length in pixels\n"
    "  --principal-point X,Y       where the optical axis meets the photograph, in its\n"
    "                              pixels (default: the centre; give it for a crop)\n"
    "  --verbose                   the Exif reader's diagnostics as notes\n"
    "  --json                      print one JSON object instead of key: value lines\n",
    RunGuess,
};
