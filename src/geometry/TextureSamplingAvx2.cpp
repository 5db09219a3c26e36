// The AVX2 kernels. They perform the plain kernels' double operations in the same order,
// four values per instruction: separate multiplies and adds (this file is built for AVX2
// without FMA, so nothing can be fused), IEEE division, exact floor.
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

// The row terms h(r, 1) * i are the products the full expression forms.
ORV_AVX2 inline Coefficients RowCoefficients(const Source& s, int i) {
  const double di = i;
  return {_mm256_set1_pd(s.h[0][0]),      _mm256_set1_pd(s.h[1][0]),
          _mm256_set1_pd(s.h[2][0]),      _mm256_set1_pd(s.h[0][1] * di),
          _mm256_set1_pd(s.h[1][1] * di), _mm256_set1_pd(s.h[2][1] * di),
          _mm256_set1_pd(s.h[0][2]),      _mm256_set1_pd(s.h[1][2]),
          _mm256_set1_pd(s.h[2][2])};
}

// Positions of the four pixels whose columns are in dj: ((h(r,0) j + h(r,1) i) + h(r,2)),
// then X / Z and Y / Z.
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

// The photograph test with the low-side tolerance, as 32-bit lanes (all set where inside;
// NaN is outside); the positions are moved onto the photograph.
ORV_AVX2 inline __m128i Inside(__m256d& x, __m256d& y, __m256d width, __m256d height) {
  const __m256d low = _mm256_set1_pd(-kEdgeTolerance);
  const __m256d mask = _mm256_and_pd(
      _mm256_and_pd(_mm256_cmp_pd(x, low, _CMP_GE_OQ), _mm256_cmp_pd(x, width, _CMP_LT_OQ)),
      _mm256_and_pd(_mm256_cmp_pd(y, low, _CMP_GE_OQ), _mm256_cmp_pd(y, height, _CMP_LT_OQ)));
  x = _mm256_max_pd(x, _mm256_setzero_pd());
  y = _mm256_max_pd(y, _mm256_setzero_pd());
  const __m256i pick = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
  return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(mask), pick));
}

ORV_AVX2 inline __m128i Truncate(__m256d v) { return _mm256_cvttpd_epi32(v); }

// v + 1 where the condition's lanes are set.
ORV_AVX2 inline __m256d AddOneWhere(__m256d v, __m256d condition) {
  return _mm256_add_pd(v, _mm256_and_pd(condition, _mm256_set1_pd(1.0)));
}

// Prefetches the pixels of the four lanes, clamped onto the photograph so that any lane,
// even one outside, names a pixel. Lanes 0 and 3 alone cover the cache lines of the four
// unless they lie far apart or more than one row apart; both change slowly over the
// texture, so the test is predictable.
ORV_AVX2 inline void PrefetchLanes(const Source& s, __m128i x, __m128i y) {
  const __m128i zero = _mm_setzero_si128();
  x = _mm_max_epi32(_mm_min_epi32(x, _mm_set1_epi32(s.width - 1)), zero);
  y = _mm_max_epi32(_mm_min_epi32(y, _mm_set1_epi32(s.height - 1)), zero);
  const size_t n = s.bytesPerPixel;
  const int x0 = _mm_cvtsi128_si32(x), x3 = _mm_extract_epi32(x, 3);
  const int y0 = _mm_cvtsi128_si32(y), y3 = _mm_extract_epi32(y, 3);
  __builtin_prefetch(s.rows[y0] + static_cast<size_t>(x0) * n);
  __builtin_prefetch(s.rows[y3] + static_cast<size_t>(x3) * n);
  const int64_t span = static_cast<int64_t>(x3 - x0) * static_cast<int64_t>(n);
  if (span > 48 || span < -48 || y3 - y0 > 1 || y0 - y3 > 1) {
    __builtin_prefetch(s.rows[_mm_extract_epi32(y, 1)] + static_cast<size_t>(_mm_extract_epi32(x, 1)) * n);
    __builtin_prefetch(s.rows[_mm_extract_epi32(y, 2)] + static_cast<size_t>(_mm_extract_epi32(x, 2)) * n);
  }
}

