#pragma once
// The steps `guess` and `texture` share: the photograph's options, the corners, the focal
// and ratio fields.
#include <string>
#include <vector>

#include "CliCommon.h"
#include "CliDialog.h"
#include "geometry/Homography.h"
#include "geometry/Quadrangle.h"
#include "ui/CTextureDlg.h"

// What info, guess and texture accept about the photograph: whether it is turned upright,
// a focal length the user knows (one of three forms) and where the optical axis meets the
// photograph, for one that was cropped off its centre.
struct PhotoOptions {
  enum class Focal { FromPhoto, LensAndSensor, Equivalent35mm, Pixels };
  bool autoOrient = true;
  Focal focal = Focal::FromPhoto;
  double first = 0;   // millimetres of the lens or the 35 mm equivalent, or pixels
  double second = 0;  // the sensor width in millimetres
  bool principalGiven = false;
  PointD principal;  // in the photograph's pixels as the corners are given
  bool verbose = false;  // the Exif reader's diagnostics become notes

  bool operator==(const PhotoOptions&) const = default;
};

// --no-auto-orient, --focal-length MM, --sensor-width MM, --focal-35mm MM, --focal-px N,
// --principal-point X,Y, --verbose.
std::vector<CliOption> PhotoOptionList();
// -1 when the options are well formed, else the exit status after the error line.
int ParsePhotoOptions(const CliCommand& command, const CliArguments& parsed, PhotoOptions& options);
// The focal length in pixels the options give for a width x height photograph; 0 when
// they leave it to the photograph.
double GivenFocalPixels(const PhotoOptions& options, int width, int height);
// The given option list with the photograph's options after it.
std::vector<CliOption> WithPhotoOptions(std::vector<CliOption> options);
// The principal point the options give, else the centre of a width x height photograph.
PointD PrincipalPoint(const PhotoOptions& options, int width, int height);

// The four "X,Y" values of --corners, fractions rounded half up to whole pixels; -1 when
// they are well formed, else the exit status after the error line.
int ParseCorners(const CliCommand& command, const CliArguments& parsed, Point (&corners)[4]);

// focal_length_px and focal_length_source as the ratio rule found them for the outline,
// outline_focal_length_px where the outline determines the focal length itself, and
// principal_point.
void AddFocalFields(CliResult& result, const CTextureDlg& dialog);
// For the outline's own focal length and for the guesses, guessed_ratio_range: the ratios
// at the ends of the focal length's range, so that a user knows how far to trust
// guessed_ratio.
void AddRatioRange(CliResult& result, const CTextureDlg& dialog);
// The notes about the outline's guess: an Exif focal length the wall's perspective
// contradicts, and a guess whose range is wide, with what would settle it.
void ReportGuessNotes(const std::string& photo, const CTextureDlg& dialog);

// The ordered corners as four [x, y] pairs.
nlohmann::ordered_json CornersJson(const std::vector<Point>& corners);

// Lower-case first letter message of the dialog, for an error line.
std::string Reason(const std::string& message);

constexpr int kDefaultQuality = 95;

// What `orv texture` is asked to make, from its arguments or from a batch row.
struct TextureRequest {
  std::string photo;
  Point corners[4];
  PhotoOptions photoOptions;
  std::string output;
  bool explicitSize = false;  // --size, else the covering size at the face's ratio
  int sizeWidth = 0;
  int sizeHeight = 0;
  int faceWidth = 1;
  int faceHeight = 1;
  bool guess = false;
  std::string extension;  // the texture writer's
  int quality = kDefaultQuality;
  bool smooth = false;  // --filter area
};

class WorkerPool;
// Shares a build's rows out over the pool, a few chunks of whole 16-row tiles a thread.
// The pool must outlive the splitter's use.
RowSplitter SplitterOver(WorkerPool& pool);
struct DecodeThreads;
// Lends the pool's threads to a photograph's load, one task a chunk.
DecodeThreads ThreadsOver(WorkerPool& pool);

// texture's options but --json and -j, the photograph's among them.
std::vector<CliOption> TextureOptionList();
// The request from parsed arguments (the photograph the first positional); -1 when they are
// well formed, else the exit status after the error line, which names the photograph or
// the output it is about. An output that is the photograph itself is refused.
int ParseTextureRequest(const CliCommand& command, const CliArguments& parsed,
                        TextureRequest& request);
// The part of the photograph the request reads; empty for the whole of it.
PhotoRegion TextureReadRegion(const TextureRequest& request);
// On the photograph the run has opened: places the outline, resolves the size, builds and
// writes the texture and adds texture's fields to result. -1 on success, else the exit
// status after the error line. Runs again on the same photograph for another wall.
int MakeTexture(CliDialog& run, const TextureRequest& request, CliResult& result);
// MakeTexture's steps before the build: the outline, the size and the guess, with whether
// the size was fitted. -1 on success, else the exit status after the error line.
int PlanTexture(CliDialog& run, const TextureRequest& request, bool& limited);
// MakeTexture's steps after the texture was written: its notes and fields.
void AddTextureFields(CliDialog& run, const TextureRequest& request, bool limited,
                      CliResult& result);
