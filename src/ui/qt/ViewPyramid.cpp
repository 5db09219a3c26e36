#include "ui/qt/ViewPyramid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <QPainter>

#include "image/DibImage.h"
#include "ui/ZoomView.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__GNUC__)
#include <immintrin.h>  // for the functions built for processors with SSSE3 and AVX2
#endif
#endif

namespace {

// Weights of the bilinear filter between rows, in 128ths: (b - a) * weight stays within 16
// bits. Between columns in 64ths, so that a byte holds each of the pair (64 - w, w).
constexpr int kWeightBits = 7;
constexpr int kWeightOne = 1 << kWeightBits;
constexpr int kColumnBits = 6;
constexpr int kColumnOne = 1 << kColumnBits;

// One level from the one above: each pixel the rounded mean of a 2 x 2 block, the last row
// or column repeated where a side is odd.
QImage Halve(const uchar* const* rows, int width, int height) {
  const int w = (width + 1) / 2;
  const int h = (height + 1) / 2;
  QImage half(w, h, QImage::Format_BGR888);
  if (half.isNull()) return half;
  for (int y = 0; y < h; ++y) {
    const uchar* a = rows[2 * y];
    const uchar* b = rows[std::min(2 * y + 1, height - 1)];
    uchar* out = half.scanLine(y);
    for (int x = 0; x < w; ++x) {
      const int x0 = 3 * (2 * x);
      const int x1 = 3 * std::min(2 * x + 1, width - 1);
      for (int c = 0; c < 3; ++c)
        out[3 * x + c] = static_cast<uchar>((a[x0 + c] + a[x1 + c] + b[x0 + c] + b[x1 + c] + 2) / 4);
    }
  }
  return half;
}

// Where an output pixel samples one axis of the level: the first pixel, the weight of the
// next one in `one`ths (0 at the last pixel, which has no next one).
void Sample(int output, double scale, int size, int one, int& index, int& weight) {
  double u = (output + 0.5) / scale - 0.5;
  u = std::clamp(u, 0.0, double(size - 1));
  index = static_cast<int>(u);
  if (index >= size - 1) {
    index = size - 1;
    weight = 0;
    return;
  }
  weight = static_cast<int>(std::lround((u - index) * one));
  if (weight == one) {
    ++index;
    weight = 0;
  }
}

// a + (b - a) * weight / 128 for n bytes, rounded; 16 bytes at a time with SSE2 where sse2.
void BlendRows(const uchar* a, const uchar* b, int weight, size_t n, uchar* out,
               [[maybe_unused]] bool sse2) {
  size_t i = 0;
  if (weight == 0) {
    std::memcpy(out, a, n);
    return;
  }
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i w = _mm_set1_epi16(static_cast<short>(weight));
  const __m128i half = _mm_set1_epi16(kWeightOne / 2);
  for (; sse2 && i + 16 <= n; i += 16) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    const __m128i alo = _mm_unpacklo_epi8(va, zero), ahi = _mm_unpackhi_epi8(va, zero);
    const __m128i dlo = _mm_mullo_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(vb, zero), alo), w);
    const __m128i dhi = _mm_mullo_epi16(_mm_sub_epi16(_mm_unpackhi_epi8(vb, zero), ahi), w);
    const __m128i rlo = _mm_add_epi16(alo, _mm_srai_epi16(_mm_add_epi16(dlo, half), kWeightBits));
    const __m128i rhi = _mm_add_epi16(ahi, _mm_srai_epi16(_mm_add_epi16(dhi, half), kWeightBits));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(rlo, rhi));
  }
#endif
  for (; i < n; ++i)
    out[i] = static_cast<uchar>(a[i] + (((b[i] - a[i]) * weight + kWeightOne / 2) >> kWeightBits));
}

// The columns of one output row: for each, the byte offset of its first pixel in the row
// band and the weight of the next pixel, in 64ths, as 16-bit lanes and as byte pairs.
struct Columns {
  std::vector<int32_t> offsets;
  std::vector<int16_t> lanes;   // four a column: the weight for blue, green, red and the rest
  std::vector<uint8_t> pairs;   // eight a column: (64 - w, w) for blue, green, red, then 0, 0
  int count = 0;
};

