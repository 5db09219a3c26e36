// orv batch: the walls of a manifest on a pool of worker threads. Each worker runs the
// same single-threaded rules as orv texture, on photographs of its own.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <cstring>
#include <vector>

#include "BatchManifest.h"
#include "CliCommands.h"
#include "CliTextureRun.h"
#include "WorkerPool.h"
#include "files/ControlEscape.h"
#include "imageio/DecodeThreads.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One row of the manifest, ready to run.
struct BatchRow {
  // Also decides the row's shard, and names the row in messages and in its JSON line.
  int number = 0;  // from 1, in the manifest's order
  int line = 0;
  TextureRequest request;
};

// The rows that share one decode of a photograph.
struct PhotoGroup {
  // Points into RunBatch's vector of rows, which must not be resized while groups exist. A group
  // is created with its first row, so front() is valid.
  std::vector<const BatchRow*> rows;
};

std::string ManifestName(const std::string& path) { return path == "-" ? "(standard input)" : path; }

// Reads standard input for "-", else the file in binary mode, so the text reaches the parser byte
// for byte and its columns match the file.
bool ReadWhole(const std::string& path, std::string& text) {
  if (path == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return !std::cin.bad();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream whole;
  whole << in.rdbuf();
  text = whole.str();
  return !in.bad();
}

// A manifest's column name as the option it stands for: "focal_px" is --focal-px, "output"
// is -o.
std::string OptionForColumn(const std::string& column) {
  // The one option whose column is not simply its name. Since only underscores are replaced, a
  // column spelt "focal-px" gives --focal-px as well.
  if (column == "output") return "-o";
  std::string option = "--" + column;
  std::replace(option.begin(), option.end(), '_', '-');
  return option;
}

// The reverse of OptionForColumn, used to list the column names in messages: "--focal-px" loses
// its two dashes and becomes "focal_px". Any option other than -o must start with two dashes.
std::string ColumnForOption(const std::string& option) {
  if (option == "-o") return "output";
  std::string column = option.substr(2);
  std::replace(column.begin(), column.end(), '-', '_');
  return column;
}

// "photo, corners (or x1, y1 .. x4, y4), output, size, ...": for the unknown-column reason.
std::string ColumnNames(const std::vector<CliOption>& options) {
  std::string names = "photo";
  for (const CliOption& option : options) {
    // --verbose is left out because it is given for the whole batch and refused as a column.
    if (std::string(option.name) == "--verbose") continue;
    names += ", " + ColumnForOption(option.name);
    if (std::string(option.name) == "--corners") names += " (or x1, y1 .. x4, y4)";
  }
  return names;
}

bool IsCornerColumn(const std::string& name) {
  return name.size() == 2 && (name[0] == 'x' || name[0] == 'y') && name[1] >= '1' && name[1] <= '4';
}

// Absolute and empty paths are returned unchanged. The folder is empty for standard input, or for
// a manifest named without a folder, and relative paths then depend on the working directory.
std::string Resolve(const std::string& folder, const std::string& path) {
  if (folder.empty() || path.empty() || path[0] == '/') return path;
  return (fs::path(folder) / path).string();
}

// A row's cells as the words orv texture takes. False with error for an unknown column, a
// flag that is neither true nor false, or a row without its photograph, corners or output.
bool RowArguments(const ManifestRow& row, const std::vector<CliOption>& options,
                  const std::string& folder, CliArguments& arguments, ManifestError& error) {
  // The corner cells are collected as x1, y1, x2, y2 and so on, so their columns may come in any
  // order; they become one --corners option after the loop.
  std::string cornerCells[8];
  int cornerColumn = 0;
  for (const ManifestField& field : row.fields) {
    if (field.name == "photo") {
      arguments.positional.push_back(Resolve(folder, field.value));
      continue;
    }
    if (IsCornerColumn(field.name)) {
      // For y3 the index is (3 - 1) * 2 + 1 = 5, the odd places holding the y values.
      cornerCells[(field.name[1] - '1') * 2 + (field.name[0] == 'y')] = field.value;
      if (cornerColumn == 0) cornerColumn = field.column;
      continue;
    }
    const std::string name = OptionForColumn(field.name);
    const auto option = std::find_if(options.begin(), options.end(), [&](const CliOption& o) {
      // Leaving --verbose out of the match makes a JSON Lines key of that name an unknown column.
      // CSV headers get the same test in RunBatch, but JSON Lines has no header, so its keys are
      // first checked here.
      return name == o.name && name != "--verbose";
    });
    if (option == options.end()) {
      error = {row.line, field.column,
               "unknown column '" + field.name + "' (use " + ColumnNames(options) + ")"};
      return false;
    }
    // An option without values is a flag: a true word adds it, a false word leaves it out just as
    // an empty cell does, and any other word is an error. Case does not matter.
    if (option->valueCount == 0) {
      std::string word = field.value;
      for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (word == "1" || word == "true" || word == "yes") {
        arguments.options.emplace_back(name, std::vector<std::string>{});
      } else if (!(word == "0" || word == "false" || word == "no")) {
        error = {row.line, field.column,
                 "'" + field.name + "' is true or false, not '" + field.value + "'"};
        return false;
      }
      continue;
    }
    std::vector<std::string> values;
    if (option->valueCount == 1) {
      // Of the options, only the output is a path to be taken from the manifest's folder; other
      // single values pass through as they stand.
      values.push_back(name == "-o" ? Resolve(folder, field.value) : field.value);
    } else {
      // An option of several values has them in one cell, split at whitespace: "1,2 3,4 5,6 7,8"
      // gives four words, which must equal the option's count.
      std::istringstream words(field.value);
      for (std::string word; words >> word;) values.push_back(word);
      if (static_cast<int>(values.size()) != option->valueCount) {
        error = {row.line, field.column,
                 "'" + field.name + "' needs " + std::to_string(option->valueCount) +
                     " values, not '" + field.value + "'"};
        return false;
      }
    }
    arguments.options.emplace_back(name, std::move(values));
  }
  // One filled corner column makes all eight necessary. An empty cell never reaches this function
  // as a field, so a row with x3 left blank fails here, reported at its first corner field.
  if (cornerColumn != 0) {
    std::vector<std::string> values;
    for (int k = 0; k < 4; ++k) {
      if (cornerCells[2 * k].empty() || cornerCells[2 * k + 1].empty()) {
        error = {row.line, cornerColumn, "x1, y1 .. x4, y4 go together, all eight"};
        return false;
      }
      values.push_back(cornerCells[2 * k] + "," + cornerCells[2 * k + 1]);
    }
    arguments.options.emplace_back("--corners", std::move(values));
  }
  // An empty photo cell was dropped by the manifest parser and shows up here as a missing
  // photograph. There is no field to point at, hence column 1.
  if (arguments.positional.size() != 1) {
    error = {row.line, 1, "row without its photograph (column 'photo')"};
    return false;
  }
  return true;
}

// Where a row's fault lies: the first field that, added to the photograph and the row's
// fields before it, gives the fault's reason; else the row's start.
int FaultColumn(const ManifestRow& row, const std::vector<CliOption>& options,
                const std::string& folder, const CliCommand& command, const std::string& reason) {
  ManifestRow prefix;
  prefix.line = row.line;
  // The photograph first: the parser names it in every reason.
  for (const ManifestField& field : row.fields) {
    if (field.name == "photo") prefix.fields.push_back(field);
  }
  for (const ManifestField& field : row.fields) {
    if (field.name == "photo") continue;
    prefix.fields.push_back(field);
    CliArguments arguments;
    ManifestError ignored;
    // A prefix may not yet be a valid row, for example with x1 but not y1, and is passed over.
    // When corner columns are at fault, the column found is therefore that of the field which
    // completes the eight, or a later one.
    if (!RowArguments(prefix, options, folder, arguments, ignored)) continue;
    CliMessageCapture capture;
    TextureRequest request;
    // Reasons are compared word for word, because a short prefix may fail for another cause, such
    // as an output still to come. A status of 0 or more means the request was refused.
    if (ParseTextureRequest(command, arguments, request) >= 0 && capture.errorReason == reason)
      return field.column;
  }
  return row.fields.empty() ? 1 : row.fields.front().column;
}

// What identifies a file: its device and inode when it exists, else its absolute path with
// the links of the folders above it followed.
std::string FileKey(const std::string& path) {
  // Device and inode make two spellings, a symbolic link or a hard link of one existing file
  // compare equal. A file that does not exist yet, as is usual for an output, can only be told by
  // its path. The two prefixes keep the kinds of key apart, and a key is never an empty string.
  struct stat status {};
  if (stat(path.c_str(), &status) == 0)
    return "inode " + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
  std::error_code error;
  fs::path absolute = fs::weakly_canonical(fs::absolute(path, error), error);
  return "path " + absolute.lexically_normal().string();
}

bool ParseShard(const std::string& text, int& index, int& count) {
  // Accepts 0/4 to 3/4 and refuses 4/4. The count must be at least 1 because RunBatch takes row
  // numbers modulo it.
  return ParsePair(text, '/', index, count) && count >= 1 && index >= 0 && index < count;
}

std::string Duration(double seconds) {
  // Rounds to whole seconds before splitting, so 59.6 gives "1:00" and not "0:60"; 3725 gives
  // "1:02:05".
  const long whole = static_cast<long>(seconds + 0.5);
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  }
  return text;
}

