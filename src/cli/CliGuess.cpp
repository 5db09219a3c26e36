#include <string>
#include <vector>

#include "CliCommands.h"
#include "CliTextureRun.h"

namespace {

int RunGuess(const CliCommand& command, const std::vector<std::string>& arguments) {
  CliArguments parsed;
  if (const int status =
          ParseArguments(command, arguments, {{"--corners", 4}, {"--json", 0}}, 1, parsed);
      status >= 0) {
    return status;
  }
  Point corners[4];
  if (const int status = ParseCorners(command, parsed, corners); status >= 0) return status;

  const std::string& path = parsed.positional[0];
  CliDialog run;
  if (const int status = run.OpenPhoto(path); status >= 0) return status;
  if (const int status = run.PlaceOutline(corners, path); status >= 0) return status;

  CTextureDlg& dialog = run.Dialog();
  CliResult result;
  result.Add("focal_length_px", dialog.FocalLength());
  result.Add("guessed_ratio", dialog.GuessedRatio());
  result.Add("ordered_corners", CornersJson(dialog.Outline().orderedCorners));
  result.Print(parsed.Has("--json"), stdout);
  return kExitOk;
}

}  // namespace

const CliCommand kGuessCommand = {
    "guess",
    "guess PHOTO --corners X,Y X,Y X,Y X,Y [--json]",
    "Estimate the real aspect ratio of a wall marked on a photograph.",
    "Loads PHOTO as the dialog opens it, puts the four corners (any click order, each\n"
    "inside the photograph) into top-left, top-right, bottom-right, bottom-left order and\n"
    "estimates the wall's width over height from the perspective and the focal length.\n"
    "Prints focal_length_px, guessed_ratio and ordered_corners.\n"
    "\n"
    "  --corners X,Y X,Y X,Y X,Y   the wall's corners in photograph pixels\n"
    "  --json                      print one JSON object instead of key: value lines\n",
    RunGuess,
};