// One output pixel from the band: a + (b - a) * w / 64, rounded down, for the three
// colours; the way every vector path below rounds too, so that each gives the same bytes.
void ColumnsPlain(const uint8_t* line, const Columns& c, int from, uint8_t* out) {
  for (int j = from; j < c.count; ++j) {
    const uint8_t* p = line + c.offsets[size_t(j)];
    const int w = c.lanes[4 * size_t(j)];
    for (int k = 0; k < 3; ++k)
      out[4 * j + k] = static_cast<uint8_t>(p[k] + (((p[k + 3] - p[k]) * w + kColumnOne / 2) >> kColumnBits));
    out[4 * j + 3] = 255;
  }
}

#if defined(__SSE2__)
// Two columns a step: the eight bytes at each one's offset, widened to 16 bits.
int ColumnsSse2(const uint8_t* line, const Columns& c, int j, uint8_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi16(kColumnOne / 2);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
  for (; j + 2 <= c.count; j += 2) {
    int64_t p0, p1;
    std::memcpy(&p0, line + c.offsets[size_t(j)], 8);
    std::memcpy(&p1, line + c.offsets[size_t(j) + 1], 8);
    const __m128i pair = _mm_set_epi64x(p1, p0);
    const __m128i lo = _mm_unpacklo_epi8(pair, zero);
    const __m128i hi = _mm_unpackhi_epi8(pair, zero);
    const __m128i a2 = _mm_unpacklo_epi64(lo, hi);
    const __m128i b2 = _mm_unpacklo_epi64(_mm_srli_si128(lo, 6), _mm_srli_si128(hi, 6));
    const __m128i w2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&c.lanes[4 * size_t(j)]));
    const __m128i d = _mm_mullo_epi16(_mm_sub_epi16(b2, a2), w2);
    const __m128i r2 = _mm_add_epi16(a2, _mm_srai_epi16(_mm_add_epi16(d, half), kColumnBits));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * j),
                     _mm_or_si128(_mm_packus_epi16(r2, zero), opaque));
  }
  return j;
}

#if defined(__GNUC__)
// The byte shuffles that put two columns' pixel pairs (a, b) side by side, colour by colour,
// by how many pixels the second column's pixel lies after the first's.
alignas(16) constexpr uint8_t kOrder[3][16] = {
    {0, 3, 1, 4, 2, 5, 0x80, 0x80, 0, 3, 1, 4, 2, 5, 0x80, 0x80},
    {0, 3, 1, 4, 2, 5, 0x80, 0x80, 3, 6, 4, 7, 5, 8, 0x80, 0x80},
    {0, 3, 1, 4, 2, 5, 0x80, 0x80, 6, 9, 7, 10, 8, 11, 0x80, 0x80}};

// Two columns a step where the second's pixel lies 0, 1 or 2 pixels after the first's: one
// 16-byte load, a byte shuffle into (a, b) pairs and one multiply-add with the byte weights.
__attribute__((target("ssse3"))) int ColumnsSsse3(const uint8_t* line, const Columns& c, int j,
                                                   uint8_t* out) {
  const __m128i half = _mm_set1_epi16(kColumnOne / 2);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
  for (; j + 2 <= c.count; j += 2) {
    const int32_t at = c.offsets[size_t(j)];
    const int32_t step = c.offsets[size_t(j) + 1] - at;
    if (step != 0 && step != 3 && step != 6) break;  // a reduction past a half: the next path
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + at));
    const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i*>(kOrder[step / 3]));
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&c.pairs[8 * size_t(j)]));
    const __m128i sums = _mm_maddubs_epi16(_mm_shuffle_epi8(bytes, order), w);
    const __m128i r2 = _mm_srli_epi16(_mm_add_epi16(sums, half), kColumnBits);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * j),
                     _mm_or_si128(_mm_packus_epi16(r2, r2), opaque));
  }
  return j;
}