// What the workers share: the output streams, the counts and the progress line.
class BatchOutput {
 public:
  // The clock for the rate and the summary starts here, after the manifest has been read and
  // checked. The total counts this shard's rows only.
  BatchOutput(int total, bool progress, bool terminal)
      : total_(total), progress_(progress), terminal_(terminal), start_(Clock::now()) {}

  // A row's result: its notes and error line on stderr, its JSON line on stdout.
  void RowDone(const BatchRow& row, const CliMessageCapture& capture, const CliResult* result) {
    // The ordered kind of JSON object prints its keys in the order they are added, so row, line
    // and photo come first on each line.
    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    line["row"] = row.number;
    line["line"] = row.line;
    line["photo"] = row.request.photo;
    const bool failed = result == nullptr;
    if (failed) {
      line["file"] = row.request.output;
      std::string reason = capture.errorReason;
      const std::string& subject = capture.errorSubject;
      // The subject goes before the reason only when it is something other than the photograph or
      // the output, as both already stand in the line under "photo" and "file".
      if (subject != row.request.photo && subject != row.request.output && !subject.empty())
        reason = subject + ": " + reason;
      line["error"] = reason.empty() ? std::string("failed") : reason;
    } else {
      for (const auto& [key, value] : result->Fields().items()) line[key] = value;
    }
    // Paths may hold bytes that are not valid UTF-8, on which a plain dump throws; this handler
    // writes a replacement character instead. The text is built before the lock is taken, so
    // workers wait only for the printing.
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::lock_guard<std::mutex> lock(mutex_);
    // The progress line goes first, or the notes would be appended to it on the terminal. The lock
    // is held until the line is drawn again, which keeps one row's output together.
    ClearProgress();
    for (const std::string& note : capture.notes) std::fprintf(stderr, "%s\n", note.c_str());
    if (failed) {
      std::fprintf(stderr, "orv: %s: %s (row %d)\n",
                   EscapeControls(capture.errorSubject.empty() ? row.request.photo
                                                               : capture.errorSubject)
                       .c_str(),
                   EscapeControls(capture.errorReason).c_str(), row.number);
    }
    std::fprintf(stdout, "%s\n", text.c_str());
    // Flushed for each row, so a program reading a pipe sees a result as soon as the row ends.
    std::fflush(stdout);
    ++(failed ? failed_ : done_);
    DrawProgress(false);
  }

