#include <unistd.h>

#include <cstdio>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "CliCommands.h"
#include "CliCommon.h"
#include "files/FileReplacement.h"

namespace {

// The subcommands, in the order "orv --help" lists them.
const CliCommand* const kCommands[] = {
    &kInfoCommand,
    &kConvertCommand,
    &kGuessCommand,
    &kTextureCommand,
    &kBatchCommand,
    &kDialogCommand,
};

// A replaced file's storage is freed on a thread of its own while the command goes on; at
// the latest it is freed as the process ends.
void CloseBeside(int descriptor) {
  try {
    std::thread([descriptor] { close(descriptor); }).detach();
  } catch (const std::system_error&) {
    close(descriptor);
  }
}

// A new file is synced once, empty, on a thread of its own as soon as it is made: the
// file system's pending writes of other programs go to the disk while orv works, not in
// the sync before the file takes its name.
void SyncBeside(int descriptor) {
  try {
    std::thread([descriptor] {
      (void)fsync(descriptor);
      close(descriptor);
    }).detach();
  } catch (const std::system_error&) {
    close(descriptor);
  }
}

void PrintUsage(std::FILE* stream) {
  std::fprintf(stream, "usage: orv COMMAND [ARGUMENTS]\n       orv --help | --version\n\n");
  std::fprintf(stream, "commands:\n");
  for (const CliCommand* command : kCommands) {
    std::fprintf(stream, "  %-10s %s\n", command->name, command->summary);
  }
  std::fprintf(stream, "\n'orv COMMAND --help' describes a command.\n");
}

}  // namespace

int main(int argc, char** argv) {
  // orv is a process of its own: an interrupted write leaves no hidden file behind.
  RemoveUnfinishedFilesOnSignals();
  FileReplacement::ReleaseReplacedFilesWith(CloseBeside);
  FileReplacement::SyncNewFilesEarlyWith(SyncBeside);
  if (argc < 2) {
    PrintUsage(stderr);
    return kExitUsage;
  }
  const std::string first = argv[1];
  if (first == "--help") {
    PrintUsage(stdout);
    return kExitOk;
  }
  if (first == "--version") {
    std::printf("orv %s\n", ORV_VERSION);
    return kExitOk;
  }
  for (const CliCommand* command : kCommands) {
    if (first == command->name) {
      const std::vector<std::string> arguments(argv + 2, argv + argc);
      return command->run(*command, arguments);
    }
  }
  return ReportError(first, "unknown command (see 'orv --help')", kExitUsage);
}
