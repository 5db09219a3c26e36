#include "files/FileReplacement.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/SystemError.h"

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

// The kernel's rule for following a link (fs.protected_symlinks): a link in a folder
// that is sticky and writable by everyone is followed only by its owner, or when it
// belongs to the folder's owner.
bool MayFollow(const struct stat& link, const struct stat& folder) {
  if (link.st_uid == geteuid()) return true;
  const mode_t shared = S_ISVTX | S_IWOTH;
  if ((folder.st_mode & shared) != shared) return true;
  return link.st_uid == folder.st_uid;
}

// The kernel follows at most this many links in one lookup.
constexpr int kMostLinks = 40;

// The file written for a target: the target itself, or the file its links lead to. A link
// chain that ends in nothing leaves the target itself to be replaced. False, with the
// reason, for a link the kernel's rule would not follow.
bool FileWrittenFor(const std::string& target, std::string& written, std::string& reason) {
  std::string path = target;
  for (int hops = 0;; ++hops) {
    struct stat link;
    if (lstat(path.c_str(), &link) != 0) {
      written = hops == 0 ? path : target;
      return true;
    }
    if (!S_ISLNK(link.st_mode)) {
      written = path;
      return true;
    }
    if (hops == kMostLinks) {
      reason = SystemErrorText(ELOOP);
      return false;
    }
    const std::string folder = FolderOf(path);
    struct stat holder;
    if (stat(folder.c_str(), &holder) != 0) {
      reason = SystemErrorText(errno);
      return false;
    }
    if (!MayFollow(link, holder)) {
      reason = "a link of another user in a shared sticky folder is not followed";
      return false;
    }
    std::vector<char> name(PATH_MAX + 1);
    const ssize_t length = readlink(path.c_str(), name.data(), name.size());
    if (length < 0 || static_cast<size_t>(length) >= name.size()) {
      reason = SystemErrorText(length < 0 ? errno : ENAMETOOLONG);
      return false;
    }
    const std::string next(name.data(), static_cast<size_t>(length));
    if (next.empty()) {
      written = target;
      return true;
    }
    path = next.front() == '/' ? next : (folder == "/" ? "/" : folder + "/") + next;
  }
}

// Hidden files of replacements under way, for removal from a signal handler: fixed slots,
// each claimed, filled and then armed, so the handler reads only whole paths.
struct PendingFile {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 armed
  char path[PATH_MAX];
};
constexpr int kPendingSlots = 16;
PendingFile g_pending[kPendingSlots];

int Pend(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int slot = 0; slot < kPendingSlots; ++slot) {
    int expected = 0;
    if (g_pending[slot].state.compare_exchange_strong(expected, 1)) {
      std::memcpy(g_pending[slot].path, path.c_str(), path.size() + 1);
      g_pending[slot].state.store(2);
      return slot;
    }
  }
  return -1;  // all taken: that file is left to the normal clean-up
}

void Unpend(int& slot) {
  if (slot >= 0) g_pending[slot].state.store(0);
  slot = -1;
}

std::atomic<bool> g_useUnnamed{true};
std::atomic<void (*)(int)> g_releaseReplaced{nullptr};
std::atomic<void (*)(int)> g_syncEarly{nullptr};

// Hands a second descriptor of the new file to the early sync, where one was given.
void SyncEarly(int descriptor) {
  void (*const sync)(int) = g_syncEarly.load();
  if (sync == nullptr) return;
  const int copy = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  if (copy >= 0) sync(copy);
}