  // Notes that belong to no row (a photograph's decode).
  void Notes(const std::vector<std::string>& notes) {
    if (notes.empty()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    ClearProgress();
    for (const std::string& note : notes) std::fprintf(stderr, "%s\n", note.c_str());
    DrawProgress(false);
  }

  // The summary line; the status to exit with.
  int Finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Draws the final count past the ten-a-second limit. On a terminal it is erased at once to
    // make room for the summary; elsewhere it stays as a line of its own.
    DrawProgress(true);
    ClearProgress();
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    // Rows are left over when --fail-fast stopped the batch. They make the exit status a failure,
    // as a failed row does.
    const int notRun = total_ - done_ - failed_;
    std::string summary = "orv: batch: " + std::to_string(done_) + " done, " +
                          std::to_string(failed_) + " failed";
    if (notRun > 0) summary += ", " + std::to_string(notRun) + " not run";
    char time[64];
    std::snprintf(time, sizeof time, " in %.1f s", seconds);
    std::fprintf(stderr, "%s%s\n", summary.c_str(), time);
    return failed_ == 0 && notRun == 0 ? kExitOk : kExitFailure;
  }

 private:
  // Private helpers take no lock themselves: callers already hold mutex_, which is not recursive,
  // so locking again here would hang.
  void ClearProgress() {
    if (shown_ && terminal_) std::fprintf(stderr, "\r\x1b[K");
    shown_ = false;
  }

