#include "platform/ModuleServices.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

extern char** environ;

namespace platform {

namespace {

bool IsFolder(const char* path) {
  struct stat info;
  return path != nullptr && *path != '\0' && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

}  // namespace

std::string UserGuidePathOf(const std::string& modulePath) {
  if (modulePath.empty()) return std::string();
  const std::filesystem::path module(modulePath);
  const std::filesystem::path name = module.stem().string() + ".html";
  const std::filesystem::path beside = module.parent_path() / name;
  std::error_code error;
  if (std::filesystem::exists(beside, error)) return beside.string();
  return (module.parent_path() / ORV_GUIDE_FROM_MODULE / name).lexically_normal().string();
}

std::string ModulePath() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&ModulePath), &info) == 0 || info.dli_fname == nullptr) {
    return {};
  }
  char* resolved = realpath(info.dli_fname, nullptr);
  if (resolved == nullptr) return info.dli_fname;
  std::string path(resolved);
  std::free(resolved);
  return path;
}

std::string TemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return IsFolder(tmp) ? std::string(tmp) : std::string("/tmp");
}

std::string CreateUniqueFile(const std::string& folder, const std::string& prefix) {
  std::string pattern = JoinPath(folder, prefix) + "XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkstemp creates the file exclusively with mode 0600.
  const int fd = mkstemp(buffer.data());
  if (fd < 0) return {};
  close(fd);
  return std::string(buffer.data());
}

bool DeleteFile(const std::string& path) { return !path.empty() && unlink(path.c_str()) == 0; }

NamedMarker::NamedMarker(const std::string& name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  path_ = IsFolder(runtime) ? JoinPath(runtime, name)
                            : JoinPath(TemporaryFolder(), name + "-" + std::to_string(geteuid()));
  // Never follow a link planted under that name, and keep the file private to its owner.
  const int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid() ||
      ((info.st_mode & 0777) != 0600 && fchmod(fd, 0600) != 0) ||
      flock(fd, LOCK_SH | LOCK_NB) != 0) {
    close(fd);
    return;
  }
  descriptor_ = fd;
}

// Closing the descriptor releases the lock; a host that loads the module again and again
// would otherwise run out of descriptors.
NamedMarker::~NamedMarker() {
  if (descriptor_ >= 0) close(descriptor_);
}

namespace {

// The desktop's handler opens the file or address, passed as one argument with no shell
// parsing. The viewer may stay in the foreground for as long as it is open, so a short-lived
// shell starts it in the background and ends at once: the viewer then belongs to init, and
// nothing is left for the host's process to reap. False when no handler is installed.
bool OpenWithDesktop(const std::string& what) {
  if (what.empty()) return false;
  const char* script =
      "command -v xdg-open >/dev/null 2>&1 || exit 127\n"
      "xdg-open \"$1\" </dev/null >/dev/null 2>&1 &\n";
  const char* argv[] = {"sh", "-c", script, "orv-open", what.c_str(), nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv),
                  environ) != 0) {
    return false;
  }
  int status = 0;
  pid_t waited = 0;
  do {
    waited = waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  // A host that ignores SIGCHLD has its children reaped for it: the shell's status is gone.
  if (waited < 0) return errno == ECHILD;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool OpenHelpFile(const std::string& path, unsigned /*command*/) { return OpenWithDesktop(path); }

bool OpenWebAddress(const std::string& address) { return OpenWithDesktop(address); }

}  // namespace platform
