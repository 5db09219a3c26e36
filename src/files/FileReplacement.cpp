#include "files/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Room left in a file name for the leading dot and the six-letter unique suffix.
constexpr size_t kMaxNameKept = 200;

// The process's file mode mask. umask() reads it only by setting it for a moment, which
// would race with other threads of a host process creating files, so the system's own
// report of it comes first.
unsigned CurrentMask() {
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    while (std::fgets(line, sizeof line, status) != nullptr) {
      if (std::sscanf(line, "Umask: %o", &mask) == 1) {
        std::fclose(status);
        return mask;
      }
    }
    std::fclose(status);
  }
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<unsigned>(mask);
}

// The mode open(..., 0666) would give a new file.
unsigned NewFileMode() { return 0666u & ~CurrentMask(); }

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A link is written through to the file it names; a link that names nothing is replaced.
std::string FileWrittenFor(const std::string& target) {
  struct stat info;
  if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
  char* resolved = realpath(target.c_str(), nullptr);
  if (resolved == nullptr) return target;
  std::string path(resolved);
  std::free(resolved);
  return path;
}

}  // namespace

FileReplacement::~FileReplacement() { Discard(); }

bool FileReplacement::Fail(const std::string& reason) {
  reason_ = reason;
  Discard();
  return false;
}

bool FileReplacement::Begin() {
  Discard();
  if (target_.empty()) return Fail("no file name");
  final_ = FileWrittenFor(target_);
  struct stat info;
  if (stat(final_.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) return Fail("not a regular file");
    replacing_ = true;
    mode_ = static_cast<unsigned>(info.st_mode) & 0777u;
    owner_ = info.st_uid;
    group_ = info.st_gid;
  } else if (errno == ENOENT) {
    replacing_ = false;
    mode_ = NewFileMode();
  } else {
    return Fail(std::strerror(errno));
  }
  std::string name = NameOf(final_);
  if (name.size() > kMaxNameKept) name.resize(kMaxNameKept);
  const std::string folder = FolderOf(final_);
  std::string pattern = (folder == "/" ? "/" : folder + "/") + "." + name + ".XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  descriptor_ = mkostemp(buffer.data(), O_CLOEXEC);
  if (descriptor_ < 0) return Fail(std::strerror(errno));
  temporary_ = buffer.data();
  return true;
}

bool FileReplacement::Commit() {
  if (descriptor_ < 0) return Fail("nothing was written");
  // Another owner's file keeps its owner where the process may give it (as root).
  if (replacing_) (void)fchown(descriptor_, owner_, group_);
  if (fchmod(descriptor_, static_cast<mode_t>(mode_)) != 0) return Fail(std::strerror(errno));
  // The data must be on the disk before the name points at it; file systems that cannot
  // sync say so with EINVAL and keep their data as they always do.
  if (fsync(descriptor_) != 0 && errno != EINVAL) return Fail(std::strerror(errno));
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (close(descriptor) != 0) {
    const std::string reason = std::strerror(errno);
    unlink(temporary_.c_str());
    temporary_.clear();
    return Fail(reason);
  }
  if (std::rename(temporary_.c_str(), final_.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    unlink(temporary_.c_str());
    temporary_.clear();
    return Fail(reason);
  }
  temporary_.clear();
  return true;
}

void FileReplacement::Discard() {
  if (descriptor_ >= 0) {
    // A writer may have removed the file already; a file that has taken its name since is
    // not ours to remove.
    struct stat held;
    struct stat named;
    if (fstat(descriptor_, &held) == 0 && stat(temporary_.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      unlink(temporary_.c_str());
    }
    close(descriptor_);
    descriptor_ = -1;
  }
  temporary_.clear();
}
