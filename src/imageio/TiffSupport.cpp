#include "imageio/TiffSupport.h"

#include <cstdarg>
#include <cstdio>

namespace {

// The first error names the cause; later ones follow from it.
int KeepError(TIFF*, void* data, const char*, const char* format, va_list arguments) {
  auto* messages = static_cast<TiffMessages*>(data);
  if (messages->error[0] == '\0') {
    std::vsnprintf(messages->error, sizeof messages->error, format, arguments);
  }
  return 1;  // handled: the library's own handler stays silent
}

// Warnings (tags the library does not know, directory quirks it works around) leave the
// picture readable and are not printed.
int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

TIFFOpenOptions* KeepTiffMessages(TiffMessages& messages) {
  messages.error[0] = '\0';
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options, KeepError, &messages);
  TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreWarning, &messages);
  return options;
}
