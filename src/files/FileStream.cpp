/*
 * Wraps one stdio stream behind a path: either open call first closes a stream still held, then
 * stores the new one or null. The other stream methods test that pointer, so on an unopened object
 * they fail, return -1 or do nothing. Reads and writes share the one file position, which the
 * seeks move and the size query puts back. Removing, renaming and copying work from the path alone
 * and need no open stream.
 */
#include "files/FileStream.h"

#include "files/RegularFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdarg>
#include <cstring>
#include <new>
#include <vector>

namespace {

// "r", "w" or "a", an optional "+", then at most one more character.
bool ValidMode(const char* mode) {
  if (mode == nullptr) return false;
  const size_t length = std::strlen(mode);
  if (length == 0 || length > 3) return false;
  if (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a') return false;
  // The index must land exactly on the length: "r+b" moves it 1, 2, 3 and passes, while "rb+"
  // stops at 2 of 3 and is refused because the plus has to come second.
  size_t next = 1;
  if (next < length && mode[next] == '+') ++next;
  if (next < length) ++next;
  return next == length;
}

// Compares device and inode rather than spelling, so links to one file count as the same. A path
// that cannot be examined, such as a target not yet created, counts as different.
bool SameFile(const char* a, const char* b) {
  struct stat first;
  struct stat second;
  if (stat(a, &first) != 0 || stat(b, &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

FileStream::~FileStream() {
  if (stream_) std::fclose(stream_);
}

// POSIX stdio has no text mode, so the modes are passed on unchanged.
bool FileStream::Open(const char* mode) {
  if (!ValidMode(mode)) return false;
  if (stream_) Close();
  stream_ = std::fopen(path_.CStr(), mode);
  return stream_ != nullptr;
}

bool FileStream::OpenRegular(std::string& reason) {
  if (stream_) Close();
  stream_ = OpenRegularStream(path_.CStr(), reason);
  return stream_ != nullptr;
}

bool FileStream::Close() {
  if (!stream_) return false;
  // The error flag has to be read before fclose, which ends the stream's life; fclose then reports
  // failures in writing out what was still buffered.
  const bool clean = std::ferror(stream_) == 0;
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  return clean && closed;
}

void FileStream::Read(void* buffer, size_t length, size_t& count) {
  count = stream_ ? std::fread(buffer, 1, length, stream_) : 0;
}

bool FileStream::Write(const void* data, size_t length) {
  if (!stream_) return false;
  return std::fwrite(data, 1, length, stream_) == length;
}

void FileStream::Flush() {
  if (stream_) std::fflush(stream_);
}

bool FileStream::Seek(int64_t offset) {
  return stream_ && fseeko(stream_, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool FileStream::SeekFromCurrent(int64_t offset) {
  return stream_ && fseeko(stream_, static_cast<off_t>(offset), SEEK_CUR) == 0;
}

bool FileStream::SeekFromEnd(int64_t offset) {
  return stream_ && fseeko(stream_, static_cast<off_t>(offset), SEEK_END) == 0;
}

int64_t FileStream::Tell() const { return stream_ ? static_cast<int64_t>(ftello(stream_)) : -1; }

int64_t FileStream::Size() const {
  if (!stream_) return -1;
  const off_t position = ftello(stream_);
  if (position < 0) return -1;
  // Seeking makes stdio write out buffered data first, so the end includes bytes written but not
  // yet flushed.
  if (fseeko(stream_, 0, SEEK_END) != 0) return -1;
  const off_t end = ftello(stream_);
  if (fseeko(stream_, position, SEEK_SET) != 0) return -1;
  return static_cast<int64_t>(end);
}

bool FileStream::ReadLine(char* buffer, size_t size, bool& ended) {
  ended = false;
  if (!stream_ || buffer == nullptr || size == 0) return false;
  const int limit = size > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
  if (std::fgets(buffer, limit, stream_) == nullptr) return false;
  // With size 4, the line "abcdef" comes back as "abc", "def" and then an empty string; only the
  // last call sets ended, since only it meets the line break.
  const size_t cut = std::strcspn(buffer, "\n\r");
  ended = buffer[cut] != '\0';
  buffer[cut] = '\0';
  return true;
}

bool FileStream::ReadLine(std::string& text, size_t size, bool& ended) {
  ended = false;
  // Keeps the size + 1 below, which makes room for the terminator, from wrapping round to zero.
  if (size == SIZE_MAX) --size;
  try {
    std::vector<char> buffer(size + 1);
    if (!ReadLine(buffer.data(), buffer.size(), ended)) return false;
    text = buffer.data();
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool FileStream::ReadWholeLine(std::string& text) {
  text.clear();
  if (!stream_) return false;
  char chunk[128];
  for (;;) {
    // A read error ends the line as a failure, like the end of the file.
    if (std::fgets(chunk, sizeof chunk, stream_) == nullptr) return false;
    // Each pass adds at most 127 characters, so a line of 200 takes two. A last line without a
    // newline returns false, yet its characters are left in text.
    text += chunk;
    if (!text.empty() && text.back() == '\n') {
      text.pop_back();
      return true;
    }
  }
}

void FileStream::WriteLine(const std::string& text) {
  if (!stream_) return;
  std::fwrite(text.data(), 1, text.size(), stream_);
  std::fputc('\n', stream_);
}

void FileStream::PrintLine(const char* format, ...) {
  if (!stream_) return;
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stream_, format, arguments);
  va_end(arguments);
  std::fputc('\n', stream_);
}

void FileStream::Print(const char* format, ...) {
  if (!stream_) return;
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stream_, format, arguments);
  va_end(arguments);
}

bool FileStream::Remove() const { return unlink(path_.CStr()) == 0; }

bool FileStream::Rename(const FilePath& newPath) {
  if (std::rename(path_.CStr(), newPath.CStr()) != 0) return false;
  // The path changes only after the rename succeeded, so a failure leaves the object naming the
  // old file.
  path_ = newPath;
  return true;
}

bool FileStream::HasError() const { return stream_ && std::ferror(stream_) != 0; }

bool FileStream::CopyTo(const FilePath& target) const {
  std::FILE* source = std::fopen(path_.CStr(), "rb");
  if (!source) return false;
  // Opening the file itself as the target would empty it before it is read.
  if (SameFile(path_.CStr(), target.CStr())) {
    std::fclose(source);
    return false;
  }
  std::FILE* copy = std::fopen(target.CStr(), "wb");
  if (!copy) {
    std::fclose(source);
    return false;
  }
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  for (;;) {
    const size_t count = std::fread(buffer.data(), 1, buffer.size(), source);
    if (count > 0 && std::fwrite(buffer.data(), 1, count, copy) != count) {
      ok = false;
      break;
    }
    // A short read means the end or an error; ferror below tells which.
    if (count < buffer.size()) break;
  }
  if (std::ferror(source)) ok = false;
  std::fclose(source);
  // The last buffered bytes may be written only here, so a failed close counts as a failed copy.
  if (std::fclose(copy) != 0) ok = false;
  if (!ok) unlink(target.CStr());
  return ok;
}
