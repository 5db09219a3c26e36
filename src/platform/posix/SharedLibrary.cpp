#include "platform/SharedLibrary.h"

#include <dlfcn.h>

namespace platform {

namespace {

std::string LastError() {
  const char* text = dlerror();
  return text != nullptr ? text : "unknown error";
}

}  // namespace

SharedLibrary::SharedLibrary(const char* name, Lifetime lifetime) : lifetime_(lifetime) {
  // Local: the library's symbols serve only the lookups made through this object.
  handle_ = dlopen(name, RTLD_NOW | RTLD_LOCAL | (lifetime == KeptInProcess ? RTLD_NODELETE : 0));
  if (handle_ == nullptr) error_ = LastError();
}

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr && lifetime_ == UnloadedWithThis) dlclose(handle_);
}

void* SharedLibrary::Find(const char* symbol) {
  if (handle_ == nullptr) return nullptr;
  dlerror();
  void* address = dlsym(handle_, symbol);
  if (address == nullptr) error_ = LastError();
  return address;
}

}  // namespace platform