// Four columns a step with 32-byte registers: each 16-byte half does what ColumnsSsse3
// does for two, with the shuffle of each half made ready in `orders`.
__attribute__((target("avx2"))) int ColumnsAvx2(const uint8_t* line, const Columns& c,
                                                 const std::vector<uint8_t>& orders, int j,
                                                 uint8_t* out) {
  const __m256i half = _mm256_set1_epi16(kColumnOne / 2);
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xff000000u));
  for (; j + 4 <= c.count && orders[8 * size_t(j)] != 0xff && orders[8 * size_t(j) + 16] != 0xff;
       j += 4) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + c.offsets[size_t(j)]));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + c.offsets[size_t(j) + 2]));
    const __m256i bytes = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
    const __m256i order = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&orders[8 * size_t(j)]));
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&c.pairs[8 * size_t(j)]));
    const __m256i sums = _mm256_maddubs_epi16(_mm256_shuffle_epi8(bytes, order), w);
    const __m256i r = _mm256_srli_epi16(_mm256_add_epi16(sums, half), kColumnBits);
    // Each half packs its two pixels into its low eight bytes; those two go side by side.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(r, r), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * j),
                     _mm256_castsi256_si128(_mm256_or_si256(packed, opaque)));
  }
  return j;
}

// BlendRows with 32-byte registers, sixteen bytes a step widened to 16 bits; the bytes done.
__attribute__((target("avx2"))) size_t BlendRowsAvx2(const uint8_t* a, const uint8_t* b,
                                                      int weight, size_t n, uint8_t* out) {
  const __m256i w = _mm256_set1_epi16(static_cast<short>(weight));
  const __m256i half = _mm256_set1_epi16(kWeightOne / 2);
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i va = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)));
    const __m256i vb = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)));
    const __m256i d = _mm256_mullo_epi16(_mm256_sub_epi16(vb, va), w);
    const __m256i r = _mm256_add_epi16(va, _mm256_srai_epi16(_mm256_add_epi16(d, half), kWeightBits));
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(r, r), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(packed));
  }
  return i;
}

// Four columns a step for a scale of exactly 1, where the columns' pixels follow one another:
// twelve bytes widened to sixteen by one shuffle.
__attribute__((target("ssse3"))) int WidenSsse3(const uint8_t* line, const Columns& c, int j,
                                                 uint8_t* out) {
  const __m128i order = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
  for (; j + 4 <= c.count && c.offsets[size_t(j) + 3] - c.offsets[size_t(j)] == 9; j += 4) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + c.offsets[size_t(j)]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * j),
                     _mm_or_si128(_mm_shuffle_epi8(bytes, order), opaque));
  }
  return j;
}

bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif
#endif

ViewPyramid::VectorPaths mostPaths = ViewPyramid::VectorPaths::Avx2;

}  // namespace

void ViewPyramid::LimitVectorPaths(VectorPaths most) { mostPaths = most; }

void ViewPyramid::Build(const DibImage& image) {
  levels_.clear();
  shown_ = QImage();
  spare_ = QImage();
  if (image.Format() != Bgr || image.Depth() != Depth8u || image.Width() < 2 ||
      image.Height() < 2)
    return;
  std::vector<const uchar*> rows(static_cast<size_t>(image.Height()));
  for (int y = 0; y < image.Height(); ++y) rows[static_cast<size_t>(y)] = image.PictureRow(y);
  QImage level = Halve(rows.data(), image.Width(), image.Height());
  while (!level.isNull()) {
    const bool last = level.width() <= 8 || level.height() <= 8;
    levels_.push_back(level);
    if (last) break;
    rows.resize(static_cast<size_t>(level.height()));
    const QImage& above = levels_.back();
    for (int y = 0; y < above.height(); ++y) rows[static_cast<size_t>(y)] = above.constScanLine(y);
    level = Halve(rows.data(), above.width(), above.height());
  }
}

