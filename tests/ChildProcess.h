#pragma once
// Runs part of a test in a forked child, so that limits it sets (file size, descriptors),
// signals it ignores and crashes it meets leave the test process as it was.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace child_process {

// How a child ended: its exit status, or the signal that ended it.
struct Ending {
  bool exited = false;
  int status = -1;  // exit status when exited
  int signal = 0;   // the ending signal otherwise
};

// Runs body in a child, which exits with body's result.
inline Ending Run(const std::function<int()>& body) {
  Ending ending;
  const pid_t child = fork();
  if (child < 0) return ending;
  if (child == 0) _exit(body());
  int raw = 0;
  if (waitpid(child, &raw, 0) != child) return ending;
  ending.exited = WIFEXITED(raw);
  ending.status = ending.exited ? WEXITSTATUS(raw) : -1;
  ending.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
  return ending;
}

}  // namespace child_process
