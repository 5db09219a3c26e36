#include "imageio/TiffSupport.h"

#include <cstdarg>
#include <cstdio>

#include "imageio/FailureReason.h"
#include "platform/SharedLibrary.h"

namespace {

struct LoadedLibtiff {
  platform::SharedLibrary library{ORV_LIBTIFF_SONAME, platform::SharedLibrary::UnloadedWithThis};
  Libtiff functions;

  LoadedLibtiff() {
    bool found = library.IsLoaded();
#define ORV_TIFF_RESOLVE(name) found = found && library.Resolve("TIFF" #name, functions.name);
    ORV_TIFF_FUNCTIONS(ORV_TIFF_RESOLVE)
#undef ORV_TIFF_RESOLVE
    functions.loaded = found;
    if (!found) {
      functions.failure = LibraryMissing("TIFF", ORV_LIBTIFF_SONAME, library.Error());
    }
  }
};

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

const Libtiff& Tiff() {
  static const LoadedLibtiff libtiff;
  return libtiff.functions;
}

TIFFOpenOptions* KeepTiffMessages(TiffMessages& messages) {
  messages.error[0] = '\0';
  const Libtiff& libtiff = Tiff();
  TIFFOpenOptions* options = libtiff.OpenOptionsAlloc();
  if (options == nullptr) return nullptr;
  libtiff.OpenOptionsSetErrorHandlerExtR(options, KeepError, &messages);
  libtiff.OpenOptionsSetWarningHandlerExtR(options, IgnoreWarning, &messages);
  return options;
}
