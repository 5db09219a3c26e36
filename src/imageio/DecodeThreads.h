#pragma once
#include <functional>
#include <string>

// Threads a caller lends the loads that follow (the module never lends any): a JPEG coded
// in restart intervals is then decoded in bands of rows on them, and a plain PNG inflated on
// the load's thread while a second one unfilters its rows, with the bytes one thread gives.
// The load says how it went.
struct DecodeThreads {
  // The threads parallelFor runs on; bands are cut for that many.
  int count = 1;
  // Calls work(task) for every task in [0, tasks), in any order and on any threads, and
  // returns once every call has returned.
  std::function<void(int tasks, const std::function<void(int task)>& work)> parallelFor;
  // Runs first on the calling thread and second on a thread of its own at the same time,
  // and returns once both have returned; false, having run neither, when no thread could be
  // started. Empty where no thread may be started for the load.
  std::function<bool(const std::function<void()>& first, const std::function<void()>& second)>
      alongside;
  // Set by a JPEG load: empty when its rows were decoded in bands, else why they were
  // decoded on one thread ("no restart markers"); emptied by a PNG load decoded on two
  // threads. Other loads leave it as it was.
  std::string oneThreadReason;
};
