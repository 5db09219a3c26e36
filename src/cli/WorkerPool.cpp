#include "cli/WorkerPool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>

int DefaultWorkerCount() {
  // Grow the mask until it holds every CPU the kernel knows of.
  for (int cpus = 1024; cpus <= (1 << 20); cpus *= 4) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (set == nullptr) break;
    const size_t bytes = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(bytes, set);
    const bool read = sched_getaffinity(0, bytes, set) == 0;
    const int count = read ? CPU_COUNT_S(bytes, set) : 0;
    CPU_FREE(set);
    if (read) return std::max(count, 1);
    if (errno != EINVAL) break;
  }
  return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
}

// One ParallelFor: chunks are claimed by number, by the caller and by helper tasks alike.
// Shared, because a helper may start after the caller has already returned.
struct WorkerPool::Loop {
  int64_t first = 0;
  int64_t last = 0;
  int64_t chunkSize = 1;
  int64_t chunkCount = 0;
  const std::function<void(int64_t, int64_t)>* body = nullptr;
  std::atomic<int64_t> nextChunk{0};
  std::mutex mutex;
  std::condition_variable done;
  int64_t finishedChunks = 0;  // under mutex
  std::exception_ptr failure;  // under mutex
};

WorkerPool::WorkerPool(int threadCount) : threadCount_(std::max(threadCount, 1)) {
  threads_.resize(static_cast<size_t>(threadCount_ - 1));
  if (threads_.empty()) return;
  // The first thread starts the others: the caller goes on after starting one (a thread
  // takes some 40 us to start), and work queued meanwhile waits for the threads already
  // there, or for the caller.
  threads_[0] = std::thread([this] {
    size_t started = 1;
    try {
      for (; started < threads_.size(); ++started)
        threads_[started] = std::thread([this] { WorkerMain(); });
    } catch (const std::system_error&) {
      // Fewer threads than asked for: the work still gets done, by those there and the caller.
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      started_ = true;
    }
    allStarted_.notify_all();
    WorkerMain();
  });
}

WorkerPool::~WorkerPool() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Every thread is there before any is joined.
    if (!threads_.empty()) allStarted_.wait(lock, [this] { return started_; });
    while (RunOneQueued(lock)) {
    }
    stopping_ = true;
  }
  workAvailable_.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

bool WorkerPool::RunOneQueued(std::unique_lock<std::mutex>& lock) {
  if (queue_.empty()) return false;
  std::function<void()> task = std::move(queue_.front());
  queue_.pop_front();
  lock.unlock();
  std::exception_ptr failure;
  try {
    task();
  } catch (...) {
    failure = std::current_exception();
  }
  task = nullptr;  // its captures go before the count says it is done
  lock.lock();
  if (failure && !taskFailure_) taskFailure_ = failure;
  if (--unfinished_ == 0) taskFinished_.notify_all();
  return true;
}

void WorkerPool::WorkerMain() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    workAvailable_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, nothing left
    RunOneQueued(lock);
  }
}

void WorkerPool::Submit(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(task));
    ++unfinished_;
  }
  workAvailable_.notify_one();
}

void WorkerPool::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (RunOneQueued(lock)) {
  }
  taskFinished_.wait(lock, [this] { return unfinished_ == 0; });
  if (taskFailure_) {
    std::exception_ptr failure = taskFailure_;
    taskFailure_ = nullptr;
    std::rethrow_exception(failure);
  }
}

void WorkerPool::RunChunks(Loop& loop) {
  for (;;) {
    const int64_t chunk = loop.nextChunk.fetch_add(1, std::memory_order_relaxed);
    if (chunk >= loop.chunkCount) return;
    const int64_t begin = loop.first + chunk * loop.chunkSize;
    const int64_t end = std::min(loop.last, begin + loop.chunkSize);
    std::exception_ptr failure;
    try {
      (*loop.body)(begin, end);
    } catch (...) {
      failure = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(loop.mutex);
    if (failure && !loop.failure) loop.failure = failure;
    if (++loop.finishedChunks == loop.chunkCount) loop.done.notify_all();
  }
}

void WorkerPool::ParallelFor(int64_t first, int64_t last, int64_t chunkSize,
                             const std::function<void(int64_t, int64_t)>& body) {
  if (last <= first) return;
  chunkSize = std::max<int64_t>(chunkSize, 1);
  const int64_t length = last - first;
  const int64_t chunkCount = length / chunkSize + (length % chunkSize != 0 ? 1 : 0);
  if (threadCount_ == 1 || chunkCount == 1) {
    for (int64_t begin = first; begin < last; begin += std::min(chunkSize, last - begin))
      body(begin, std::min(last, begin + chunkSize));
    return;
  }
  auto loop = std::make_shared<Loop>();
  loop->first = first;
  loop->last = last;
  loop->chunkSize = chunkSize;
  loop->chunkCount = chunkCount;
  loop->body = &body;
  // Helpers that start after every chunk is claimed return at once and never touch body.
  const int64_t helpers = std::min<int64_t>(threadCount_ - 1, chunkCount - 1);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int64_t i = 0; i < helpers; ++i) {
      queue_.push_back([loop] { RunChunks(*loop); });
      ++unfinished_;
    }
  }
  // One thread woken a helper: waking every idle thread for a loop of two chunks costs more
  // than the chunks.
  for (int64_t i = 0; i < helpers; ++i) workAvailable_.notify_one();
  RunChunks(*loop);
  std::unique_lock<std::mutex> lock(loop->mutex);
  loop->done.wait(lock, [&] { return loop->finishedChunks == loop->chunkCount; });
  if (loop->failure) std::rethrow_exception(loop->failure);
}
