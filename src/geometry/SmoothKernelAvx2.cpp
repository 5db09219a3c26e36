// The smooth build's kernel for AVX2: the plain kernel's operations four lanes at a time
// and byte shuffles for the pixel reads (built for AVX2 without FMA, so nothing is fused).
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "geometry/SmoothKernel.h"

#pragma GCC push_options
#pragma GCC target("avx2")

namespace smooth_kernel {

namespace {
#define ORV_SMOOTH_SHUFFLE 1
#include "geometry/SmoothKernel.inc"
#undef ORV_SMOOTH_SHUFFLE
}  // namespace

void AverageRunAvx2(int bytesPerPixel, const Run& run, const LevelView& level, uint8_t* out) {
  AverageRunFor(bytesPerPixel, run, level, out);
}

void RowExtentsAvx2(const double (&m)[3][3], int i, int w, double* along, double* across) {
  RowExtentsFor<true>(m, i, w, along, across);
}

void RowSquaresAvx2(const double (&m)[3][3], int i, int w, double* along2, double* across2) {
  RowExtentsFor<false>(m, i, w, along2, across2);
}

}  // namespace smooth_kernel

#pragma GCC pop_options
