#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "cli/WorkerPool.h"

namespace {

// Every index of the range is visited exactly once, in chunks no longer than asked, for
// pools of one thread (no threads started) and of several.
TEST(WorkerPool, ParallelForCoversTheRangeOnce) {
  struct Case {
    int threads;
    int64_t first, last, chunk;
  };
  const Case cases[] = {
      {1, 0, 100, 7},  {4, 0, 100, 7}, {4, -5, 3, 1},  {8, 10, 11, 64},
      {3, 0, 1000, 0}, {16, 0, 5, 1},  {4, 50, 50, 4}, {4, 7, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.threads << " threads [" << c.first << ", " << c.last << ") by " << c.chunk);
    WorkerPool pool(c.threads);
    const int64_t length = c.last > c.first ? c.last - c.first : 0;
    std::vector<std::atomic<int>> visits(static_cast<size_t>(length));
    std::atomic<bool> tooLong{false};
    pool.ParallelFor(c.first, c.last, c.chunk, [&](int64_t begin, int64_t end) {
      if (end - begin > std::max<int64_t>(c.chunk, 1) || end <= begin) tooLong = true;
      for (int64_t i = begin; i < end; ++i) ++visits[static_cast<size_t>(i - c.first)];
    });
    EXPECT_FALSE(tooLong);
    for (size_t i = 0; i < visits.size(); ++i) EXPECT_EQ(visits[i], 1) << "index " << i;
  }
}

TEST(WorkerPool, WaitReturnsAfterEverySubmittedTask) {
  WorkerPool pool(4);
  std::atomic<int> done{0};
  for (int round = 1; round <= 3; ++round) {
    for (int i = 0; i < 100; ++i) pool.Submit([&] { ++done; });
    pool.Wait();
    EXPECT_EQ(done, 100 * round);
  }
}

// A task that splits its own work over the same pool (a batch whose photographs each build
// over the pool) finishes even when every thread is busy with such a task.
TEST(WorkerPool, TasksMayRunParallelForsOnTheirOwnPool) {
  WorkerPool pool(3);
  std::atomic<int64_t> sum{0};
  for (int t = 0; t < 12; ++t)
    pool.Submit([&] {
      pool.ParallelFor(0, 1000, 10, [&](int64_t begin, int64_t end) {
        for (int64_t i = begin; i < end; ++i) sum += i;
      });
    });
  pool.Wait();
  EXPECT_EQ(sum, 12 * (999 * 1000 / 2));
}

TEST(WorkerPool, ExceptionsReachTheWaiter) {
  WorkerPool pool(4);
  EXPECT_THROW(pool.ParallelFor(0, 100, 1,
                                [](int64_t begin, int64_t) {
                                  if (begin == 37) throw std::runtime_error("chunk");
                                }),
               std::runtime_error);
  std::atomic<int> done{0};
  pool.Submit([] { throw std::runtime_error("task"); });
  for (int i = 0; i < 10; ++i) pool.Submit([&] { ++done; });
  EXPECT_THROW(pool.Wait(), std::runtime_error);
  EXPECT_EQ(done, 10);
  pool.Wait();  // the failure was reported once
}

// Also while the pool's first thread is still starting the others.
TEST(WorkerPool, DestructionRunsWhatIsQueued) {
  for (const int threads : {2, 16}) {
    SCOPED_TRACE(threads);
    std::atomic<int> done{0};
    {
      WorkerPool pool(threads);
      for (int i = 0; i < 50; ++i) pool.Submit([&] { ++done; });
    }
    EXPECT_EQ(done, 50);
    WorkerPool unused(threads);
  }
}

}  // namespace
