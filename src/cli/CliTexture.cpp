#include <cctype>
#include <string>
#include <vector>

#include "CliCommands.h"
#include "CliTextureRun.h"
#include "files/FilePath.h"
#include "geometry/TextureBuild.h"
#include "geometry/TextureConstraints.h"
#include "imageio/ImageFormats.h"

CliDialog::CliDialog() {
  dialog_.AttachWindow(&window_);
  dialog_.StartRun();
}

CliDialog::~CliDialog() { dialog_.AttachWindow(nullptr); }

std::string Reason(const std::string& message) {
  std::string reason = message;
  if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  while (!reason.empty() && (reason.back() == '!' || reason.back() == '.')) reason.pop_back();
  return reason;
}

std::string CliDialog::FailureReason() const {
  const std::string& reason = dialog_.FileFailureReason();
  return reason.empty() ? Reason(prompts_.lastError) : reason;
}

int CliDialog::OpenPhoto(const std::string& path, const PhotoRegion* needed) {
  if (needed != nullptr) {
    dialog_.OpenImagePart(path, *needed);
  } else {
    dialog_.OpenImage(path);
  }
  if (dialog_.SourceState() == CTextureDlg::kPresent) return -1;
  return ReportError(path, FailureReason(), kExitFailure);
}

int CliDialog::PlaceOutline(const Point (&corners)[4], const std::string& photoPath) {
  for (const Point& p : corners) {
    if (p.x < 0 || p.y < 0 || p.x >= dialog_.SourceWidth() || p.y >= dialog_.SourceHeight()) {
      return ReportError(photoPath,
                         "corner " + std::to_string(p.x) + "," + std::to_string(p.y) +
                             " lies outside the " + std::to_string(dialog_.SourceWidth()) + "x" +
                             std::to_string(dialog_.SourceHeight()) + " photograph",
                         kExitUsage);
    }
  }
  dialog_.PlaceOutline(corners);
  return -1;
}

int ParseCorners(const CliCommand& command, const CliArguments& parsed, Point (&corners)[4]) {
  const std::vector<std::string>* values = parsed.Values("--corners");
  if (values == nullptr) return ReportError(command.name, "--corners is required", kExitUsage);
  for (int i = 0; i < 4; ++i) {
    int x = 0;
    int y = 0;
    if (!ParsePair((*values)[i], ',', x, y)) {
      return ReportError(command.name, "malformed point '" + (*values)[i] + "' (use X,Y)",
                         kExitUsage);
    }
    corners[i] = {x, y};
  }
  return -1;
}

nlohmann::ordered_json CornersJson(const std::vector<Point>& corners) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Point& p : corners) list.push_back({p.x, p.y});
  return list;
}

