// One libFuzzer target per image format: the input is a whole file, loaded through
// CImageFile with the format code this target is built for (ORV_FUZZ_FORMAT).
#include <cstddef>
#include <cstdint>

#include "HeapBound.h"
#include "MemoryFile.h"
#include "image/MemoryImage.h"
#include "imageio/CImageFile.h"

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
  heap_bound::Check(start);
  return 0;
}
