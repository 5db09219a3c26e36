#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "files/FilePath.h"

// A buffered stdio stream together with the path it was opened from; it owns the stream
// and closes it on destruction.
class FileStream {
 public:
  explicit FileStream(const FilePath& path) : path_(path) {}
  ~FileStream();
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  const FilePath& Path() const { return path_; }
  bool IsOpen() const { return stream_ != nullptr; }

  // mode: "r", "w" or "a", optional "+", optional one more character ("b", "t").
  [[nodiscard]] bool Open(const char* mode);
  // Opens for binary reading without blocking on what is not a regular file, and refuses
  // it (see OpenRegularFile); reason says why it failed.
  [[nodiscard]] bool OpenRegular(std::string& reason);
  bool Close();
  // Reads up to length bytes; count receives the bytes read.
  void Read(void* buffer, size_t length, size_t& count);
  [[nodiscard]] bool Write(const void* data, size_t length);
  void Flush();
  [[nodiscard]] bool Seek(int64_t offset);
  bool SeekFromCurrent(int64_t offset);
  bool SeekFromEnd(int64_t offset);
  int64_t Tell() const;
  int64_t Size() const;

  bool ReadLine(char* buffer, size_t size, bool& ended);
  bool ReadLine(std::string& text, size_t size, bool& ended);
  bool ReadWholeLine(std::string& text);
  void WriteLine(const std::string& text);
  void PrintLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool Remove() const;
  bool Rename(const FilePath& newPath);
  bool HasError() const;
  bool CopyTo(const FilePath& target) const;

 private:
  FilePath path_;
  std::FILE* stream_ = nullptr;
};
