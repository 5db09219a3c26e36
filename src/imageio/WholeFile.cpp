#include "imageio/WholeFile.h"

#include <new>
#include <stdexcept>

#include "files/FileStream.h"

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& data) {
  FileStream stream{FilePath(path)};
  std::string reason;
  if (!stream.OpenRegular(reason)) return false;
  const int64_t size = stream.Size();
  if (size < 0) return false;
  try {
    data.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  size_t count = 0;
  if (size > 0) stream.Read(data.data(), data.size(), count);
  const bool closed = stream.Close();
  return closed && count == data.size();
}