  // At most ten times a second, unless it is the last.
  void DrawProgress(bool last) {
    if (!progress_) return;
    const Clock::time_point now = Clock::now();
    if (!last && drawn_ && now - lastDrawn_ < std::chrono::milliseconds(100)) {
      // Within the 100 ms limit a terminal still gets the line back if the caller has just cleared
      // it, otherwise it would vanish until a later row. Without a terminal nothing was erased, so
      // nothing is printed.
      if (terminal_ && !shown_) Redraw(now);
      return;
    }
    Redraw(now);
    lastDrawn_ = now;
    drawn_ = true;
  }

  void Redraw(Clock::time_point now) {
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const int finished = done_ + failed_;
    // The average since the start, not a recent speed. With no row finished it is 0, and the
    // figures are left out, which also avoids dividing by it. With 20 of 100 rows done in 10 s the
    // rate is 2.0 and the time left 0:40.
    const double rate = seconds > 0 ? finished / seconds : 0;
    std::string text = "orv: " + std::to_string(finished) + "/" + std::to_string(total_) +
                       " rows";
    char figures[96];
    if (rate > 0) {
      std::snprintf(figures, sizeof figures, ", %.1f walls/s, %s left", rate,
                    Duration((total_ - finished) / rate).c_str());
      text += figures;
    }
    if (terminal_) {
      std::fprintf(stderr, "\r\x1b[K%s", text.c_str());
      shown_ = true;
    } else {
      std::fprintf(stderr, "%s\n", text.c_str());
    }
    std::fflush(stderr);
  }

  // Guards the streams' order as well as the counts and progress fields below it.
  std::mutex mutex_;
  const int total_;
  const bool progress_;
  const bool terminal_;
  const Clock::time_point start_;
  Clock::time_point lastDrawn_;
  // Needed because lastDrawn_ holds no real time before the first drawing, which must not be held
  // back by the limit.
  bool drawn_ = false;
  bool shown_ = false;  // a progress line stands on the terminal
  int done_ = 0;
  int failed_ = 0;
};

// The most threads a batch of few photographs starts to decode them in bands.
constexpr int kMostLentThreads = 1024;

