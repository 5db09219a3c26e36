#pragma once
#include <string>

namespace platform {

// A shared library opened at run time, for code that needs it only for some inputs: a
// process that never reads such an input never loads it (nor what it links), which keeps
// start-up short. Opened by name, searched as the dynamic linker searches (the runpath of the
// binary holding this code, then the system's folders), also where a sanitizer's runtime
// wraps dlopen.
class SharedLibrary {
 public:
  // What becomes of the library when this object goes: unloaded with it, or kept loaded for
  // the rest of the process (for a library that would leak what it set up at its load, or
  // that can never be unloaded anyway).
  enum Lifetime { UnloadedWithThis, KeptInProcess };

  SharedLibrary(const char* name, Lifetime lifetime);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  bool IsLoaded() const { return handle_ != nullptr; }

  // Looks up a function by its name into `function`; false (and the error set) when the
  // library is not loaded or has no such symbol.
  template <typename Function>
  bool Resolve(const char* symbol, Function& function) {
    function = reinterpret_cast<Function>(Find(symbol));
    return function != nullptr;
  }

  // Why the library or its last symbol could not be had: the dynamic linker's text.
  const std::string& Error() const { return error_; }

 private:
  void* Find(const char* symbol);

  void* handle_ = nullptr;
  Lifetime lifetime_;
  std::string error_;
};

}  // namespace platform
