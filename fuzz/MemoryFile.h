#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The readers open paths, so each input is handed over as a file held in memory: one
// memfd for the whole run, rewritten per input and reached through /proc/self/fd.
class MemoryFile {
 public:
  MemoryFile() : fd_(memfd_create("orv-fuzz", 0)) {
    if (fd_ >= 0) path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemoryFile() {
    if (fd_ >= 0) close(fd_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // The path now holds exactly these bytes; false when the memfd could not be written.
  bool Hold(const uint8_t* data, size_t size) {
    if (fd_ < 0 || ftruncate(fd_, 0) != 0) return false;
    size_t done = 0;
    while (done < size) {
      const ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  const std::string& Path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};