// Decodes the group's photograph once, as much of it as its rows read, and makes each
// row's texture from it. With a pool to lend, a JPEG coded in restart intervals is decoded
// in bands on `lentThreads` of its threads, and a JPEG texture encoded in bands on the pool.
void RunGroup(const PhotoGroup& group, BatchOutput& output, std::atomic<bool>& stop,
              bool failFast, WorkerPool* lend, int lentThreads) {
  // Stands for the group when the photograph is opened: its rows name the same file and have equal
  // photo options, though they may spell the path differently.
  const TextureRequest& first = group.rows.front()->request;
  PhotoRegion needed{};
  bool whole = false;
  for (const BatchRow* row : group.rows) {
    const PhotoRegion part = TextureReadRegion(row->request);
    // An empty region means that the row needs the whole photograph, which settles it for the
    // group.
    if (part.IsEmpty()) {
      whole = true;
      break;
    }
    if (needed.IsEmpty()) {
      needed = part;
    } else {
      // Grows the region to the smallest rectangle around both: {0, 0, 100, 100} and {50, 40, 300,
      // 200} give {0, 0, 300, 200}. The area between distant walls is decoded too.
      needed = {std::min(needed.left, part.left), std::min(needed.top, part.top),
                std::max(needed.right, part.right), std::max(needed.bottom, part.bottom)};
    }
  }
  // Asked before the decode, so groups still queued when --fail-fast strikes return without
  // opening their photograph, and their rows count as not run.
  if (stop.load()) return;
  CliDialog run;
  DecodeThreads threads;
  if (lend != nullptr) {
    // The dialog is given pointers to `threads` and to a member of it, so it is declared at
    // function level and stays in place while rows are made. The count is set after the pool's own
    // value has been copied in.
    threads = ThreadsOver(*lend);
    threads.count = lentThreads;
    run.Dialog().SetDecodeThreads(&threads);
    run.Dialog().SetSaveSplitter(&threads.parallelFor);
  }
  CliMessageCapture opening;
  const int opened = run.OpenPhoto(first.photo, first.photoOptions, whole ? nullptr : &needed);
  // A negative status means the photograph is open. Otherwise its rows all fail with the one
  // captured message, each with a JSON line of its own; under --fail-fast only the first is
  // reported, as the loop then sees the flag.
  if (opened >= 0) {
    for (const BatchRow* row : group.rows) {
      if (stop.load()) return;
      output.RowDone(*row, opening, nullptr);
      if (failFast) stop.store(true);
    }
    return;
  }
  if (first.photoOptions.verbose) {
    ReportNote(first.photo, "decoded once for " + std::to_string(group.rows.size()) +
                                (group.rows.size() == 1 ? " wall" : " walls"));
    if (lend != nullptr && !threads.oneThreadReason.empty())
      ReportNote(first.photo, "decoded on one thread: " + threads.oneThreadReason);
  }
  output.Notes(opening.notes);

  // Every row starts from the fields as the photograph left them, as a run of its own would.
  const DialogFields dialogFields = run.Dialog().Fields();
  const DialogFields windowFields = run.Window().Controls();
  for (const BatchRow* row : group.rows) {
    if (stop.load()) return;
    run.Dialog().Fields() = dialogFields;
    run.Window().Controls() = windowFields;
    // The same capture serves each row in turn. Emptying it keeps the decode's notes, already
    // printed above, and the previous row's error out of this row's result.
    opening.notes.clear();
    opening.errorSubject.clear();
    opening.errorReason.clear();
    CliResult result;
    const bool made = MakeTexture(run, row->request, result) < 0;
    output.RowDone(*row, opening, made ? &result : nullptr);
    // The flag is shared by all workers: rows already being made elsewhere run to their end and
    // are reported, and only further ones are held back.
    if (!made && failFast) stop.store(true);
  }
}

