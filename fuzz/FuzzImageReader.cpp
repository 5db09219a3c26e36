// One libFuzzer target per image format: the input is a whole file, loaded through
// CImageFile with the format code this target is built for (ORV_FUZZ_FORMAT).
#include <cstddef>
#include <cstdint>

#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "HeapBound.h"
#include "MemoryFile.h"
#include "image/MemoryImage.h"
#include "imageio/CImageFile.h"
#include "imageio/DecodeThreads.h"

#ifdef ORV_FUZZ_UPRIGHT_BY_LENGTH
// libheif 1.15 decodes an AVIF's alpha plane with dav1d whatever decoder the picture asks
// for, and dav1d keeps 40 bytes of each decoder it closes: a leak of the library's, not of
// the reader.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libdav1d.so\n";
}
#endif

// Keeps the sample reads below from being optimised away.
volatile unsigned g_sampleSum;

#ifdef ORV_FUZZ_BANDS
namespace {

// The input loaded with threads lent, whole and in a part the input's length picks, beside
// the load on one thread: where the file is decoded in bands, the loads must end alike, the
// same failure or the same bytes. The tasks run here one after another, the last first.
void CompareWithBands(const char* path, size_t size) {
  const PhotoRegion regions[] = {{}, {static_cast<int32_t>(size % 61), static_cast<int32_t>(size % 53),
                                      static_cast<int32_t>(size % 61) + 70,
                                      static_cast<int32_t>(size % 53) + 45}};
  for (const PhotoRegion& region : regions) {
    MemoryImage serial;
    CImageFile one;
    one.SetDecodeRegion(region, true);
    const bool serialLoaded = one.Load(path, serial, ORV_FUZZ_FORMAT, LoadKeepApp1);
    DecodeThreads threads;
    threads.count = 3;
    threads.parallelFor = [](int tasks, const std::function<void(int)>& work) {
      for (int task = tasks - 1; task >= 0; --task) work(task);
    };
    MemoryImage banded;
    CImageFile lent;
    lent.SetDecodeRegion(region, true);
    lent.SetDecodeThreads(&threads);
    const bool bandedLoaded = lent.Load(path, banded, ORV_FUZZ_FORMAT, LoadKeepApp1);
    if (serialLoaded != bandedLoaded || one.FailureReason() != lent.FailureReason()) __builtin_trap();
    if (!serialLoaded) continue;
    if (serial.Width() != banded.Width() || serial.Height() != banded.Height() ||
        one.LoadedPart().left != lent.LoadedPart().left || one.LoadedPart().top != lent.LoadedPart().top)
      __builtin_trap();
    const size_t rowBytes = static_cast<size_t>(serial.Width()) * serial.BytesPerPixel();
    for (int y = 0; y < serial.Height(); ++y)
      if (std::memcmp(serial.PictureRow(y), banded.PictureRow(y), rowBytes) != 0) __builtin_trap();
  }
}

}  // namespace
#endif

#ifdef ORV_FUZZ_PNG_SPLIT
namespace {

// The input loaded with a second thread lent, whole and in a part the input's length picks,
// beside the load without: a plain file is then inflated and unfiltered on two threads, and
// anything else left to the library's reader, so the loads must end alike, the same failure
// or the same bytes, in the picture's own layout and as the dialog asks for it.
void CompareWithSplit(const char* path, size_t size) {
  const PhotoRegion regions[] = {{}, {static_cast<int32_t>(size % 61), static_cast<int32_t>(size % 53),
                                      static_cast<int32_t>(size % 61) + 70,
                                      static_cast<int32_t>(size % 53) + 45}};
  const int flags = size % 3 == 0 ? 0 : LoadPreferBgr | LoadFlattenPng;
  for (const PhotoRegion& region : regions) {
    MemoryImage serial;
    CImageFile one;
    one.SetDecodeRegion(region, false);
    const bool serialLoaded = one.Load(path, serial, ORV_FUZZ_FORMAT, flags);
    DecodeThreads threads;
    threads.count = 2;
    threads.alongside = [](const std::function<void()>& first, const std::function<void()>& second) {
      std::thread beside(second);
      first();
      beside.join();
      return true;
    };
    MemoryImage split;
    CImageFile lent;
    lent.SetDecodeRegion(region, false);
    lent.SetDecodeThreads(&threads);
    const bool splitLoaded = lent.Load(path, split, ORV_FUZZ_FORMAT, flags);
    if (serialLoaded != splitLoaded || one.FailureReason() != lent.FailureReason()) __builtin_trap();
    if (!serialLoaded) continue;
    if (serial.Width() != split.Width() || serial.Height() != split.Height() ||
        serial.Format() != split.Format() || one.LoadedPart().left != lent.LoadedPart().left ||
        one.LoadedPart().top != lent.LoadedPart().top)
      __builtin_trap();
    const size_t rowBytes = static_cast<size_t>(serial.Width()) * serial.BytesPerPixel();
    for (int y = 0; y < serial.Height(); ++y)
      if (std::memcmp(serial.PictureRow(y), split.PictureRow(y), rowBytes) != 0) __builtin_trap();
  }
}

}  // namespace
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemoryFile file;
  if (!file.Hold(data, size)) return 0;
  const long long start = heap_bound::Start();
  MemoryImage image;
  CImageFile codec;
#ifdef ORV_FUZZ_UPRIGHT_BY_LENGTH
  codec.SetDecodeRegion(PhotoRegion{}, size % 2 != 0);
#endif
  if (codec.Load(file.Path(), image, ORV_FUZZ_FORMAT, LoadKeepApp1 | LoadEstimateQuality)) {
    // Read every sample: a row table entry pointing outside the pixels faults here.
    const int rowBytes = image.Width() * image.BytesPerPixel();
    unsigned sum = 0;
    for (int k = 0; k < image.Height(); ++k) {
      const uint8_t* row = image.Rows()[k];
      for (int i = 0; i < rowBytes; ++i) sum += row[i];
    }
    g_sampleSum = sum;
  }
#ifdef ORV_FUZZ_BANDS
  CompareWithBands(file.Path().c_str(), size);
#endif
#ifdef ORV_FUZZ_PNG_SPLIT
  CompareWithSplit(file.Path().c_str(), size);
#endif
  heap_bound::Check(start);
  return 0;
}
