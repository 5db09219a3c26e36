#pragma once
#include <cstdint>

// The most pixels a reader accepts from a header it cannot check against its data (a
// compressed format). 268 megapixels: no photograph reaches it, while 3 bytes per pixel
// still fit comfortably in the address space of a 64-bit process.
constexpr int64_t kMaxImagePixels = int64_t{1} << 28;

// The most memory one decode may take: the picture together with the buffers a library
// keeps beside it (a progressive JPEG's coefficients, a TIFF codec's whole strip). About
// 1 GB, so that a process holding it stays within 1.1 GB.
constexpr int64_t kMaxDecodeBytes = int64_t{1000} << 20;
