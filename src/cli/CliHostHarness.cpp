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
  InitializationFunction initialization = nullptr;
  NameFunction textureFileName = nullptr;
  ValueFunction textureWidth = nullptr;
  ValueFunction textureHeight = nullptr;
  ValueFunction isChangeModel = nullptr;
};

// The module beside this executable: where the install puts it, then ../lib (the build
// tree), else the same folder.
std::string DefaultModulePath() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "liborvmorvandel.so";
  for (const char* folder : {ORV_INSTALLED_MODULE_DIR, "../lib"}) {
    const std::filesystem::path beside = self.parent_path() / folder / "liborvmorvandel.so";
    if (std::filesystem::exists(beside, error)) return beside.lexically_normal().string();
  }
  return (self.parent_path() / "liborvmorvandel.so").string();
}

template <typename Function>
bool Resolve(void* module, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(module, name));
  return function != nullptr;
}

int RunDialog(const CliCommand& command, const std::vector<std::string>& arguments) {
  CliArguments parsed;
  if (const int status = ParseArguments(
          command, arguments, {{"--face", 1}, {"--runs", 1}, {"--keep", 1}, {"--module", 1}}, 0,
          parsed);
      status >= 0) {
    return status;
  }
  int faceWidth = 1, faceHeight = 1;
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
    keep = (*value)[0];
    std::error_code error;
    if (!std::filesystem::is_directory(keep, error)) {
      return ReportError(keep, "not a folder", kExitFailure);
    }
  }
  const std::string modulePath =
      parsed.Has("--module") ? (*parsed.Values("--module"))[0] : DefaultModulePath();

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

  int lastResult = -1;
  int status = kExitOk;
  for (int run = 1; run <= runs; ++run) {
    lastResult = entry.initialization(faceWidth, faceHeight);
    const std::string file = entry.textureFileName();
    if (lastResult != 1) {
      std::fprintf(stderr,
                   "orv: run %d of %d was not accepted (DLLInitialization returned %d; "
                   "file \"%s\", %d x %d, change_model %d)\n",
                   run, runs, lastResult, EscapeControls(file).c_str(), entry.textureWidth(),
                   entry.textureHeight(), entry.isChangeModel());
      continue;
    }
    CliResult result;
    result.Add("file", file);
    result.Add("width", entry.textureWidth());
    result.Add("height", entry.textureHeight());
    result.Add("change_model", entry.isChangeModel());
    if (run > 1) std::printf("\n");
    result.Print(false, stdout);
    // Each run's lines reach a pipe as the run ends, not when the process does.
    std::fflush(stdout);
    if (!keep.empty()) {
      // Copied now: unloading the module deletes its temporary files.
      std::error_code error;
      const auto target = std::filesystem::path(keep) / std::filesystem::path(file).filename();
      std::filesystem::copy_file(file, target, std::filesystem::copy_options::overwrite_existing,
                                 error);
      if (error) status = ReportError(file, "cannot copy into " + keep + ": " + error.message(), kExitFailure);
    }
  }
  dlclose(module);
  if (status != kExitOk) return status;
  return lastResult == 1 ? kExitOk : kExitFailure;
}

}  // namespace

const CliCommand kDialogCommand = {
    "dialog",
    "dialog [--face W:H] [--runs N] [--keep DIR] [--module PATH]",
    "Load the module as a host would and run its dialog.",
    "Loads the module (by default the one built beside orv) with the dynamic loader,\n"
    "resolves its five entry points and calls DLLInitialization(W, H) N times. After each\n"
    "accepted run it prints file, width, height and change_model.\n"
    "\n"
    "  --face W:H     the selected face's size (default 1:1)\n"
    "  --runs N       number of dialog runs (default 1)\n"
    "  --keep DIR     copy each texture file into DIR before the module is unloaded\n"
    "  --module PATH  the module to load\n"
    "\n"
    "Exit status 0 when the last run was accepted, 1 when it was cancelled.\n",
    RunDialog,
};
