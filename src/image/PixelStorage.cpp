#include "image/PixelStorage.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t kHugePage = size_t{2} << 20;
// Below this the ordinary heap serves.
constexpr size_t kHugeBlockMinimum = 4 * kHugePage;
// Above this huge pages cost more than they save: decoding into fresh memory on this kind
// of machine took 0.7 of the time with them at 6 to 24 megapixels, the same at 50 and 1.36
// times as long at 96, where the system has to find and clear that many 2 MB pages at once.
constexpr size_t kHugeBlockMaximum = size_t{128} << 20;

// Offers the whole huge pages of a block for huge pages where they pay. Only the whole
// huge pages: the tail keeps small pages, so nothing past the block is ever made resident.
// A hint; refusing it changes nothing.
void AdviseHugePages([[maybe_unused]] void* block, [[maybe_unused]] size_t bytes) {
#ifdef MADV_HUGEPAGE
  if (bytes <= kHugeBlockMaximum)
    (void)madvise(block, bytes / kHugePage * kHugePage, MADV_HUGEPAGE);
#endif
}

// The sanitizers see the bounds of heap blocks only; their allocator maps large blocks
// afresh and does not clear them by hand, so those stay unbacked until touched as well.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kZeroedFromHeap = true;
#else
constexpr bool kZeroedFromHeap = false;
#endif

size_t WholePages(size_t bytes) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}

}  // namespace

uint8_t* AllocatePixelStorage(size_t bytes) {
  if (bytes < kHugeBlockMinimum) {
    return static_cast<uint8_t*>(std::malloc(bytes > 0 ? bytes : 1));
  }
  void* block = nullptr;
  if (posix_memalign(&block, kHugePage, bytes) != 0) return nullptr;
  AdviseHugePages(block, bytes);
  return static_cast<uint8_t*>(block);
}

void FreePixelStorage(uint8_t* block) { std::free(block); }

uint8_t* AllocateZeroedPixelStorage(size_t bytes) {
  if (kZeroedFromHeap || bytes < kHugeBlockMinimum) {
    return static_cast<uint8_t*>(std::calloc(bytes > 0 ? bytes : 1, 1));
  }
  // Fresh anonymous pages read zero; a mapping one huge page longer holds a block that
  // starts on a huge-page boundary, and the pages before and after it are given back.
  const size_t length = WholePages(bytes);
  void* mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) munmap(mapped, aligned - start);
  const size_t after = start + length + kHugePage - (aligned + length);
  if (after > 0) munmap(reinterpret_cast<void*>(aligned + length), after);
  auto* block = reinterpret_cast<uint8_t*>(aligned);
  AdviseHugePages(block, bytes);
  return block;
}

void FreeZeroedPixelStorage(uint8_t* block, size_t bytes) {
  if (block == nullptr) return;
  if (kZeroedFromHeap || bytes < kHugeBlockMinimum) {
    std::free(block);
    return;
  }
  munmap(block, WholePages(bytes));
}