int RunBatch(const CliCommand& command, const std::vector<std::string>& arguments) {
  CliArguments parsed;
  if (const int status = ParseArguments(command, arguments,
                                        {{"-j", 1},
                                         {"--fail-fast", 0},
                                         {"--progress", 0},
                                         {"--shard", 1},
                                         {"--verbose", 0}},
                                        1, parsed);
      status >= 0) {
    return status;
  }
  const std::string& manifestPath = parsed.positional[0];
  const std::string manifestName = ManifestName(manifestPath);
  int jobs = DefaultWorkerCount();
  if (const std::vector<std::string>* values = parsed.Values("-j")) {
    if (!ParseInteger(values->front(), jobs) || jobs < 1)
      return ReportError(manifestName, "malformed -j '" + values->front() + "' (use a positive number)",
                         kExitUsage);
  }
  int shardIndex = 0;
  int shardCount = 1;
  if (const std::vector<std::string>* values = parsed.Values("--shard")) {
    if (!ParseShard(values->front(), shardIndex, shardCount))
      return ReportError(manifestName,
                         "malformed --shard '" + values->front() + "' (use K/N, 0 <= K < N)",
                         kExitUsage);
  }
  const bool verbose = parsed.Has("--verbose");

  std::string text;
  if (!ReadWhole(manifestPath, text)) {
    return ReportError(manifestName, std::strerror(errno), kExitFailure);
  }
  Manifest manifest;
  ManifestError fault;
  const auto manifestFault = [&](const ManifestError& e) {
    return ReportError(manifestName + ":" + std::to_string(e.line) + ":" + std::to_string(e.column),
                       e.reason, kExitUsage);
  };
  if (!ParseManifest(text, manifest, fault)) return manifestFault(fault);
  const std::vector<CliOption> options = TextureOptionList();
  // Header names are checked even though RowArguments checks fields, because a column whose cells
  // are all empty yields no field and a misspelt name would pass unseen. For JSON Lines the header
  // is empty and the loop does nothing.
  for (const ManifestField& column : manifest.header) {
    if (column.name == "photo" || IsCornerColumn(column.name)) continue;
    const std::string name = OptionForColumn(column.name);
    if (name == "--verbose" ||
        std::none_of(options.begin(), options.end(),
                     [&](const CliOption& o) { return name == o.name; }))
      return manifestFault({manifest.headerLine, column.column,
                            "unknown column '" + column.name + "' (use " + ColumnNames(options) +
                                ")"});
  }

  // Every row is checked, in every shard, before any work.
  const std::string folder =
      manifestPath == "-" ? std::string() : fs::path(manifestPath).parent_path().string();
  // Given its full size now, as the maps and groups below keep pointers to its elements.
  std::vector<BatchRow> rows(manifest.rows.size());
  for (size_t i = 0; i < manifest.rows.size(); ++i) {
    const ManifestRow& source = manifest.rows[i];
    CliArguments rowArguments;
    if (!RowArguments(source, options, folder, rowArguments, fault)) return manifestFault(fault);
    if (verbose) rowArguments.options.emplace_back("--verbose", std::vector<std::string>{});
    BatchRow& row = rows[i];
    row.number = static_cast<int>(i) + 1;
    row.line = source.line;
    std::string subject, reason;
    {
      // The capture ends with this block, so subject and reason are copied out before the fault is
      // traced to a column and reported.
      CliMessageCapture capture;
      if (ParseTextureRequest(command, rowArguments, row.request) < 0) continue;
      subject = capture.errorSubject;
      reason = capture.errorReason;
    }
    const int column = FaultColumn(source, options, folder, command, reason);
    return manifestFault({source.line, column, EscapeControls(subject) + ": " + reason});
  }

  // Two rows writing one file, or a row writing over a photograph or the manifest, would
  // lose a texture or a photograph whatever the order of the work.
  std::map<std::string, const BatchRow*> outputs;
  std::map<std::string, const BatchRow*> photos;
  // emplace keeps the first row for each photograph, which is the row a conflict message then
  // names.
  for (const BatchRow& row : rows) photos.emplace(FileKey(row.request.photo), &row);
  // Left empty for standard input, which no file's key can equal, so the test against the manifest
  // then fails for each row.
  const std::string manifestKey = manifestPath == "-" ? std::string() : FileKey(manifestPath);
  int conflicts = 0;
  const auto rowName = [](const BatchRow& row) {
    return "row " + std::to_string(row.number) + " (line " + std::to_string(row.line) + ")";
  };
  // Goes through the rows of all shards, since shards may run at the same time and write to the
  // same folder. Conflicts are counted and not returned at once, so one run lists them all.
  for (const BatchRow& row : rows) {
    const std::string key = FileKey(row.request.output);
    const std::string& out = row.request.output;
    if (const auto [at, added] = outputs.emplace(key, &row); !added) {
      ReportError(manifestName, rowName(*at->second) + " and " + rowName(row) +
                                    " write the same output '" + out + "'",
                  kExitUsage);
      ++conflicts;
    }
    if (const auto at = photos.find(key); at != photos.end()) {
      ReportError(manifestName, rowName(row) + " writes its output '" + out + "' over the photograph of " +
                                    rowName(*at->second),
                  kExitUsage);
      ++conflicts;
    }
    if (key == manifestKey) {
      ReportError(manifestName, rowName(row) + " writes its output '" + out + "' over the manifest",
                  kExitUsage);
      ++conflicts;
    }
  }
  if (conflicts > 0) return kExitUsage;

  // This shard's rows, grouped by photograph (and the options its decode depends on), in
  // the order of their first rows.
  std::vector<PhotoGroup> groups;
  // For each photograph, the indexes of its groups, one for each distinct set of photo options.
  // Indexes are kept because groups may move as the vector grows.
  std::map<std::string, std::vector<size_t>> groupsOfPhoto;
  int total = 0;
  for (const BatchRow& row : rows) {
    // With --shard 1/3, rows 2, 5 and 8 are taken. Rows of one photograph may fall into different
    // shards, and each shard then decodes it for itself.
    if ((row.number - 1) % shardCount != shardIndex) continue;
    ++total;
    std::vector<size_t>& candidates = groupsOfPhoto[FileKey(row.request.photo)];
    const auto same = std::find_if(candidates.begin(), candidates.end(), [&](size_t g) {
      return groups[g].rows.front()->request.photoOptions == row.request.photoOptions;
    });
    if (same != candidates.end()) {
      groups[*same].rows.push_back(&row);
    } else {
      candidates.push_back(groups.size());
      groups.push_back({{&row}});
    }
  }

  const bool terminal = isatty(STDERR_FILENO) != 0;
  // Declared before the pool, as are the stop flag and the groups: the tasks hold references to
  // them, so they must still exist while workers run.
  BatchOutput output(total, terminal || parsed.Has("--progress"), terminal);
  std::atomic<bool> stop{false};
  const bool failFast = parsed.Has("--fail-fast");
  {
    // Each worker holds one photograph at a time. Where there are at least two threads for
    // each photograph, those beyond one a photograph help decode them.
    const int photographs = std::max<int>(1, static_cast<int>(groups.size()));
    // With 8 jobs and 3 photographs this is 2, so all 8 threads are started and lent; with 5
    // photographs it is 1, and 5 threads are enough with none lent. The minimum of one photograph
    // above avoids a division by zero when the shard has no rows.
    const int lentThreads = jobs / photographs;
    WorkerPool pool(lentThreads >= 2 ? std::min(jobs, kMostLentThreads) : std::min(jobs, photographs));
    WorkerPool* lend = lentThreads >= 2 ? &pool : nullptr;
    for (const PhotoGroup& group : groups)
      pool.Submit([&group, &output, &stop, failFast, lend, lentThreads] {
        RunGroup(group, output, stop, failFast, lend, lentThreads);
      });
    // Waits for the tasks before the summary is made, so Finish sees the final counts.
    pool.Wait();
  }
  return output.Finish();
}

}  // namespace

