#pragma once
#include <cstdint>

// The most pixels a reader accepts from a header it cannot check against its data (a
// compressed format). 268 megapixels: no photograph reaches it, while 3 bytes per pixel
// still fit comfortably in the address space of a 64-bit process.
constexpr int64_t kMaxImagePixels = int64_t{1} << 28;
