#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The cores this process may run on (its affinity mask), at least 1. What "-j" defaults to.
int DefaultWorkerCount();

// A fixed set of threads for orv's own work; the module never starts one.
//
// A pool of N runs work on N threads: the N - 1 it starts at construction and the calling
// thread while it waits in ParallelFor or Wait. A pool of 1 starts none and runs everything
// on the caller, in order. Work must not depend on which thread runs it: a build split over
// the pool gives the same bytes at every N.
//
// An exception a task throws is caught on its thread; the first one is thrown again from the
// Wait or ParallelFor that waits for it.
class WorkerPool {
 public:
  // threadCount below 1 counts as 1.
  explicit WorkerPool(int threadCount);
  // Runs what is still queued, then stops the threads.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int ThreadCount() const { return threadCount_; }

  // Calls body(begin, end) for consecutive chunks covering [first, last), each at most
  // chunkSize long (below 1 counts as 1), on the pool's threads, and returns when every chunk
  // is done. Nothing is called for an empty range. May be called from inside a task: the
  // calling thread runs chunks itself, so it never waits for a thread that is waiting too.
  void ParallelFor(int64_t first, int64_t last, int64_t chunkSize,
                   const std::function<void(int64_t begin, int64_t end)>& body);

  // Queues a task. It may start at once on a pool thread, or only when the owner calls Wait.
  void Submit(std::function<void()> task);
  // Runs queued tasks on the calling thread too, and returns when every task submitted so far
  // has finished. Called by the pool's owner, never from inside a task.
  void Wait();

 private:
  struct Loop;
  void WorkerMain();
  // Takes one queued task and runs it; false when the queue was empty.
  bool RunOneQueued(std::unique_lock<std::mutex>& lock);
  static void RunChunks(Loop& loop);

  int threadCount_ = 1;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable workAvailable_;
  std::condition_variable taskFinished_;
  std::deque<std::function<void()>> queue_;
  int64_t unfinished_ = 0;  // submitted tasks not yet finished
  std::exception_ptr taskFailure_;
  bool stopping_ = false;
  bool started_ = false;  // every thread has been started (under mutex_)
  std::condition_variable allStarted_;
};