// The help text repeats rules that the code above keeps, such as the shard's modulo, the words a
// flag takes, the refusals before any work and the exit statuses. A change to one of them has to
// be made in both places.
const CliCommand kBatchCommand = {
    "batch",
    "batch MANIFEST [-j N] [--fail-fast] [--progress] [--shard K/N] [--verbose]",
    "Build the textures of every wall a manifest lists, on several threads.",
    "MANIFEST (- for standard input) is CSV with a header row or JSON Lines, one wall a row:\n"
    "photo, corners (\"X,Y X,Y X,Y X,Y\", or the columns x1, y1 .. x4, y4), output, and any of\n"
    "texture's options as columns named without their dashes, '-' as '_': size, face, guess,\n"
    "filter, format, quality, no_auto_orient, focal_length, sensor_width, focal_35mm,\n"
    "focal_px, principal_point. Flags take true or false; an empty cell leaves an option\n"
    "out. Relative paths are taken from the manifest's folder. Every row is checked before\n"
    "any work: a malformed manifest, two rows writing one output or an output that is a\n"
    "photograph is refused.\n"
    "\n"
    "Prints one JSON line a row as it finishes: row, line, photo and texture's fields, or file\n"
    "and error. Rows of one photograph share one decode. At the end a summary line on\n"
    "standard error.\n"
    "\n"
    "  -j N          worker threads (default: the cores this process may run on); where\n"
    "                there are two or more a photograph, they also decode a JPEG coded in\n"
    "                restart intervals in bands\n"
    "  --fail-fast   start no further row after one failed\n"
    "  --progress    the progress line also when standard error is not a terminal\n"
    "  --shard K/N   only the rows whose index (from 0) is K modulo N\n"
    "  --verbose     the Exif reader's diagnostics and each decode as notes, and why a\n"
    "                photograph given threads was decoded on one\n"
    "\n"
    "Exit status 0 when every row succeeded, 1 when any failed or did not run, 2 for a usage\n"
    "or manifest error.\n",
    RunBatch,
};
