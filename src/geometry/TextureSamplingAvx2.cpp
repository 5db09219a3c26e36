// The AVX2 row kernels. They perform the same double operations as the plain kernels, in
// the same order, four values per instruction: separate multiplies and adds (this file is
// built for AVX2 without FMA, so nothing can be fused), IEEE division, exact floor.
#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "geometry/TextureSampling.h"

#define ORV_AVX2 __attribute__((target("avx2")))

namespace texture_sampling {

namespace {

struct Coefficients {
  __m256d h00, h10, h20, a0, a1, a2, h02, h12, h22;
};

ORV_AVX2 inline Coefficients RowCoefficients(const Source& s, int i) {
  const double di = i;
  return {_mm256_set1_pd(s.h[0][0]),         _mm256_set1_pd(s.h[1][0]),
          _mm256_set1_pd(s.h[2][0]),         _mm256_set1_pd(s.h[0][1] * di),
          _mm256_set1_pd(s.h[1][1] * di),    _mm256_set1_pd(s.h[2][1] * di),
          _mm256_set1_pd(s.h[0][2]),         _mm256_set1_pd(s.h[1][2]),
          _mm256_set1_pd(s.h[2][2])};
}

// Positions of the four pixels whose columns are in dj.
ORV_AVX2 inline void Map4(const Coefficients& c, __m256d dj, __m256d& x, __m256d& y) {
  const __m256d X = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(c.h00, dj), c.a0), c.h02);
  const __m256d Y = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(c.h10, dj), c.a1), c.h12);
  const __m256d Z = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(c.h20, dj), c.a2), c.h22);
  x = _mm256_div_pd(X, Z);
  y = _mm256_div_pd(Y, Z);
}

ORV_AVX2 inline __m256d FirstColumns(int j0) {
  return _mm256_setr_pd(j0, j0 + 1.0, j0 + 2.0, j0 + 3.0);
}

// The photograph test with the low-side tolerance (all lanes set where inside; NaN is
// outside), and the positions moved onto the photograph.
ORV_AVX2 inline __m256d Inside(__m256d& x, __m256d& y, __m256d width, __m256d height) {
  const __m256d low = _mm256_set1_pd(-kEdgeTolerance);
  const __m256d mask = _mm256_and_pd(
      _mm256_and_pd(_mm256_cmp_pd(x, low, _CMP_GE_OQ), _mm256_cmp_pd(x, width, _CMP_LT_OQ)),
      _mm256_and_pd(_mm256_cmp_pd(y, low, _CMP_GE_OQ), _mm256_cmp_pd(y, height, _CMP_LT_OQ)));
  x = _mm256_max_pd(x, _mm256_setzero_pd());
  y = _mm256_max_pd(y, _mm256_setzero_pd());
  return mask;
}

// The four 64-bit lane masks as 32-bit lanes.
ORV_AVX2 inline __m128i NarrowMask(__m256d mask) {
  const __m256i pick = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
  return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(mask), pick));
}

// The 4 bytes at p as doubles; only 3 may be read at the end of a row.
ORV_AVX2 inline __m256d Load4(const uint8_t* p) {
  int32_t word;
  std::memcpy(&word, p, 4);
  return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(word)));
}

ORV_AVX2 inline __m256d Load3(const uint8_t* p) {
  const int32_t word = p[0] | (p[1] << 8) | (p[2] << 16);
  return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(word)));
}

inline void Store(uint8_t* out, uint32_t word, bool mayOverrun) {
  if (mayOverrun) {
    std::memcpy(out, &word, 4);
  } else {
    std::memcpy(out, &word, 3);
  }
}

}  // namespace

ORV_AVX2 void MapRowAvx2(const Source& s, int i, int j0, int count, double* x, double* y) {
  const Coefficients c = RowCoefficients(s, i);
  alignas(32) double xs[kSegment + 4], ys[kSegment + 4];
  __m256d dj = FirstColumns(j0);
  const __m256d four = _mm256_set1_pd(4.0);
  for (int k = 0; k < count; k += 4, dj = _mm256_add_pd(dj, four)) {
    __m256d vx, vy;
    Map4(c, dj, vx, vy);
    _mm256_store_pd(xs + k, vx);
    _mm256_store_pd(ys + k, vy);
  }
  std::memcpy(x, xs, count * sizeof(double));
  std::memcpy(y, ys, count * sizeof(double));
}

