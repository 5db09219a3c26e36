/*
 * Plays the part of a host program: it loads the dialog's shared library at run time, looks up its
 * entry points by name and runs the dialog one or more times. Each run calls the initialization
 * function first and then asks the other entry points for that run's file, size and flag. The
 * module stays loaded through all the runs and is closed after the last, so whatever is needed
 * from its files has to be copied inside the loop. Accepted runs go to standard output, refused
 * ones to standard error.
 */
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "CliCommands.h"
#include "files/ControlEscape.h"

namespace {

using InitializationFunction = int (*)(int, int);
using NameFunction = const char* (*)();
using ValueFunction = int (*)();

// The five entry points of a loaded module.
struct ModuleEntryPoints {
  // Takes the face's width and height; a result of 1 means the run was accepted, anything else
  // that it was not.
  InitializationFunction initialization = nullptr;
  // The characters belong to the module, so RunDialog copies them into a string at once.
  NameFunction textureFileName = nullptr;
  ValueFunction textureWidth = nullptr;
  ValueFunction textureHeight = nullptr;
  ValueFunction isChangeModel = nullptr;
  // Stays null for a module without it; NotAcceptedReason then falls back to its general wording.
  ValueFunction runOutcome = nullptr;  // optional
};

// Why a run was not accepted, from the module's optional outcome entry point.
std::string NotAcceptedReason(const ModuleEntryPoints& entry) {
  // 0 matches no case below, so a module without the entry point gets "not accepted", as does an
  // outcome with no case of its own.
  const int outcome = entry.runOutcome != nullptr ? entry.runOutcome() : 0;
  switch (outcome) {
    case 2:
      return "cancelled";
    case 3:
      return "no display";
    case 4:
      return "already running";
    case 5:
      return "failed";
    default:
      return "not accepted";
  }
}

// The module beside this executable: where the install puts it, then ../lib (the build
// tree), else the same folder.
std::string DefaultModulePath() {
  std::error_code error;
  // The link names the real executable even when orv was started through PATH or a symbolic link.
  // The error_code form reports a failure here instead of throwing.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  // A name without a slash makes dlopen search the loader's own library paths.
  if (error) return "liborvmorvandel.so";
  for (const char* folder : {ORV_INSTALLED_MODULE_DIR, "../lib"}) {
    // The / operator appends a relative folder to the executable's, while an absolute one replaces
    // it. For an executable in /opt/bin, "../lib" gives /opt/bin/../lib, which lexically_normal
    // shortens to /opt/lib.
    const std::filesystem::path beside = self.parent_path() / folder / "liborvmorvandel.so";
    if (std::filesystem::exists(beside, error)) return beside.lexically_normal().string();
  }
  // Returned without a check that it exists, so a missing module is told by dlopen's message with
  // this path.
  return (self.parent_path() / "liborvmorvandel.so").string();
}

// The function pointer's type is deduced from the field passed in, so the field's declaration
// alone fixes the signature the symbol is called with. A symbol not found leaves the field null.
template <typename Function>
bool Resolve(void* module, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(module, name));
  return function != nullptr;
}