// The 4 bytes at p as doubles, or 3 at a row's last pixel (the fourth lane is then 0).
ORV_AVX2 inline __m256d Load4(const uint8_t* p) {
  int32_t word;
  std::memcpy(&word, p, 4);
  return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(word)));
}

ORV_AVX2 inline __m256d Load3(const uint8_t* p) {
  const int32_t word = p[0] | (p[1] << 8) | (p[2] << 16);
  return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(word)));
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

ORV_AVX2 void PlanNearestAvx2(const Source& s, int i, int j0, int count, NearestPlan& plan) {
  const Coefficients c = RowCoefficients(s, i);
  const __m256d width = _mm256_set1_pd(s.width), height = _mm256_set1_pd(s.height);
  const __m256d half = _mm256_set1_pd(0.5), four = _mm256_set1_pd(4.0);
  const __m128i lastX = _mm_set1_epi32(s.width - 1), lastY = _mm_set1_epi32(s.height - 1);
  __m256d dj = FirstColumns(j0);
  for (int k = 0; k < count; k += 4, dj = _mm256_add_pd(dj, four)) {
    __m256d x, y;
    Map4(c, dj, x, y);
    const __m128i inside = Inside(x, y, width, height);
    // Rounding half up: floor, plus one where the fraction is at least 0.5.
    const __m256d fx = _mm256_floor_pd(x), fy = _mm256_floor_pd(y);
    const __m256d rx = AddOneWhere(fx, _mm256_cmp_pd(_mm256_sub_pd(x, fx), half, _CMP_GE_OQ));
    const __m256d ry = AddOneWhere(fy, _mm256_cmp_pd(_mm256_sub_pd(y, fy), half, _CMP_GE_OQ));
    const __m128i px = _mm_min_epi32(Truncate(rx), lastX);
    const __m128i py = _mm_blendv_epi8(_mm_set1_epi32(-1), _mm_min_epi32(Truncate(ry), lastY), inside);
    _mm_store_si128(reinterpret_cast<__m128i*>(plan.px + k), px);
    _mm_store_si128(reinterpret_cast<__m128i*>(plan.py + k), py);
    PrefetchLanes(s, px, py);
  }
}

ORV_AVX2 void PlanBilinearAvx2(const Source& s, int i, int j0, int count, BilinearPlan& plan) {
  const Coefficients c = RowCoefficients(s, i);
  const __m256d width = _mm256_set1_pd(s.width), height = _mm256_set1_pd(s.height);
  const __m256d one = _mm256_set1_pd(1.0), four = _mm256_set1_pd(4.0);
  const __m128i lastX = _mm_set1_epi32(s.width - 1), lastY = _mm_set1_epi32(s.height - 1);
  __m256d dj = FirstColumns(j0);
  for (int k = 0; k < count; k += 4, dj = _mm256_add_pd(dj, four)) {
    __m256d x, y;
    Map4(c, dj, x, y);
    const __m128i inside = Inside(x, y, width, height);
    // ceil is floor plus one off the integers.
    const __m256d fx = _mm256_floor_pd(x), fy = _mm256_floor_pd(y);
    const __m256d cx = AddOneWhere(fx, _mm256_cmp_pd(x, fx, _CMP_GT_OQ));
    const __m256d cy = AddOneWhere(fy, _mm256_cmp_pd(y, fy, _CMP_GT_OQ));
    const __m256d u = _mm256_sub_pd(x, fx), v = _mm256_sub_pd(y, fy);
    const __m256d ou = _mm256_sub_pd(one, u), ov = _mm256_sub_pd(one, v);
    _mm256_store_pd(plan.w00 + k, _mm256_mul_pd(ou, ov));
    _mm256_store_pd(plan.w01 + k, _mm256_mul_pd(ou, v));
    _mm256_store_pd(plan.w10 + k, _mm256_mul_pd(u, ov));
    _mm256_store_pd(plan.w11 + k, _mm256_mul_pd(u, v));
    const __m128i x0 = Truncate(fx), y0 = Truncate(fy);
    const __m128i y1 = _mm_min_epi32(Truncate(cy), lastY);
    _mm_store_si128(reinterpret_cast<__m128i*>(plan.x0 + k), x0);
    _mm_store_si128(reinterpret_cast<__m128i*>(plan.x1 + k), _mm_min_epi32(Truncate(cx), lastX));
    _mm_store_si128(reinterpret_cast<__m128i*>(plan.y0 + k), _mm_blendv_epi8(_mm_set1_epi32(-1), y0, inside));
    _mm_store_si128(reinterpret_cast<__m128i*>(plan.y1 + k), y1);
    PrefetchLanes(s, x0, y0);
    PrefetchLanes(s, x0, y1);
  }
}

