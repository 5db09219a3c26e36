// The input is the payload of an APP1 marker ("Exif", 0, 0, then a TIFF structure).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "HeapBound.h"
#include "imageio/ExifReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const long long start = heap_bound::Start();
  const ExifInfo info = ParseExif(data, size);
  // No value that is not finite may leave the parser.
  if (!std::isfinite(info.focalLength) || !std::isfinite(info.sensorWidth) ||
      !std::isfinite(info.focalPlaneXResolution) || !std::isfinite(info.focalPlaneUnit)) {
    std::abort();
  }
  heap_bound::Check(start);
  return 0;
}
