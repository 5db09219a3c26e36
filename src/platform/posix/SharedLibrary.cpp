#include "platform/SharedLibrary.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace platform {

namespace {

std::string LastError() {
  const char* text = dlerror();
  return text != nullptr ? text : "unknown error";
}

struct FreeDeleter {
  void operator()(void* block) const { std::free(block); }
};

// The folders the dynamic linker searches for a library that the binary holding this code
// loads: its runpath ($ORIGIN expanded) among them.
std::vector<std::string> SearchFolders() {
  Dl_info info{};
  link_map* own = nullptr;
  if (dladdr1(reinterpret_cast<void*>(&SearchFolders), &info, reinterpret_cast<void**>(&own),
              RTLD_DL_LINKMAP) == 0 ||
      own == nullptr) {
    return {};
  }
  void* program = dlopen(nullptr, RTLD_LAZY);
  link_map* programMap = nullptr;
  if (program != nullptr) dlinfo(program, RTLD_DI_LINKMAP, &programMap);
  // A shared object is found among those loaded by the name it was loaded by.
  void* self = own == programMap ? program : dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  std::vector<std::string> folders;
  Dl_serinfo size{};
  if (self != nullptr && dlinfo(self, RTLD_DI_SERINFOSIZE, &size) == 0) {
    const std::unique_ptr<Dl_serinfo, FreeDeleter> paths(
        static_cast<Dl_serinfo*>(std::malloc(size.dls_size)));
    if (paths != nullptr && dlinfo(self, RTLD_DI_SERINFOSIZE, paths.get()) == 0 &&
        dlinfo(self, RTLD_DI_SERINFO, paths.get()) == 0) {
      for (unsigned i = 0; i < paths->dls_cnt; ++i)
        folders.emplace_back(paths->dls_serpath[i].dls_name);
    }
  }
  if (self != nullptr && self != program) dlclose(self);
  if (program != nullptr) dlclose(program);
  return folders;
}

}  // namespace

SharedLibrary::SharedLibrary(const char* name, Lifetime lifetime) : lifetime_(lifetime) {
  // Local: the library's symbols serve only the lookups made through this object.
  const int flags = RTLD_NOW | RTLD_LOCAL | (lifetime == KeptInProcess ? RTLD_NODELETE : 0);
  handle_ = dlopen(name, flags);
  if (handle_ != nullptr) return;
  error_ = LastError();
  // A sanitizer's runtime wraps dlopen, and the dynamic linker then searches the runpath of
  // the runtime instead of this binary's: the name is looked for again in this binary's
  // folders.
  if (std::strchr(name, '/') != nullptr) return;
  for (const std::string& folder : SearchFolders()) {
    const std::string path = folder + "/" + name;
    if (access(path.c_str(), F_OK) != 0) continue;
    handle_ = dlopen(path.c_str(), flags);
    if (handle_ != nullptr) {
      error_.clear();
      return;
    }
    error_ = LastError();
  }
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