// Renames `from` over `to`. The file at `to` is held open across the rename where a releaser
// was given, and handed to it once replaced.
bool RenameOver(const std::string& from, const std::string& to) {
  void (*const release)(int) = g_releaseReplaced.load();
  const int replaced =
      release != nullptr ? open(to.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1;
  const bool renamed = std::rename(from.c_str(), to.c_str()) == 0;
  if (replaced >= 0) {
    const int error = errno;
    if (renamed) {
      release(replaced);
    } else {
      close(replaced);
    }
    errno = error;
  }
  return renamed;
}

void RemoveAndResignal(int signal) {
  FileReplacement::RemoveUnfinishedFiles();
  // The handler was reset on entry; once it returns, the signal ends the process.
  raise(signal);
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
  std::string reason;
  if (!FileWrittenFor(target_, final_, reason)) return Fail(reason);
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
    return Fail(SystemErrorText(errno));
  }
  // Where a program frees replaced files elsewhere, the target's cached pages are let go
  // now, while the new file is being made: dropping them is most of what freeing the old
  // file costs. Its bytes on the disk are untouched.
  if (replacing_ && g_releaseReplaced.load() != nullptr) {
    const int cached = open(final_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (cached >= 0) {
      (void)posix_fadvise(cached, 0, 0, POSIX_FADV_DONTNEED);
      close(cached);
    }
  }
  const std::string folder = FolderOf(final_);
  if (g_useUnnamed.load()) {
    descriptor_ = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (descriptor_ >= 0) {
      temporary_ = "/proc/self/fd/" + std::to_string(descriptor_);
      // Writers open the file by that name; without /proc they could not.
      if (access(temporary_.c_str(), W_OK) == 0) {
        unnamed_ = true;
        SyncEarly(descriptor_);
        return true;
      }
      close(descriptor_);
      descriptor_ = -1;
      temporary_.clear();
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      return Fail(SystemErrorText(errno));
    }
  }
  return BeginNamed(folder);
}

bool FileReplacement::BeginNamed(const std::string& folder) {
  std::string name = NameOf(final_);
  if (name.size() > kMaxNameKept) name.resize(kMaxNameKept);
  std::string pattern = (folder == "/" ? "/" : folder + "/") + "." + name + ".XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  descriptor_ = mkostemp(buffer.data(), O_CLOEXEC);
  if (descriptor_ < 0) return Fail(SystemErrorText(errno));
  temporary_ = buffer.data();
  pending_ = Pend(temporary_);
  SyncEarly(descriptor_);
  return true;
}

// Links the unnamed file into the folder under a new hidden name, kept in `name`.
bool FileReplacement::GiveName(std::string& name) {
  std::string base = NameOf(final_);
  if (base.size() > kMaxNameKept) base.resize(kMaxNameKept);
  const std::string folder = FolderOf(final_);
  const std::string stem = (folder == "/" ? "/" : folder + "/") + "." + base + ".";
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[6] = {};
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
      for (unsigned char& r : random) r = static_cast<unsigned char>(std::rand());
    }
    name = stem;
    for (const unsigned char r : random) name += kLetters[r % (sizeof kLetters - 1)];
    if (linkat(AT_FDCWD, temporary_.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      pending_ = Pend(name);
      return true;
    }
    const int error = errno;
    if (error != EEXIST) {
      reason_ = SystemErrorText(error);
      return false;
    }
  }
  reason_ = SystemErrorText(EEXIST);
  return false;
}

bool FileReplacement::Commit() {
  if (descriptor_ < 0) return Fail("nothing was written");
  // Another owner's file keeps its owner where the process may give it (as root).
  if (replacing_) (void)fchown(descriptor_, owner_, group_);
  if (fchmod(descriptor_, static_cast<mode_t>(mode_)) != 0) return Fail(SystemErrorText(errno));
  // The data must be on the disk before the name points at it; file systems that cannot
  // sync say so with EINVAL and keep their data as they always do.
  if (fsync(descriptor_) != 0 && errno != EINVAL) return Fail(SystemErrorText(errno));
  if (unnamed_) {
    // A name first, then the rename over the target: a link cannot replace a file.
    std::string name;
    if (!GiveName(name)) return Fail(reason_);
    const bool renamed = RenameOver(name, final_);
    const int error = errno;
    if (!renamed) unlink(name.c_str());
    Unpend(pending_);
    close(descriptor_);
    descriptor_ = -1;
    temporary_.clear();
    unnamed_ = false;
    if (!renamed) return Fail(SystemErrorText(error));
    return true;
  }
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (close(descriptor) != 0) {
    const std::string reason = SystemErrorText(errno);
    unlink(temporary_.c_str());
    Unpend(pending_);
    temporary_.clear();
    return Fail(reason);
  }
  if (!RenameOver(temporary_, final_)) {
    const std::string reason = SystemErrorText(errno);
    unlink(temporary_.c_str());
    Unpend(pending_);
    temporary_.clear();
    return Fail(reason);
  }
  Unpend(pending_);
  temporary_.clear();
  return true;
}

void FileReplacement::Discard() {
  if (descriptor_ >= 0) {
    // A writer may have removed the named file already; a file that has taken its name
    // since is not ours to remove. An unnamed file goes with its descriptor.
    struct stat held;
    struct stat named;
    if (!unnamed_ && fstat(descriptor_, &held) == 0 && stat(temporary_.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      unlink(temporary_.c_str());
    }
    close(descriptor_);
    descriptor_ = -1;
  }
  Unpend(pending_);
  unnamed_ = false;
  temporary_.clear();
}

void FileReplacement::RemoveUnfinishedFiles() {
  for (PendingFile& file : g_pending) {
    if (file.state.load() == 2) unlink(file.path);
  }
}

void FileReplacement::UseUnnamedFiles(bool use) { g_useUnnamed.store(use); }

void FileReplacement::ReleaseReplacedFilesWith(void (*release)(int)) {
  g_releaseReplaced.store(release);
}

void FileReplacement::SyncNewFilesEarlyWith(void (*sync)(int)) { g_syncEarly.store(sync); }

void RemoveUnfinishedFilesOnSignals() {
  for (const int signal : {SIGINT, SIGTERM}) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemoveAndResignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(signal, &action, nullptr);
  }
}
