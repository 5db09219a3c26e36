#include "image/PixelStorage.h"

#include <sys/mman.h>

#include <cstdlib>

namespace {

constexpr size_t kHugePage = size_t{2} << 20;
// Below this the ordinary heap serves.
constexpr size_t kHugeBlockMinimum = 4 * kHugePage;

}  // namespace

uint8_t* AllocatePixelStorage(size_t bytes) {
  if (bytes < kHugeBlockMinimum) {
    return static_cast<uint8_t*>(std::malloc(bytes > 0 ? bytes : 1));
  }
  void* block = nullptr;
  if (posix_memalign(&block, kHugePage, bytes) != 0) return nullptr;
#ifdef MADV_HUGEPAGE
  // Only the whole huge pages: the tail keeps small pages, so nothing past the block is
  // ever made resident. A hint; refusing it changes nothing.
  (void)madvise(block, bytes / kHugePage * kHugePage, MADV_HUGEPAGE);
#endif
  return static_cast<uint8_t*>(block);
}

void FreePixelStorage(uint8_t* block) { std::free(block); }