ORV_AVX2 void NearestRowAvx2(const Source& s, int i, int j0, int count, bool last, uint8_t* out) {
  const Coefficients c = RowCoefficients(s, i);
  const __m256d width = _mm256_set1_pd(s.width), height = _mm256_set1_pd(s.height);
  const __m256d half = _mm256_set1_pd(0.5), one = _mm256_set1_pd(1.0);
  const __m128i lastX = _mm_set1_epi32(s.width - 1), lastY = _mm_set1_epi32(s.height - 1);
  const __m256d four = _mm256_set1_pd(4.0);
  alignas(16) int32_t px[kSegment + 4], py[kSegment + 4];  // py -1: outside
  __m256d dj = FirstColumns(j0);
  for (int k = 0; k < count; k += 4, dj = _mm256_add_pd(dj, four)) {
    __m256d x, y;
    Map4(c, dj, x, y);
    const __m128i inside = NarrowMask(Inside(x, y, width, height));
    const __m256d fx = _mm256_floor_pd(x), fy = _mm256_floor_pd(y);
    const __m256d rx = _mm256_add_pd(fx, _mm256_and_pd(_mm256_cmp_pd(_mm256_sub_pd(x, fx), half, _CMP_GE_OQ), one));
    const __m256d ry = _mm256_add_pd(fy, _mm256_and_pd(_mm256_cmp_pd(_mm256_sub_pd(y, fy), half, _CMP_GE_OQ), one));
    const __m128i ix = _mm_min_epi32(_mm256_cvttpd_epi32(rx), lastX);
    const __m128i iy = _mm_min_epi32(_mm256_cvttpd_epi32(ry), lastY);
    _mm_store_si128(reinterpret_cast<__m128i*>(px + k), ix);
    _mm_store_si128(reinterpret_cast<__m128i*>(py + k), _mm_blendv_epi8(_mm_set1_epi32(-1), iy, inside));
  }
  const int n = s.bytesPerPixel;
  if (n != 3) {
    for (int k = 0; k < count; ++k, out += n) {
      if (py[k] < 0) {
        std::memset(out, 0, n);
      } else {
        std::memcpy(out, s.rows[py[k]] + static_cast<size_t>(px[k]) * n, n);
      }
    }
    return;
  }
  const int safeX = s.width - 1;  // below it, 4 bytes can be read from a pixel
  for (int k = 0; k < count; ++k, out += 3) {
    const bool mayOverrun = !last || k + 1 < count;
    uint32_t word = 0;
    if (py[k] >= 0) {
      const uint8_t* p = s.rows[py[k]] + static_cast<size_t>(px[k]) * 3;
      if (px[k] < safeX) {
        std::memcpy(&word, p, 4);
      } else {
        word = p[0] | (p[1] << 8) | (p[2] << 16);
      }
    }
    Store(out, word, mayOverrun);
  }
}