namespace {

constexpr int kDefaultQuality = 95;

// The texture's formats: the save options' rows of the format table. --format takes a
// row's name in lower case and passes its save extension to the texture writer; OUT's
// extension may be any of the rows' extensions.
std::string FormatWord(const ImageFormatRow& row) {
  std::string word(row.name);
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word;
}

std::string FormatWords() {
  std::vector<std::string> words;
  for (const ImageFormatRow* row : SaveFormatRows()) words.push_back(FormatWord(*row));
  return ChoiceList(words);
}

bool ExtensionFromFormat(const std::string& word, std::string& extension) {
  for (const ImageFormatRow* row : SaveFormatRows()) {
    if (word == FormatWord(*row)) {
      extension = row->saveExtension;
      return true;
    }
  }
  return false;
}

bool ExtensionFromOutput(const std::string& output, std::string& extension) {
  std::string found = FilePath(output).Extension();
  for (char& c : found) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const ImageFormatRow* row = FindImageFormatByExtension(found);
  if (row == nullptr || row->saveIndex < 0) return false;
  extension = found;
  return true;
}

int RunTexture(const CliCommand& command, const std::vector<std::string>& arguments) {
  CliArguments parsed;
  if (const int status = ParseArguments(command, arguments,
                                        {{"--corners", 4}, {"-o", 1}, {"--size", 1},
                                         {"--face", 1}, {"--guess", 0}, {"--format", 1},
                                         {"--quality", 1}, {"--json", 0}},
                                        1, parsed);
      status >= 0) {
    return status;
  }
  Point corners[4];
  if (const int status = ParseCorners(command, parsed, corners); status >= 0) return status;
  const std::vector<std::string>* outValues = parsed.Values("-o");
  if (outValues == nullptr) return ReportError(command.name, "-o OUT is required", kExitUsage);
  const std::string& output = outValues->front();

  int sizeWidth = 0;
  int sizeHeight = 0;
  const std::vector<std::string>* size = parsed.Values("--size");
  if (size != nullptr && (!ParsePair(size->front(), 'x', sizeWidth, sizeHeight) ||
                          sizeWidth < 1 || sizeHeight < 1)) {
    return ReportError(command.name, "malformed size '" + size->front() + "' (use WxH)",
                       kExitUsage);
  }
  int faceWidth = 1;
  int faceHeight = 1;
  if (const std::vector<std::string>* face = parsed.Values("--face")) {
    if (size != nullptr) return ReportError(command.name, "--size and --face exclude each other", kExitUsage);
    if (!ParsePair(face->front(), ':', faceWidth, faceHeight) || faceWidth < 1 || faceHeight < 1)
      return ReportError(command.name, "malformed face '" + face->front() + "' (use W:H)",
                         kExitUsage);
  }
  std::string extension;
  if (const std::vector<std::string>* format = parsed.Values("--format")) {
    if (!ExtensionFromFormat(format->front(), extension))
      return ReportError(command.name,
                         "unknown format '" + format->front() + "' (use " + FormatWords() + ")",
                         kExitUsage);
  } else if (!ExtensionFromOutput(output, extension)) {
    return ReportError(output,
                       "unknown output format (use " + ExtensionList(SaveFormatRows()) +
                           ", or --format)",
                       kExitUsage);
  }
  int quality = kDefaultQuality;
  if (const std::vector<std::string>* values = parsed.Values("--quality")) {
    if (!ParseInteger(values->front(), quality) || quality < 0 || quality > 100)
      return ReportError(command.name, "malformed quality '" + values->front() + "' (use 0 to 100)",
                         kExitUsage);
  }

  const std::string& path = parsed.positional[0];
  CliDialog run;
  CTextureDlg& dialog = run.Dialog();
  dialog.SetFaceSize(faceWidth, faceHeight);
  // The texture reads nothing outside the outline's box: only that part is decoded.
  const PhotoRegion needed = OutlineReadRegion(corners, 4);
  if (const int status = run.OpenPhoto(path, &needed); status >= 0) return status;
  // A new outline at the face ratio, then the explicit size and the guessed ratio.
  if (const int status = run.PlaceOutline(corners, path); status >= 0) return status;
  if (size != nullptr && dialog.TextureState() == CTextureDlg::kPresent) {
    dialog.BuildTexture(sizeWidth, sizeHeight, SizeMode::Explicit, 0);
    dialog.SyncRatioFromSize();
  }
  if (parsed.Has("--guess") && dialog.TextureState() == CTextureDlg::kPresent) {
    run.Window().Controls().fixedSide = FixWidth;
    dialog.OnGuess();
  }
  if (dialog.TextureState() != CTextureDlg::kPresent)
    return ReportError(path, Reason(run.Prompts().lastError), kExitFailure);

  if (!dialog.SaveTexture(output, extension, quality))
    return ReportError(output, run.FailureReason(), kExitFailure);

  int width = 0;
  int height = 0;
  ReadSizeText(dialog.Fields().widthText, width);
  ReadSizeText(dialog.Fields().heightText, height);
  CliResult result;
  result.Add("file", output);
  result.Add("width", width);
  result.Add("height", height);
  result.Add("ratio", double(width) / height);
  result.Add("guessed_ratio", dialog.GuessedRatio());
  result.Add("focal_length_px", dialog.FocalLength());
  result.Add("ordered_corners", CornersJson(dialog.Outline().orderedCorners));
  result.Print(parsed.Has("--json"), stdout);
  return kExitOk;
}

}  // namespace

const CliCommand kTextureCommand = {
    "texture",
    "texture PHOTO --corners X,Y X,Y X,Y X,Y -o OUT [--size WxH | --face W:H] [--guess]\n"
    "                  [--format jpeg|tiff|bmp|png] [--quality N] [--json]",
    "Build the texture of a wall marked on a photograph and write it.",
    "Builds the final texture (bilinear, full size) of the wall outlined by the four\n"
    "corners and writes it as the dialog's OK does (RGB, JPEG quality 95 by default).\n"
    "Prints file, width, height, ratio, guessed_ratio, focal_length_px, ordered_corners.\n"
    "\n"
    "  --corners X,Y X,Y X,Y X,Y   the wall's corners in photograph pixels\n"
    "  -o OUT                      the texture file\n"
    "  --size WxH                  the texture size, fitted into 2..2048 keeping W:H\n"
    "  --face W:H                  otherwise the smallest texture of ratio W:H (default 1:1)\n"
    "                              that covers the outline\n"
    "  --guess                     then set the guessed ratio, keeping the width\n"
    "  --format F                  jpeg, tiff, bmp or png (default: from OUT's extension)\n"
    "  --quality N                 JPEG quality, 0 to 100 (default 95)\n"
    "  --json                      print one JSON object instead of key: value lines\n",
    RunTexture,
};