ViewPyramid::Level ViewPyramid::LevelOf(const DibImage& image, int k) const {
  if (k > 0) {
    const QImage& l = levels_[static_cast<size_t>(k - 1)];
    return {l.constBits(), static_cast<std::ptrdiff_t>(l.bytesPerLine()), l.width(), l.height()};
  }
  // The picture itself, top-down or bottom-up in memory.
  const std::ptrdiff_t stride = image.Height() > 1 ? image.PictureRow(1) - image.PictureRow(0) : 0;
  return {image.PictureRow(0), stride, image.Width(), image.Height()};
}

void ViewPyramid::Filter(const Level& level, double scale, int x0, int y0, int width, int height,
                         unsigned char* out, std::ptrdiff_t outStride) {
  if (width <= 0 || height <= 0 || level.width < 1 || level.height < 1) return;
  // The columns, their offsets counted from the leftmost pixel used.
  Columns columns;
  columns.count = width;
  columns.offsets.resize(size_t(width));
  columns.lanes.resize(4 * size_t(width));
  columns.pairs.resize(8 * size_t(width));
  int first = 0, last = 0;
  for (int j = 0; j < width; ++j) {
    int index, weight;
    Sample(x0 + j, scale, level.width, kColumnOne, index, weight);
    if (j == 0) first = index;
    last = index;
    columns.offsets[size_t(j)] = 3 * (index - first);
    std::fill_n(&columns.lanes[4 * size_t(j)], 4, static_cast<int16_t>(weight));
    uint8_t* pair = &columns.pairs[8 * size_t(j)];
    for (int k = 0; k < 3; ++k) {
      pair[2 * k] = static_cast<uint8_t>(kColumnOne - weight);
      pair[2 * k + 1] = static_cast<uint8_t>(weight);
    }
  }
  // The row band one output row reads, its next pixel repeated past the level's last one,
  // and room for the 16-byte reads of the vector code.
  const size_t used = 3 * static_cast<size_t>(std::min(last + 1, level.width - 1) - first + 1);
  const size_t inside = 3 * static_cast<size_t>(level.width - first);
  const size_t taken = std::min(used, inside);
  std::vector<uchar> band(used + 16);
  const bool widenOnly = std::endian::native == std::endian::little && scale == 1.0;
  [[maybe_unused]] const bool sse2 = mostPaths >= VectorPaths::Sse2;
#if defined(__SSE2__) && defined(__GNUC__)
  const bool ssse3 = mostPaths >= VectorPaths::Ssse3 && HasSsse3();
  const bool avx2 = mostPaths >= VectorPaths::Avx2 && HasAvx2();
  // Each pair of columns' shuffle, or 0xff where the pair lies too far apart for one.
  std::vector<uint8_t> orders;
  if (avx2 && !widenOnly) {
    orders.assign(8 * size_t(width) + 16, 0xff);
    for (int j = 0; j + 1 < width; j += 2) {
      const int32_t step = columns.offsets[size_t(j) + 1] - columns.offsets[size_t(j)];
      if (step == 0 || step == 3 || step == 6) std::memcpy(&orders[8 * size_t(j)], kOrder[step / 3], 16);
    }
  }
#endif
  for (int r = 0; r < height; ++r) {
    int index, weight;
    Sample(y0 + r, scale, level.height, kWeightOne, index, weight);
    const uchar* a = level.first + index * level.stride + 3 * first;
    const uchar* b = weight != 0 ? a + level.stride : a;
    size_t blended = 0;
#if defined(__SSE2__) && defined(__GNUC__)
    if (avx2 && weight != 0) blended = BlendRowsAvx2(a, b, weight, taken, band.data());
#endif
    BlendRows(a + blended, b + blended, weight, taken - blended, band.data() + blended, sse2);
    for (size_t i = taken; i < band.size(); ++i) band[i] = band[i - 3];
    uchar* o = out + r * outStride;
    const uchar* line = band.data();
    int j = 0;
    if (widenOnly) {
      // Every weight is 0 (50 %, 25 % and so on): the pixels are only widened to 32 bits.
#if defined(__SSE2__) && defined(__GNUC__)
      if (ssse3) j = WidenSsse3(line, columns, j, o);
#endif
      for (; j + 2 <= width; j += 2) {
        uint64_t p0, p1;
        std::memcpy(&p0, line + columns.offsets[size_t(j)], 8);
        std::memcpy(&p1, line + columns.offsets[size_t(j) + 1], 8);
        const uint64_t pair = (p0 & 0xffffffu) | ((p1 & 0xffffffu) << 32) | 0xff000000ff000000u;
        std::memcpy(o + 4 * j, &pair, 8);
      }
    }
#if defined(__SSE2__)
#if defined(__GNUC__)
    if (avx2 && !widenOnly) j = ColumnsAvx2(line, columns, orders, j, o);
    if (ssse3) j = ColumnsSsse3(line, columns, j, o);
#endif
    if (sse2) j = ColumnsSse2(line, columns, j, o);
#endif
    ColumnsPlain(line, columns, j, o);
  }
}