ORV_AVX2 void BilinearRowAvx2(const Source& s, int i, int j0, int count, bool last, uint8_t* out) {
  const Coefficients c = RowCoefficients(s, i);
  const __m256d width = _mm256_set1_pd(s.width), height = _mm256_set1_pd(s.height);
  const __m256d one = _mm256_set1_pd(1.0);
  const __m128i lastX = _mm_set1_epi32(s.width - 1), lastY = _mm_set1_epi32(s.height - 1);
  const __m256d four = _mm256_set1_pd(4.0);
  alignas(16) int32_t x0s[kSegment + 4], x1s[kSegment + 4], y0s[kSegment + 4], y1s[kSegment + 4];
  alignas(32) double w00[kSegment + 4], w01[kSegment + 4], w10[kSegment + 4], w11[kSegment + 4];
  __m256d dj = FirstColumns(j0);
  for (int k = 0; k < count; k += 4, dj = _mm256_add_pd(dj, four)) {
    __m256d x, y;
    Map4(c, dj, x, y);
    const __m128i inside = NarrowMask(Inside(x, y, width, height));
    const __m256d fx = _mm256_floor_pd(x), fy = _mm256_floor_pd(y);
    const __m256d cx = _mm256_add_pd(fx, _mm256_and_pd(_mm256_cmp_pd(x, fx, _CMP_GT_OQ), one));
    const __m256d cy = _mm256_add_pd(fy, _mm256_and_pd(_mm256_cmp_pd(y, fy, _CMP_GT_OQ), one));
    const __m256d u = _mm256_sub_pd(x, fx), v = _mm256_sub_pd(y, fy);
    const __m256d ou = _mm256_sub_pd(one, u), ov = _mm256_sub_pd(one, v);
    _mm256_store_pd(w00 + k, _mm256_mul_pd(ou, ov));
    _mm256_store_pd(w01 + k, _mm256_mul_pd(ou, v));
    _mm256_store_pd(w10 + k, _mm256_mul_pd(u, ov));
    _mm256_store_pd(w11 + k, _mm256_mul_pd(u, v));
    _mm_store_si128(reinterpret_cast<__m128i*>(x0s + k), _mm256_cvttpd_epi32(fx));
    _mm_store_si128(reinterpret_cast<__m128i*>(x1s + k), _mm_min_epi32(_mm256_cvttpd_epi32(cx), lastX));
    _mm_store_si128(reinterpret_cast<__m128i*>(y0s + k),
                    _mm_blendv_epi8(_mm_set1_epi32(-1), _mm256_cvttpd_epi32(fy), inside));
    _mm_store_si128(reinterpret_cast<__m128i*>(y1s + k), _mm_min_epi32(_mm256_cvttpd_epi32(cy), lastY));
  }
  const int n = s.bytesPerPixel;
  if (n != 3) {
    for (int k = 0; k < count; ++k, out += n) {
      if (y0s[k] < 0) {
        std::memset(out, 0, n);
        continue;
      }
      const uint8_t* p00 = s.rows[y0s[k]] + static_cast<size_t>(x0s[k]) * n;
      const uint8_t* p01 = s.rows[y1s[k]] + static_cast<size_t>(x0s[k]) * n;
      const uint8_t* p10 = s.rows[y0s[k]] + static_cast<size_t>(x1s[k]) * n;
      const uint8_t* p11 = s.rows[y1s[k]] + static_cast<size_t>(x1s[k]) * n;
      for (int ch = 0; ch < n; ++ch) {
        const double sum = p00[ch] * w00[k] + p01[ch] * w01[k] + p10[ch] * w10[k] + p11[ch] * w11[k];
        out[ch] = static_cast<uint8_t>(static_cast<int>(sum + kTruncationBias));
      }
    }
    return;
  }
  const int safeX = s.width - 1;
  const __m256d bias = _mm256_set1_pd(kTruncationBias);
  for (int k = 0; k < count; ++k, out += 3) {
    const bool mayOverrun = !last || k + 1 < count;
    uint32_t word = 0;
    if (y0s[k] >= 0) {
      const uint8_t* r0 = s.rows[y0s[k]];
      const uint8_t* r1 = s.rows[y1s[k]];
      const size_t o0 = static_cast<size_t>(x0s[k]) * 3, o1 = static_cast<size_t>(x1s[k]) * 3;
      __m256d p00, p01, p10, p11;
      if (x1s[k] < safeX) {
        p00 = Load4(r0 + o0);
        p01 = Load4(r1 + o0);
        p10 = Load4(r0 + o1);
        p11 = Load4(r1 + o1);
      } else {
        p00 = Load3(r0 + o0);
        p01 = Load3(r1 + o0);
        p10 = Load3(r0 + o1);
        p11 = Load3(r1 + o1);
      }
      __m256d sum = _mm256_mul_pd(p00, _mm256_broadcast_sd(w00 + k));
      sum = _mm256_add_pd(sum, _mm256_mul_pd(p01, _mm256_broadcast_sd(w01 + k)));
      sum = _mm256_add_pd(sum, _mm256_mul_pd(p10, _mm256_broadcast_sd(w10 + k)));
      sum = _mm256_add_pd(sum, _mm256_mul_pd(p11, _mm256_broadcast_sd(w11 + k)));
      const __m128i t = _mm256_cvttpd_epi32(_mm256_add_pd(sum, bias));
      word = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(t, t), t)));
    }
    Store(out, word, mayOverrun);
  }
}

}  // namespace texture_sampling
