/*
 * Takes a snapshot of process and thread state in the constructor and writes it back in Restore,
 * which the destructor also calls. Locales, signal actions and environment entries are compared
 * first and written only where they differ; the signal mask is set unconditionally. Restore leaves
 * the snapshot unaltered, so it can run more than once.
 */
#include "platform/HostState.h"

#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <map>

extern char** environ;

namespace platform {

namespace {

std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// Copies the strings, so the list stays usable while Restore's unsetenv calls rearrange environ.
std::vector<std::string> CurrentEnvironment() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    entries.emplace_back(*entry);
  return entries;
}

}  // namespace

HostState::HostState() {
  if (const char* locale = setlocale(LC_ALL, nullptr)) locale_ = locale;
  threadLocale_ = uselocale(nullptr);
  // Numbering starts at 1; a signal whose action cannot be read is marked and later left alone.
  for (int signal = 1; signal < NSIG; ++signal)
    actionKept_[signal] = sigaction(signal, nullptr, &actions_[signal]) == 0;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask_);
  // O_PATH needs no read permission on the folder and still serves fchdir.
  folder_ = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  environment_ = CurrentEnvironment();
}

HostState::~HostState() {
  Restore();
  if (folder_ >= 0) close(folder_);
}

void HostState::Restore() {
  if (!locale_.empty()) {
    const char* now = setlocale(LC_ALL, nullptr);
    if (now == nullptr || locale_ != now) setlocale(LC_ALL, locale_.c_str());
  }
  if (uselocale(nullptr) != threadLocale_) uselocale(threadLocale_);
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction now;
    if (!actionKept_[signal] || sigaction(signal, nullptr, &now) != 0) continue;
    // Compared by handler and flags only: the kernel fills just part of a read-back mask.
    const bool same = now.sa_handler == actions_[signal].sa_handler &&
                      now.sa_flags == actions_[signal].sa_flags;
    if (!same) sigaction(signal, &actions_[signal], nullptr);
  }
  pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
  if (folder_ >= 0) {
    // A folder that can no longer be entered leaves nothing better to do.
    [[maybe_unused]] const int entered = fchdir(folder_);
  }

  std::map<std::string, std::string> kept;
  for (const std::string& entry : environment_) kept.emplace(NameOf(entry), entry);
  // Saved A=1, B=2 against current A=1, B=3, C=4: C is unset, A leaves the map, and B stays to be
  // set back to 2.
  for (const std::string& entry : CurrentEnvironment()) {
    const std::string name = NameOf(entry);
    auto found = kept.find(name);
    if (found == kept.end()) {
      unsetenv(name.c_str());
    } else if (found->second == entry) {
      kept.erase(found);
    }
  }
  // What is left was removed or changed.
  for (const auto& [name, entry] : kept) {
    // Cuts at the first equals sign, so A=b=c gives the value b=c.
    const size_t equals = entry.find('=');
    setenv(name.c_str(), equals == std::string::npos ? "" : entry.c_str() + equals + 1, 1);
  }
}

}  // namespace platform
