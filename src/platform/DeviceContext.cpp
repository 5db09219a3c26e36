/*
 * Keeps one process-wide factory pointer that memory contexts are made through; installing another
 * replaces it, and null uninstalls it.
 */
#include "platform/DeviceContext.h"

namespace platform {

namespace {
MemoryDCFactory g_factory = nullptr;
}

std::unique_ptr<DeviceContext> OpenMemoryDC(const PixelBlock& block) {
  if (g_factory == nullptr || !block.IsValid()) return nullptr;
  return g_factory(block);
}

void InstallMemoryDCFactory(MemoryDCFactory factory) { g_factory = factory; }

}  // namespace platform