namespace {

// One pixel of three bytes: its channels are the four lanes (the fourth belongs to the
// next pixel, or is 0, and is dropped); each lane sums the neighbours in the plain
// kernel's order. Zeros outside the photograph.
ORV_AVX2 inline __m128i BilinearPixel(const Source& s, const BilinearPlan& plan, int k) {
  if (plan.y0[k] < 0) return _mm_setzero_si128();
  const uint8_t* r0 = s.rows[plan.y0[k]];
  const uint8_t* r1 = s.rows[plan.y1[k]];
  const size_t o0 = static_cast<size_t>(plan.x0[k]) * 3, o1 = static_cast<size_t>(plan.x1[k]) * 3;
  __m256d p00, p01, p10, p11;
  if (plan.x1[k] < s.width - 1) {  // 4 bytes can be read from both pixels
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
  __m256d sum = _mm256_mul_pd(p00, _mm256_broadcast_sd(plan.w00 + k));
  sum = _mm256_add_pd(sum, _mm256_mul_pd(p01, _mm256_broadcast_sd(plan.w01 + k)));
  sum = _mm256_add_pd(sum, _mm256_mul_pd(p10, _mm256_broadcast_sd(plan.w10 + k)));
  sum = _mm256_add_pd(sum, _mm256_mul_pd(p11, _mm256_broadcast_sd(plan.w11 + k)));
  return Truncate(_mm256_add_pd(sum, _mm256_set1_pd(kTruncationBias)));
}

}  // namespace

ORV_AVX2 void ReadBilinearAvx2(const Source& s, const BilinearPlan& plan, int count, bool last,
                               uint8_t* out) {
  if (s.bytesPerPixel != 3) {
    ReadBilinearScalar(s, plan, count, last, out);
    return;
  }
  // Four pixels packed to 12 bytes; stored as 16 only where the 4 bytes after them are two
  // more pixels of this segment, written next. Past the segment they may be the end of an
  // unpadded row, or the next row's first byte, already written.
  const __m128i squeeze = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  for (int k = 0; k < count; k += 4, out += 12) {
    const __m128i t0 = BilinearPixel(s, plan, k);
    const __m128i t1 = k + 1 < count ? BilinearPixel(s, plan, k + 1) : _mm_setzero_si128();
    const __m128i t2 = k + 2 < count ? BilinearPixel(s, plan, k + 2) : _mm_setzero_si128();
    const __m128i t3 = k + 3 < count ? BilinearPixel(s, plan, k + 3) : _mm_setzero_si128();
    const __m128i bytes = _mm_shuffle_epi8(
        _mm_packus_epi16(_mm_packus_epi32(t0, t1), _mm_packus_epi32(t2, t3)), squeeze);
    const int pixels = std::min(4, count - k);
    if (k + 6 <= count) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
    } else {
      alignas(16) uint8_t buffer[16];
      _mm_store_si128(reinterpret_cast<__m128i*>(buffer), bytes);
      std::memcpy(out, buffer, 3 * pixels);
    }
  }
}

}  // namespace texture_sampling