int RunDialog(const CliCommand& command, const std::vector<std::string>& arguments) {
  CliArguments parsed;
  if (const int status = ParseArguments(
          command, arguments,
          {{"--face", 1}, {"--runs", 1}, {"--keep", 1}, {"--module", 1}, {"--json", 0}}, 0,
          parsed);
      status >= 0) {
    return status;
  }
  int faceWidth = 1, faceHeight = 1;
  // "4:3" gives 4 and 3. A zero or negative side is refused although it parses as a number.
  if (const auto* face = parsed.Values("--face"); face && (!ParsePair((*face)[0], ':', faceWidth, faceHeight) ||
                                                faceWidth < 1 || faceHeight < 1)) {
    return ReportError("--face", "expected W:H of positive sides, got '" + (*face)[0] + "'",
                       kExitUsage);
  }
  int runs = 1;
  if (const auto* value = parsed.Values("--runs"); value && (!ParseInteger((*value)[0], runs) || runs < 1)) {
    return ReportError("--runs", "expected a positive number, got '" + (*value)[0] + "'", kExitUsage);
  }
  std::string keep;
  if (const auto* value = parsed.Values("--keep")) {
    // The folder is made before the module is loaded, so a bad --keep fails before any dialog has
    // been shown.
    keep = (*value)[0];
    std::error_code error;
    if (std::filesystem::exists(keep, error) && !std::filesystem::is_directory(keep, error))
      return ReportError(keep, "not a folder", kExitFailure);
    std::filesystem::create_directories(keep, error);
    // create_directories returns false without an error when the folder is already there, so the
    // error code and a fresh look at the path decide, not its result.
    if (error || !std::filesystem::is_directory(keep, error))
      return ReportError(keep, "cannot make the folder: " + error.message(), kExitFailure);
  }
  const bool json = parsed.Has("--json");
  const std::string modulePath =
      parsed.Has("--module") ? (*parsed.Values("--module"))[0] : DefaultModulePath();

  // RTLD_NOW binds every symbol at load, so an unresolved function fails here and not in the
  // middle of a dialog. RTLD_LOCAL keeps the module's symbols out of the lookups of libraries
  // loaded later.
  void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    return ReportError(modulePath, std::string("cannot load module: ") + dlerror(), kExitFailure);
  }
  ModuleEntryPoints entry;
  if (!Resolve(module, "DLLInitialization", entry.initialization) ||
      !Resolve(module, "DLLGetTextureFileName", entry.textureFileName) ||
      !Resolve(module, "DLLGetTextureWidth", entry.textureWidth) ||
      !Resolve(module, "DLLGetTextureHeight", entry.textureHeight) ||
      !Resolve(module, "DLLIsChangeModel", entry.isChangeModel)) {
    dlclose(module);
    return ReportError(modulePath, "module lacks an entry point", kExitFailure);
  }
  // The result is ignored because this entry point may be absent.
  Resolve(module, "DLLGetRunOutcome", entry.runOutcome);

  // Keeps only the latest run's result, which decides the exit status; runs is at least 1, so the
  // -1 is always replaced.
  int lastResult = -1;
  int status = kExitOk;
  for (int run = 1; run <= runs; ++run) {
    lastResult = entry.initialization(faceWidth, faceHeight);
    const std::string file = entry.textureFileName();
    CliResult result;
    if (json) result.Add("run", run);
    if (lastResult != 1) {
      const std::string reason = NotAcceptedReason(entry);
      // Written in JSON mode too, so standard output holds nothing but JSON lines there.
      std::fprintf(stderr,
                   "orv: run %d of %d was not accepted: %s (DLLInitialization returned %d; "
                   "file \"%s\", %d x %d, change_model %d)\n",
                   run, runs, reason.c_str(), lastResult, EscapeControls(file).c_str(),
                   entry.textureWidth(), entry.textureHeight(), entry.isChangeModel());
      if (json) {
        result.Add("accepted", false);
        result.Add("reason", reason);
        result.Print(true, stdout);
        std::fflush(stdout);
      }
      // A refused run does not stop the loop: the runs still asked for follow.
      continue;
    }
    if (json) result.Add("accepted", true);
    result.Add("file", file);
    result.Add("width", entry.textureWidth());
    result.Add("height", entry.textureHeight());
    result.Add("change_model", entry.isChangeModel());
    if (!keep.empty()) {
      // Copied now: unloading the module deletes its temporary files.
      std::error_code error;
      const auto target = std::filesystem::path(keep) / std::filesystem::path(file).filename();
      // Runs whose files share a name leave only the last copy in the folder.
      std::filesystem::copy_file(file, target, std::filesystem::copy_options::overwrite_existing,
                                 error);
      if (error) {
        // The run is still printed, without "kept", and the loop goes on; the failure is
        // remembered for the exit status.
        status = ReportError(file, "cannot copy into " + keep + ": " + error.message(), kExitFailure);
      } else {
        result.Add("kept", target.string());
      }
    }
    if (run > 1 && !json) std::printf("\n");
    result.Print(json, stdout);
    // Each run's lines reach a pipe as the run ends, not when the process does.
    std::fflush(stdout);
  }
  dlclose(module);
  // A failed copy outweighs an accepted last run. Otherwise only the last run counts: cancelled
  // and then accepted ends in kExitOk.
  if (status != kExitOk) return status;
  return lastResult == 1 ? kExitOk : kExitFailure;
}

}  // namespace

const CliCommand kDialogCommand = {
    "dialog",
    "dialog [--face W:H] [--runs N] [--keep DIR] [--module PATH] [--json]",
    "Load the module as a host would and run its dialog.",
    "Loads the module (by default the one built beside orv) with the dynamic loader,\n"
    "resolves its five entry points and calls DLLInitialization(W, H) N times. After each\n"
    "accepted run it prints file, width, height and change_model; a run not accepted is\n"
    "told on standard error with the reason.\n"
    "\n"
    "  --face W:H     the selected face's size (default 1:1)\n"
    "  --runs N       number of dialog runs (default 1)\n"
    "  --keep DIR     copy each texture file into DIR (made when missing) before the module\n"
    "                 is unloaded\n"
    "  --module PATH  the module to load\n"
    "  --json         one JSON line a run: run, accepted, then file, width, height,\n"
    "                 change_model and kept, or the reason (cancelled, no display,\n"
    "                 already running or failed)\n"
    "\n"
    "Exit status 0 when the last run was accepted, 1 when it was cancelled.\n",
    RunDialog,
};
