#include "files/SystemError.h"

#include <cstring>

namespace {

// strerror_r comes in two kinds: the GNU one returns the text, which may lie outside the
// buffer; the POSIX one fills the buffer and returns 0.
[[maybe_unused]] const char* TextOf(const char* result, const char*) { return result; }
[[maybe_unused]] const char* TextOf(int result, const char* buffer) {
  return result == 0 ? buffer : "unknown error";
}

}  // namespace

std::string SystemErrorText(int error) {
  char buffer[256];
  buffer[0] = '\0';
  return TextOf(strerror_r(error, buffer, sizeof buffer), buffer);
}
