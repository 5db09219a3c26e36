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
#endif

namespace {

// Weights of the bilinear filter, in 128ths: (b - a) * weight stays within 16 bits.
constexpr int kWeightBits = 7;
constexpr int kWeightOne = 1 << kWeightBits;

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
// next one in 128ths (0 at the last pixel, which has no next one).
void Sample(int output, double scale, int size, int& index, int& weight) {
  double u = (output + 0.5) / scale - 0.5;
  u = std::clamp(u, 0.0, double(size - 1));
  index = static_cast<int>(u);
  if (index >= size - 1) {
    index = size - 1;
    weight = 0;
    return;
  }
  weight = static_cast<int>(std::lround((u - index) * kWeightOne));
  if (weight == kWeightOne) {
    ++index;
    weight = 0;
  }
}

// a + (b - a) * weight / 128 for n bytes, rounded.
void BlendRows(const uchar* a, const uchar* b, int weight, size_t n, uchar* out) {
  size_t i = 0;
  if (weight == 0) {
    std::memcpy(out, a, n);
    return;
  }
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i w = _mm_set1_epi16(static_cast<short>(weight));
  const __m128i half = _mm_set1_epi16(kWeightOne / 2);
  for (; i + 16 <= n; i += 16) {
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

}  // namespace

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
  // The columns: byte offsets of the first pixel from the leftmost one used, and the
  // weights of the next, four to a column for the vector code.
  std::vector<int32_t> offsets(static_cast<size_t>(width));
  std::vector<int16_t> weights(4 * static_cast<size_t>(width));
  int first = 0, last = 0;
  for (int j = 0; j < width; ++j) {
    int index, weight;
    Sample(x0 + j, scale, level.width, index, weight);
    if (j == 0) first = index;
    last = index;
    offsets[static_cast<size_t>(j)] = 3 * (index - first);
    std::fill_n(&weights[4 * static_cast<size_t>(j)], 4, static_cast<int16_t>(weight));
  }
  // The row band one output row reads, its next pixel repeated past the level's last one,
  // and room for the eight-byte reads of the vector code.
  const size_t used = 3 * static_cast<size_t>(std::min(last + 1, level.width - 1) - first + 1);
  const size_t inside = 3 * static_cast<size_t>(level.width - first);
  const size_t taken = std::min(used, inside);
  std::vector<uchar> band(used + 16);
  for (int r = 0; r < height; ++r) {
    int index, weight;
    Sample(y0 + r, scale, level.height, index, weight);
    const uchar* a = level.first + index * level.stride + 3 * first;
    const uchar* b = weight != 0 ? a + level.stride : a;
    BlendRows(a, b, weight, taken, band.data());
    for (size_t i = taken; i < band.size(); ++i) band[i] = band[i - 3];
    uchar* o = out + r * outStride;
    const uchar* line = band.data();
    int j = 0;
    if (std::endian::native == std::endian::little && scale == 1.0) {
      // Every weight is 0 (50 %, 25 % and so on): the pixels are only widened to 32 bits.
      for (; j + 2 <= width; j += 2) {
        uint64_t p0, p1;
        std::memcpy(&p0, line + offsets[static_cast<size_t>(j)], 8);
        std::memcpy(&p1, line + offsets[static_cast<size_t>(j) + 1], 8);
        const uint64_t pair = (p0 & 0xffffffu) | ((p1 & 0xffffffu) << 32) | 0xff000000ff000000u;
        std::memcpy(o + 4 * j, &pair, 8);
      }
    }
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(kWeightOne / 2);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
    for (; j + 2 <= width; j += 2) {
      // Two columns: their pixel and the next, as 16-bit blue, green, red lanes.
      int64_t p0, p1;
      std::memcpy(&p0, line + offsets[static_cast<size_t>(j)], 8);
      std::memcpy(&p1, line + offsets[static_cast<size_t>(j) + 1], 8);
      const __m128i pair = _mm_set_epi64x(p1, p0);
      const __m128i lo = _mm_unpacklo_epi8(pair, zero);
      const __m128i hi = _mm_unpackhi_epi8(pair, zero);
      const __m128i a2 = _mm_unpacklo_epi64(lo, hi);
      const __m128i b2 = _mm_unpacklo_epi64(_mm_srli_si128(lo, 6), _mm_srli_si128(hi, 6));
      const __m128i w2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&weights[4 * static_cast<size_t>(j)]));
      const __m128i d = _mm_mullo_epi16(_mm_sub_epi16(b2, a2), w2);
      const __m128i r2 = _mm_add_epi16(a2, _mm_srai_epi16(_mm_add_epi16(d, half), kWeightBits));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 4 * j),
                       _mm_or_si128(_mm_packus_epi16(r2, zero), opaque));
    }
#endif
    for (; j < width; ++j) {
      const uchar* p = line + offsets[static_cast<size_t>(j)];
      const int w = weights[4 * static_cast<size_t>(j)];
      for (int c = 0; c < 3; ++c)
        o[4 * j + c] = static_cast<uchar>(p[c] + (((p[c + 3] - p[c]) * w + kWeightOne / 2) >> kWeightBits));
      o[4 * j + 3] = 255;
    }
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
  if (!(zoom < 1.0) || !(zoom > 0) || image.Format() != Bgr || image.Depth() != Depth8u)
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
