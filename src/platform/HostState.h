#pragma once
#include <locale.h>
#include <signal.h>

#include <string>
#include <vector>

namespace platform {

// What a module keeps of the process it runs in while one of its entry points runs: the
// locale of every category (the process's and the calling thread's), every signal's
// disposition and the thread's signal mask, the working folder and the environment. Made at
// the start of an entry point; Restore (and the destructor) puts back all of it, whatever the
// libraries the module uses changed meanwhile.
class HostState {
 public:
  HostState();
  ~HostState();
  HostState(const HostState&) = delete;
  HostState& operator=(const HostState&) = delete;

  void Restore();

 private:
  std::string locale_;
  locale_t threadLocale_;
  struct sigaction actions_[NSIG];
  bool actionKept_[NSIG] = {};
  sigset_t mask_;
  int folder_ = -1;  // the working folder, opened so that it comes back even when renamed
  std::vector<std::string> environment_;
};

}  // namespace platform
