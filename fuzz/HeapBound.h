#pragma once
// The memory bound a small file is held to, checked on the heap: the most bytes live at
// once while one input is read, counted by the sanitizer's allocation hooks, which see the
// libraries' allocations as well as ours. An input that goes beyond it is a finding.
// (libFuzzer's resident-size limit also counts the sanitizer's shadow memory and the
// fuzzer's own corpus, so it can only be a backstop above the bound.)
#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>

namespace heap_bound {

constexpr long long kMostBytes = 300LL << 20;

// Bytes allocated less bytes freed since the hooks were installed (blocks older than that
// make it drift below zero as they go, which the differences below do not mind), and the
// highest value since the last Start.
inline std::atomic<long long> g_live{0};
inline std::atomic<long long> g_peak{0};

inline void OnAllocate(const volatile void*, size_t size) {
  const long long live = g_live.fetch_add(static_cast<long long>(size)) + static_cast<long long>(size);
  long long peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
}

// Called while the block is still allocated, so its size can be asked for.
inline void OnFree(const volatile void* block) {
  if (block == nullptr) return;
  g_live.fetch_sub(static_cast<long long>(
      __sanitizer_get_allocated_size(const_cast<const void*>(block))));
}

// Installs the hooks once and starts a new measure; returns the live bytes at the start.
inline long long Start() {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnAllocate, OnFree) != 0;
  (void)installed;
  const long long live = g_live.load();
  g_peak.store(live);
  return live;
}

// Ends the process, which libFuzzer reports as a crash with its input, when the heap grew
// by more than the bound since `start`.
inline void Check(long long start) {
  if (g_peak.load() - start > kMostBytes) std::abort();
}

}  // namespace heap_bound
