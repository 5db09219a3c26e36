/*
 * Builds the texture of an outlined wall and writes it to a file, and holds the option parsing and
 * result fields that other commands share. A command line becomes a TextureRequest, which is
 * checked as far as possible before the photograph is opened. The photograph is then opened, often
 * only the part the outline needs, and MakeTexture plans the size, reads more pixels if the plan
 * calls for them, saves and fills in the result. With several jobs, one worker pool serves
 * decoding, building and saving through small adapters, and an overlapped path may do the whole
 * work instead. Steps return -1 to go on or an exit status that ends the command.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "CliCommands.h"
#include "CliTextureRun.h"
#include "cli/TexturePipeline.h"
#include "cli/WorkerPool.h"
#include "files/FilePath.h"
#include "geometry/TextureBuild.h"
#include "geometry/FocalLength.h"
#include "geometry/RatioEstimate.h"
#include "geometry/Rounding.h"
#include "geometry/SmoothTexture.h"
#include "geometry/TextureConstraints.h"
#include "imageio/DecodeThreads.h"
#include "imageio/ImageFormats.h"

// Turns a message box's text into the tail of an error line. "Cannot open!\n\nThe file is
// missing." becomes "cannot open: The file is missing": only the very first letter is lowered, and
// both parts lose their closing marks.
std::string Reason(const std::string& message) {
  const auto unpunctuated = [](std::string text) {
    while (!text.empty() && (text.back() == '!' || text.back() == '.')) text.pop_back();
    return text;
  };
  // A message's paragraphs become one line: "first: second".
  const size_t split = message.find("\n\n");
  // Without a blank line split is npos, and substr then takes the whole message.
  std::string reason = unpunctuated(message.substr(0, split));
  // The cast to unsigned char matters for bytes above 127, since tolower is undefined for other
  // negative values than EOF.
  if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  if (split == std::string::npos) return reason;
  return reason + ": " + unpunctuated(message.substr(split + 2));
}

// Returns the focal length in pixels that the options give, or 0 when they give none; callers test
// for a value above 0. The photograph's size is needed because the millimetre forms have to be
// scaled to its pixels.
double GivenFocalPixels(const PhotoOptions& options, int width, int height) {
  switch (options.focal) {
    case PhotoOptions::Focal::LensAndSensor:
      // Here first is the lens and second the sensor's side, as ParsePhotoOptions stored them; the
      // other forms use first alone.
      return FocalLengthFromSensor(width, height, options.first, options.second);
    case PhotoOptions::Focal::Equivalent35mm:
      return FocalLengthFrom35mm(width, height, options.first);
    case PhotoOptions::Focal::Pixels:
      // Already in pixels, so the photograph's size plays no part.
      return options.first;
    case PhotoOptions::Focal::FromPhoto:
      break;
  }
  return 0;
}

// The number beside each name is how many values the option takes.
std::vector<CliOption> PhotoOptionList() {
  return {{"--no-auto-orient", 0}, {"--focal-length", 1}, {"--sensor-width", 1},
          {"--focal-35mm", 1},     {"--focal-px", 1},     {"--principal-point", 1},
          {"--verbose", 0}};
}

PointD PrincipalPoint(const PhotoOptions& options, int width, int height) {
  return options.principalGiven ? options.principal : PhotoCentre(width, height);
}

// Takes the list by value, so a command can pass its own options as a temporary and get back the
// joined list.
std::vector<CliOption> WithPhotoOptions(std::vector<CliOption> options) {
  for (const CliOption& option : PhotoOptionList()) options.push_back(option);
  return options;
}

// Checks the camera options together, not just one by one, because some exclude each other and two
// are valid only as a pair. Each failure is reported here and returned as a usage status.
int ParsePhotoOptions(const CliCommand& command, const CliArguments& parsed, PhotoOptions& options) {
  options.autoOrient = !parsed.Has("--no-auto-orient");
  options.verbose = parsed.Has("--verbose");
  struct Length {
    const char* name;
    double* value;
  };
  // 0 can stand for "not given" because the loop below refuses any value that is not above 0.
  double lens = 0, sensor = 0, equivalent = 0, pixels = 0;
  const Length lengths[] = {{"--focal-length", &lens},
                            {"--sensor-width", &sensor},
                            {"--focal-35mm", &equivalent},
                            {"--focal-px", &pixels}};
  for (const Length& length : lengths) {
    const std::vector<std::string>* values = parsed.Values(length.name);
    if (values == nullptr) continue;
    // Written as !(value > 0) and not as value <= 0, so that a NaN is refused as well.
    if (!ParseDecimal(values->front(), *length.value) || !(*length.value > 0))
      return ReportError(ErrorSubject(command, parsed),
                         std::string("malformed ") + length.name + " '" + values->front() +
                             "' (use a positive number)",
                         kExitUsage);
  }
  // Lens and sensor count as one form, whether one or both are given. --focal-length 50 with
  // --focal-px 3000 makes 1 + 0 + 1 = 2 and is refused.
  const int forms = (lens > 0 || sensor > 0) + (equivalent > 0) + (pixels > 0);
  if (forms > 1)
    return ReportError(ErrorSubject(command, parsed),
                       "give the focal length one way: --focal-length with --sensor-width, "
                       "--focal-35mm or --focal-px",
                       kExitUsage);
  // Reached with at most one form, so this only catches a lens without a sensor or a sensor
  // without a lens.
  if ((lens > 0) != (sensor > 0))
    return ReportError(ErrorSubject(command, parsed), "--focal-length and --sensor-width go together",
                       kExitUsage);
  // With none of the forms given, options.focal keeps the value it came with.
  if (lens > 0) {
    options.focal = PhotoOptions::Focal::LensAndSensor;
    options.first = lens;
    options.second = sensor;
  } else if (equivalent > 0) {
    options.focal = PhotoOptions::Focal::Equivalent35mm;
    options.first = equivalent;
  } else if (pixels > 0) {
    options.focal = PhotoOptions::Focal::Pixels;
    options.first = pixels;
  }
  if (const std::vector<std::string>* values = parsed.Values("--principal-point")) {
    // Any point: a photograph cropped from a corner of the frame has its axis outside.
    const std::string& text = values->front();
    const size_t comma = text.find(',');
    // Either side may be negative or fractional: "-120,35.5" is a valid point.
    if (comma == std::string::npos || !ParseDecimal(text.substr(0, comma), options.principal.x) ||
        !ParseDecimal(text.substr(comma + 1), options.principal.y))
      return ReportError(ErrorSubject(command, parsed),
                         "malformed --principal-point '" + text + "' (use X,Y)", kExitUsage);
    // Set only when both numbers have parsed; PrincipalPoint ignores options.principal until then.
    options.principalGiven = true;
  }
  return -1;
}

void AddFocalFields(CliResult& result, const CTextureDlg& dialog) {
  const RatioGuess& guess = dialog.Guess();
  // From Exif, the focal length carries the float precision of the tags it came from.
  if (guess.source == FocalLengthSource::Given || guess.source == FocalLengthSource::Outline) {
    result.Add("focal_length_px", guess.focalLengthPixels);
  } else {
    result.AddFloat("focal_length_px", guess.focalLengthPixels);
  }
  result.Add("focal_length_source", FocalLengthSourceName(guess.source));
  // Left out, not printed as 0, when the outline gave no focal length.
  if (guess.outlineFound) result.Add("outline_focal_length_px", guess.outlineFocalLengthPixels);
  const PointD principal = dialog.Camera().principalPoint;
  result.Add("principal_point", nlohmann::ordered_json::array({principal.x, principal.y}));
}

// The two ends follow the focal length's range, short end first, so the first number may be the
// larger one. ReportGuessNotes sorts them for its sentence; here they stay as they are.
void AddRatioRange(CliResult& result, const CTextureDlg& dialog) {
  const RatioGuess& guess = dialog.Guess();
  if (!guess.hasRange) return;
  result.Add("guessed_ratio_range", nlohmann::ordered_json::array({guess.rangeShort, guess.rangeLong}));
}

namespace {

std::string WholePixels(double value) {
  char text[32];
  // Rounds to a whole number for display only: 3024.6 reads "3025".
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

std::string ShortRatio(double value) {
  char text[32];
  // Four significant digits: 1.33333 reads "1.333".
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

}  // namespace

// Puts into words what the bare fields don't make plain. The two notes are decided separately, and
// neither changes the result or the exit status.
void ReportGuessNotes(const std::string& photo, const CTextureDlg& dialog) {
  const RatioGuess& guess = dialog.Guess();
  if (guess.exifDisagrees) {
    ReportNote(photo, "the focal length from Exif (" + WholePixels(guess.focalLengthPixels) +
                          " px) and the wall's perspective (" +
                          WholePixels(guess.outlineFocalLengthPixels) +
                          " px) disagree; a cropped or resized photograph?");
  }
  // Both conditions are needed: a guessed focal length that hardly moves the ratio is not worth a
  // note, and a wide range from a measured one is not a guess.
  if (FocalLengthIsGuess(guess.source) && RangeIsWide(guess)) {
    const double low = std::min(guess.rangeShort, guess.rangeLong);
    const double high = std::max(guess.rangeShort, guess.rangeLong);
    ReportNote(photo, "the focal length is only a guess: the ratio may lie anywhere from " +
                          ShortRatio(low) + " to " + ShortRatio(high) +
                          "; --focal-35mm, --focal-px or a wall seen at an angle in both "
                          "directions would settle it");
  }
}

// Reads the four points in the order typed; putting them into order is left to PlaceOutline.
// Indexing up to 3 relies on --corners being declared with four values in the command's option
// list.
int ParseCorners(const CliCommand& command, const CliArguments& parsed, Point (&corners)[4]) {
  const std::vector<std::string>* values = parsed.Values("--corners");
  if (values == nullptr)
    return ReportError(ErrorSubject(command, parsed), "--corners is required", kExitUsage);
  for (int i = 0; i < 4; ++i) {
    const std::string& text = (*values)[i];
    // "10.5,20.4" becomes the point 11,20. Whether it lies in the photograph can't be known yet
    // and is checked by PlaceOutline.
    const size_t comma = text.find(',');
    double x = 0;
    double y = 0;
    if (comma == std::string::npos || !ParseDecimal(text.substr(0, comma), x) ||
        !ParseDecimal(text.substr(comma + 1), y)) {
      return ReportError(ErrorSubject(command, parsed), "malformed point '" + text + "' (use X,Y)",
                         kExitUsage);
    }
    // The outline holds whole pixels.
    corners[i] = {RoundHalfUp(x), RoundHalfUp(y)};
  }
  return -1;
}

nlohmann::ordered_json CornersJson(const std::vector<Point>& corners) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  // Each point becomes an array of two numbers, so the list reads [[x,y],[x,y],...].
  for (const Point& p : corners) list.push_back({p.x, p.y});
  return list;
}

namespace {

// The texture's formats: the save options' rows of the format table. --format takes a
// row's name in lower case and passes its save extension to the texture writer; OUT's
// extension may be any of the rows' extensions.
std::string FormatWord(const ImageFormatRow& row) {
  std::string word(row.name);
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word;
}

// Built from the same rows that ExtensionFromFormat accepts, so the error text can't offer a word
// that would be refused.
std::string FormatWords() {
  std::vector<std::string> words;
  for (const ImageFormatRow* row : SaveFormatRows()) words.push_back(FormatWord(*row));
  return ChoiceList(words);
}

// The word has to match in lower case as typed; extension is written only when a row is found.
bool ExtensionFromFormat(const std::string& word, std::string& extension) {
  for (const ImageFormatRow* row : SaveFormatRows()) {
    if (word == FormatWord(*row)) {
      extension = row->saveExtension;
      return true;
    }
  }
  return false;
}

// Finds the format from OUT's own extension in any case, and leaves extension untouched on
// failure.
bool ExtensionFromOutput(const std::string& output, std::string& extension) {
  std::string found = FilePath(output).Extension();
  for (char& c : found) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const ImageFormatRow* row = FindImageFormatByExtension(found);
  // A format the table knows can still have a negative saveIndex, which means it can be read but
  // not chosen for saving.
  if (row == nullptr || row->saveIndex < 0) return false;
  // Keeps the user's spelling in lower case, not the row's saveExtension.
  extension = found;
  return true;
}

}  // namespace

// Adapts the pool to the row loops of the texture build. The returned function holds a reference,
// so the pool must outlive it.
RowSplitter SplitterOver(WorkerPool& pool) {
  return [&pool](int rows, const std::function<void(int, int)>& work) {
    // Aims at four chunks a thread, so a thread that finishes early can take another, but at no
    // fewer than 16 rows a chunk. With 8 threads, 1000 rows give (1000 + 31) / 32 = 32 rows a
    // chunk, while 200 rows would give 7 and are raised to 16.
    const int64_t pieces = int64_t{pool.ThreadCount()} * 4;
    const int64_t chunk = std::max<int64_t>(16, (rows + pieces - 1) / pieces);
    pool.ParallelFor(0, rows, chunk, [&work](int64_t begin, int64_t end) {
      work(static_cast<int>(begin), static_cast<int>(end));
    });
  };
}

// Gives the image decoder its thread count and two ways to run work: tasks on the pool, and two
// functions side by side. As with SplitterOver, the pool is held by reference and must outlive the
// result.
DecodeThreads ThreadsOver(WorkerPool& pool) {
  DecodeThreads threads;
  threads.count = pool.ThreadCount();
  threads.parallelFor = [&pool](int tasks, const std::function<void(int)>& work) {
    // A chunk of 1 hands out the tasks singly, because the caller has already cut the work into
    // pieces.
    pool.ParallelFor(0, tasks, 1, [&work](int64_t begin, int64_t end) {
      for (int64_t task = begin; task < end; ++task) work(static_cast<int>(task));
    });
  };
  // A JPEG load replaces it with its own word.
  threads.oneThreadReason = "not a JPEG";
  // With one thread, alongside stays empty, so a user of it has to test it before the call.
  if (pool.ThreadCount() > 1) {
    // Runs second on a thread of its own, outside the pool, and first on the caller's thread; true
    // means that both have finished.
    threads.alongside = [](const std::function<void()>& first,
                           const std::function<void()>& second) {
      std::thread beside;
      try {
        beside = std::thread(second);
      } catch (const std::system_error&) {
        // No thread could be started and neither function has run, so the caller still has both to
        // do.
        return false;
      }
      first();
      beside.join();
      return true;
    };
  }
  return threads;
}

namespace {

// Parses everything first, then tries the overlapped path and otherwise opens, builds and saves in
// turn. The result is printed only at the end, so a failed run leaves no fields on standard
// output.
int RunTexture(const CliCommand& command, const std::vector<std::string>& arguments) {
  CliArguments parsed;
  std::vector<CliOption> options = TextureOptionList();
  options.push_back({"-j", 1});
  options.push_back({"--json", 0});
  if (const int status = ParseArguments(command, arguments, options, 1, parsed); status >= 0)
    return status;
  TextureRequest request;
  if (const int status = ParseTextureRequest(command, parsed, request); status >= 0)
    return status;
  int jobs = 1;
  if (const int status = ParseJobs(command, parsed, jobs); status >= 0) return status;
  // Declared before the splitter, the dialog and the decode threads, which refer to it, and
  // therefore destroyed after them.
  WorkerPool pool(jobs);
  CliResult result;
  // A false answer from MakeTextureOverlapped is not reported as an error: the ordinary path below
  // takes the same request from the start and tells what fails.
  if (OverlapApplies(request, jobs) && MakeTextureOverlapped(request, pool, result)) {
    result.Print(parsed.Has("--json"), stdout);
    return kExitOk;
  }
  const RowSplitter split = SplitterOver(pool);
  CliDialog run;
  DecodeThreads decodeThreads = ThreadsOver(pool);
  // With one job the dialog gets no helpers at all. Otherwise it receives pointers, so split and
  // decodeThreads must stay in place until the texture has been saved.
  if (jobs > 1) {
    run.Dialog().SetRowSplitter(&split);
    run.Dialog().SetDecodeThreads(&decodeThreads);
    run.Dialog().SetSaveSplitter(&decodeThreads.parallelFor);
  }
  const PhotoRegion needed = TextureReadRegion(request);
  // An empty region means that no part could be named, and the null pointer then asks for the
  // whole photograph.
  if (const int status =
          run.OpenPhoto(request.photo, request.photoOptions, needed.IsEmpty() ? nullptr : &needed);
      status >= 0)
    return status;
  // Read after the open, because the load may have replaced or emptied the reason that ThreadsOver
  // set.
  if (jobs > 1 && request.photoOptions.verbose && !decodeThreads.oneThreadReason.empty())
    ReportNote(request.photo, "decoded on one thread: " + decodeThreads.oneThreadReason);
  if (const int status = MakeTexture(run, request, result); status >= 0) return status;
  result.Print(parsed.Has("--json"), stdout);
  return kExitOk;
}

}  // namespace

// -j and --json are missing here; RunTexture adds them itself for its single run.
std::vector<CliOption> TextureOptionList() {
  return WithPhotoOptions({{"--corners", 4},
                           {"-o", 1},
                           {"--size", 1},
                           {"--face", 1},
                           {"--guess", 0},
                           {"--format", 1},
                           {"--quality", 1},
                           {"--filter", 1}});
}

// Fills the request from the command line without opening the photograph. Options that are absent
// leave the request's own defaults in place. A corner outside the photograph therefore passes here
// and is refused by PlaceOutline.
int ParseTextureRequest(const CliCommand& command, const CliArguments& parsed,
                        TextureRequest& request) {
  const std::string subject = ErrorSubject(command, parsed);
  // An argument list without a photograph is accepted and leaves the path empty.
  request.photo = parsed.positional.empty() ? std::string() : parsed.positional[0];
  if (const int status = ParseCorners(command, parsed, request.corners); status >= 0)
    return status;
  if (const int status = ParsePhotoOptions(command, parsed, request.photoOptions); status >= 0)
    return status;
  const std::vector<std::string>* outValues = parsed.Values("-o");
  if (outValues == nullptr) return ReportError(subject, "-o OUT is required", kExitUsage);
  request.output = outValues->front();
  const std::string& output = request.output;

  const std::vector<std::string>* size = parsed.Values("--size");
  // "800x600" gives 800 and 600. A size above the texture limits is accepted here and fitted later
  // by the build.
  if (size != nullptr && (!ParsePair(size->front(), 'x', request.sizeWidth, request.sizeHeight) ||
                          request.sizeWidth < 1 || request.sizeHeight < 1)) {
    return ReportError(subject, "malformed size '" + size->front() + "' (use WxH)", kExitUsage);
  }
  request.explicitSize = size != nullptr;
  if (const std::vector<std::string>* face = parsed.Values("--face")) {
    // Both would fix the ratio, one through exact sides and one through the face.
    if (size != nullptr)
      return ReportError(subject, "--size and --face exclude each other", kExitUsage);
    if (!ParsePair(face->front(), ':', request.faceWidth, request.faceHeight) ||
        request.faceWidth < 1 || request.faceHeight < 1)
      return ReportError(subject, "malformed face '" + face->front() + "' (use W:H)", kExitUsage);
  }
  std::string fromOutput;
  // Not an error yet: an unknown extension is allowed when --format names the format.
  const bool outputKnown = ExtensionFromOutput(output, fromOutput);
  if (const std::vector<std::string>* format = parsed.Values("--format")) {
    if (!ExtensionFromFormat(format->front(), request.extension))
      return ReportError(subject,
                         "unknown format '" + format->front() + "' (use " + FormatWords() + ")",
                         kExitUsage);
    // An extension of another image format would name the file for what it does not hold.
    const ImageFormatRow* named = FindImageFormatByExtension(FilePath(output).Extension());
    const ImageFormatRow* chosen = FindImageFormatByExtension(request.extension);
    // Formats are compared, not spellings, so another extension of the chosen format is accepted.
    // A name with no known image extension passes too, while wall.png with --format jpeg is
    // refused.
    if (named != nullptr && chosen != nullptr && named->format != chosen->format)
      return ReportError(output,
                         "--format " + format->front() + " disagrees with the extension '." +
                             std::string(FilePath(output).Extension()) + "'",
                         kExitUsage);
  } else if (outputKnown) {
    request.extension = fromOutput;
  } else {
    return ReportError(output,
                       "unknown output format (use " + ExtensionList(SaveFormatRows()) +
                           ", or --format)",
                       kExitUsage);
  }
  // Checked whatever the output format is, so a malformed quality is told for a PNG as well.
  if (const std::vector<std::string>* values = parsed.Values("--quality")) {
    if (!ParseInteger(values->front(), request.quality) || request.quality < 0 ||
        request.quality > 100)
      return ReportError(subject, "malformed quality '" + values->front() + "' (use 0 to 100)",
                         kExitUsage);
  }
  if (const std::vector<std::string>* filter = parsed.Values("--filter")) {
    if (filter->front() != "bilinear" && filter->front() != "area")
      return ReportError(subject, "unknown filter '" + filter->front() + "' (use bilinear or area)",
                         kExitUsage);
    request.smooth = filter->front() == "area";
  }
  request.guess = parsed.Has("--guess");
  // Writing the texture would otherwise replace the photograph it is made from.
  if (SameExistingFile(output, request.photo))
    return ReportError(output, "the output is the photograph itself", kExitUsage);
  return -1;
}

// Works out, before the photograph is opened, which pixels the texture will need, so that the rest
// may stay undecoded.
PhotoRegion TextureReadRegion(const TextureRequest& request) {
  // The bilinear texture reads nothing outside the outline's box: only that part is
  // decoded. The smooth one averages footprints that reach past it by half a texture
  // pixel's: the region for the explicit size, or for the largest texture; MakeTexture
  // decodes more where the size resolved needs it.
  if (request.smooth) {
    // A copy is put into order, because the request is const and its corners should stay as typed.
    Point around[4] = {request.corners[0], request.corners[1], request.corners[2],
                       request.corners[3]};
    OrderAroundCentre(around);
    // The photograph's size is not known yet, so INT32_MAX leaves the region unbounded on the
    // right and below; it is clamped once the size is known.
    return SmoothReadRegion(std::vector<Point>(around, around + 4), request.explicitSize ? request.sizeWidth : kMaxTextureSize,
                            request.explicitSize ? request.sizeHeight : kMaxTextureSize,
                            INT32_MAX, INT32_MAX);
  }
  return OutlineReadRegion(request.corners, 4);
}

namespace {

// Whether the source held covers the region (clamped to the photograph).
bool SourceHolds(const CTextureDlg& dialog, const PhotoRegion& region) {
  // part.left and part.top place the held image within the photograph. With left 100 and an image
  // 500 wide, columns 100 to 599 are held and a region may end at 600. The sums are made in 64
  // bits so that they can't overflow.
  const PhotoPart& part = dialog.SourcePart();
  const PhotoRegion clamped = RegionToDecode(region, part.photoWidth, part.photoHeight);
  return clamped.left >= part.left && clamped.top >= part.top &&
         int64_t{clamped.right} <= int64_t{part.left} + dialog.SourceImage().Width() &&
         int64_t{clamped.bottom} <= int64_t{part.top} + dialog.SourceImage().Height();
}

}  // namespace

// Settles the texture's size and ratio in the dialog without saving anything. The steps build on
// each other: the face size must be set before the outline is placed, an explicit size replaces
// the one from the face, and the guess then starts from the width reached.
int PlanTexture(CliDialog& run, const TextureRequest& request, bool& limited) {
  const std::string& path = request.photo;
  CTextureDlg& dialog = run.Dialog();
  dialog.SetFaceSize(request.faceWidth, request.faceHeight);
  dialog.SetSmoothReduction(request.smooth);
  // A new outline at the face ratio, then the explicit size and the guessed ratio.
  if (const int status = run.PlaceOutline(request.corners, path); status >= 0) return status;
  // PlaceOutline checks only the corners; whether a texture came of them shows in the dialog's
  // state.
  if (dialog.TextureState() != CTextureDlg::kPresent)
    return ReportError(path, run.FailureReason(), kExitFailure);
  if (request.explicitSize) {
    // The ratio is then taken from the built size, so the dialog's ratio and size agree before a
    // guess is applied.
    dialog.BuildTexture(request.sizeWidth, request.sizeHeight, SizeMode::Explicit, 0);
    dialog.SyncRatioFromSize();
  }
  // Skipped when the explicit build failed, so that the check at the end reports that failure.
  if (request.guess && dialog.TextureState() == CTextureDlg::kPresent) {
    // Guess keeps the width and derives the height.
    run.Window().Controls().fixedSide = FixWidth;
    // Reads fixedSide, which is why it is set first. With a width of 800 and a guessed ratio of
    // 1.6 the height becomes 500.
    dialog.OnGuess();
  }
  // Taken after the last build, so it tells about the final size and not one replaced on the way.
  limited = dialog.SizeFitted();
  if (dialog.TextureState() != CTextureDlg::kPresent)
    return ReportError(path, run.FailureReason(), kExitFailure);
  return -1;
}

// Reports what was really made. The size comes from the dialog's fields and not from the request,
// because fitting and guessing may both have changed it.
void AddTextureFields(CliDialog& run, const TextureRequest& request, bool limited,
                      CliResult& result) {
  const std::string& path = request.photo;
  const CTextureDlg& dialog = run.Dialog();
  int width = 0;
  int height = 0;
  ReadSizeText(dialog.Fields().widthText, width);
  ReadSizeText(dialog.Fields().heightText, height);
  if (limited) {
    ReportNote(path, "texture size fitted into " + std::to_string(kMinTextureSize) + ".." +
                         std::to_string(kMaxTextureSize) + " pixels a side: " +
                         std::to_string(width) + "x" + std::to_string(height));
  }
  result.Add("file", request.output);
  result.Add("width", width);
  result.Add("height", height);
  // The cast keeps the fraction: 800 by 600 gives 1.333..., where whole-number division would give
  // 1.
  result.Add("ratio", double(width) / height);
  result.Add("size_limited", limited);
  ReportGuessNotes(path, dialog);
  result.Add("guessed_ratio", dialog.GuessedRatio());
  AddRatioRange(result, dialog);
  AddFocalFields(result, dialog);
  result.Add("ordered_corners", CornersJson(dialog.Outline().orderedCorners));
  // The input's path, so that a line of many can be traced back to its photograph.
  result.Add("photo", path);
}

// Expects the photograph to be open in run already. Plans the texture, makes sure the pixels it
// needs are held, saves it and only then fills in the result, so a failure adds no fields.
int MakeTexture(CliDialog& run, const TextureRequest& request, CliResult& result) {
  const std::string& path = request.photo;
  CTextureDlg& dialog = run.Dialog();
  bool limited = false;
  if (const int status = PlanTexture(run, request, limited); status >= 0) return status;
  // Only the averaging filter can need more than was read. TextureReadRegion may have assumed the
  // largest texture, and a smaller one has larger footprints: at 256 pixels across instead of
  // 2048, each is eight times as wide.
  if (request.smooth) {
    int width = 0;
    int height = 0;
    ReadSizeText(dialog.Fields().widthText, width);
    ReadSizeText(dialog.Fields().heightText, height);
    const PhotoRegion reach = SmoothReadRegion(dialog.Outline().orderedCorners, width, height,
                                               dialog.SourceWidth(), dialog.SourceHeight());
    // The photograph is read a second time only when the part held falls short of the region for
    // the final size.
    if (!SourceHolds(dialog, reach) && !dialog.RereadSourcePart(reach))
      return ReportError(path, run.FailureReason(), kExitFailure);
  }
  // Reported against the output file and not the photograph, since the reading has succeeded by
  // now.
  if (!dialog.SaveTexture(request.output, request.extension, request.quality))
    return ReportError(request.output, run.FailureReason(), kExitFailure);
  AddTextureFields(run, request, limited, result);
  return -1;
}

// Ties the name, the usage and help texts and the handler together. The texts repeat limits and
// defaults kept elsewhere in the code, such as 2..2048 and quality 95, so a change there has to be
// made here as well.
const CliCommand kTextureCommand = {
    "texture",
    "texture PHOTO --corners X,Y X,Y X,Y X,Y -o OUT [--size WxH | --face W:H] [--guess]\n"
    "                  [--filter bilinear|area] [--format jpeg|tiff|bmp|png] [--quality N]\n"
    "                  [--no-auto-orient] [FOCAL OPTIONS] [-j N] [--json]",
    "Build the texture of a wall marked on a photograph and write it.",
    "Builds the final texture (full size) of the wall outlined by the four corners on the\n"
    "upright photograph and writes it as the dialog's OK does (RGB, JPEG quality 95 by\n"
    "default). Prints file, width, height, ratio, size_limited, guessed_ratio,\n"
    "guessed_ratio_range, focal_length_px, focal_length_source, outline_focal_length_px,\n"
    "principal_point and ordered_corners, as guess does, then photo (PHOTO). A size fitted\n"
    "into 2..2048 is\n"
    "also noted on standard error, as are guess's notes.\n"
    "\n"
    "  --corners X,Y X,Y X,Y X,Y   the wall's corners in photograph pixels, in any order;\n"
    "                              fractions are rounded half up\n"
    "  -o OUT                      the texture file\n"
    "  --size WxH                  the texture size, fitted into 2..2048 keeping W:H\n"
    "  --face W:H                  otherwise the smallest texture of ratio W:H (default 1:1)\n"
    "                              that covers the outline\n"
    "  --guess                     then set the guessed ratio, keeping the width\n"
    "  --filter F                  bilinear (default: one sample a pixel) or area (each pixel\n"
    "                              averages its footprint where the wall is reduced)\n"
    "  --format F                  jpeg, tiff, bmp or png (default: from OUT's extension)\n"
    "  --quality N                 JPEG quality, 0 to 100 (default 95)\n"
    "  --no-auto-orient            corners in the stored pixels, not the upright photograph\n"
    "  --focal-length MM           with --sensor-width MM: the lens and the sensor's longer side\n"
    "  --focal-35mm MM             or the 35 mm-equivalent focal length\n"
    "  --focal-px N                or the focal length in pixels\n"
    "  --principal-point X,Y       where the optical axis meets the photograph, in its\n"
    "                              pixels (default: the centre; give it for a crop)\n"
    "  -j N                        build on N threads (default: the cores this process may\n"
    "                              use), encode a JPEG texture and decode a JPEG coded in\n"
    "                              restart intervals in bands on them; the texture is the\n"
    "                              same at every N\n"
    "  --verbose                   the Exif reader's diagnostics as notes, and with -j above\n"
    "                              1 why the photograph was decoded on one thread\n"
    "  --json                      print one JSON object instead of key: value lines\n",
    RunTexture,
};
