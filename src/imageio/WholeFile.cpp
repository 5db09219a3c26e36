/*
 * Sizes the buffer from the opened stream, fills it with one read, and succeeds only when the byte
 * count matches and the close works.
 */
#include "imageio/WholeFile.h"

#include <new>
#include <stdexcept>

#include "files/FileStream.h"
#include "imageio/FailureReason.h"

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& data, std::string& reason) {
  FileStream stream{FilePath(path)};
  if (!stream.OpenRegular(reason)) return false;
  const int64_t size = stream.Size();
  if (size < 0) return FailWithErrno(reason, "cannot read the file's size");
  try {
    data.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return Fail(reason, "not enough memory to read the file");
  } catch (const std::length_error&) {
    return Fail(reason, "not enough memory to read the file");
  }
  size_t count = 0;
  // An empty file skips the read: count stays 0, equals data.size(), and success then depends on
  // the close alone.
  if (size > 0) stream.Read(data.data(), data.size(), count);
  const bool closed = stream.Close();
  if (!closed || count != data.size()) return FailWithErrno(reason, "reading the file failed");
  return true;
}
