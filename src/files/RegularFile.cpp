/*
 * Opens first and checks afterwards, on the descriptor itself, so the file that was examined is
 * the one handed over even if the path changes meanwhile.
 */
#include "files/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/SystemError.h"

int OpenRegularFile(const std::string& path, std::string& reason) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    reason = SystemErrorText(errno);
    return -1;
  }
  struct stat info;
  if (fstat(descriptor, &info) != 0) {
    reason = SystemErrorText(errno);
    close(descriptor);
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    reason = "not a regular file";
    close(descriptor);
    return -1;
  }
  // Non-blocking mode was needed only for the open; the other status flags are kept.
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    reason = SystemErrorText(errno);
    close(descriptor);
    return -1;
  }
  return descriptor;
}

std::FILE* OpenRegularStream(const std::string& path, std::string& reason) {
  const int descriptor = OpenRegularFile(path, reason);
  if (descriptor < 0) return nullptr;
  std::FILE* stream = fdopen(descriptor, "rb");
  // A failed fdopen leaves the descriptor with the caller, so it is closed here; on success fclose
  // closes it.
  if (stream == nullptr) {
    reason = SystemErrorText(errno);
    close(descriptor);
  }
  return stream;
}