void ViewPyramid::FilterInto(const Level& level, double scale, int x, int y, int width,
                             int height) const {
  if (width <= 0 || height <= 0) return;
  uchar* at = shown_.bits() + (y - shownY_) * shown_.bytesPerLine() + 4 * (x - shownX_);
  Filter(level, scale, x, y, width, height, at, shown_.bytesPerLine());
}

bool ViewPyramid::Draw(QPainter& painter, const DibImage& image, const ZoomView& view) const {
  const double zoom = view.Zoom();
  if (!(zoom <= 1.0) || !(zoom > 0) || image.Format() != Bgr || image.Depth() != Depth8u)
    return false;
  const PaintPlan plan = view.Plan();
  const Rect& d = plan.destination;
  if (d.Width() <= 0 || d.Height() <= 0) return true;
  // The finest level the zoom still reduces: level k is 2^-k of the picture.
  int k = static_cast<int>(std::floor(std::log2(1.0 / zoom)));
  k = std::clamp(k, 0, LevelCount());
  const double scale = std::ldexp(zoom, k);
  const Level level = LevelOf(image, k);

  // Where the destination lies in the zoomed picture.
  const int x = d.left + view.ShiftX(), y = d.top + view.ShiftY();
  const int w = d.Width(), h = d.Height();
  const bool sameZoom = !shown_.isNull() && zoom == shownZoom_ && &image == shownPicture_;
  const int sx = shownX_, sy = shownY_;
  if (!(sameZoom && shown_.width() == w && shown_.height() == h && sx == x && sy == y)) {
    // What the last paint filtered and this one shows again is copied; the rest filtered.
    const int ox0 = std::max(x, sx), oy0 = std::max(y, sy);
    const int ox1 = sameZoom ? std::min(x + w, sx + shown_.width()) : ox0;
    const int oy1 = sameZoom ? std::min(y + h, sy + shown_.height()) : oy0;
    const bool overlap = ox1 > ox0 && oy1 > oy0;
    if (spare_.width() != w || spare_.height() != h) spare_ = QImage(w, h, QImage::Format_RGB32);
    if (spare_.isNull()) return false;
    if (overlap) {
      for (int row = oy0; row < oy1; ++row)
        std::memcpy(spare_.scanLine(row - y) + 4 * (ox0 - x),
                    shown_.constScanLine(row - sy) + 4 * (ox0 - sx), 4 * size_t(ox1 - ox0));
    }
    std::swap(shown_, spare_);
    shownX_ = x;
    shownY_ = y;
    shownZoom_ = zoom;
    shownPicture_ = &image;
    if (overlap) {
      FilterInto(level, scale, x, y, w, oy0 - y);                 // above
      FilterInto(level, scale, x, oy1, w, y + h - oy1);           // below
      FilterInto(level, scale, x, oy0, ox0 - x, oy1 - oy0);       // left
      FilterInto(level, scale, ox1, oy0, x + w - ox1, oy1 - oy0); // right
    } else {
      FilterInto(level, scale, x, y, w, h);
    }
  }
  painter.drawImage(QPoint(d.left, d.top), shown_);
  return true;
}
