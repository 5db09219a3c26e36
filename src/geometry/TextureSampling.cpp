#include "geometry/TextureSampling.h"

#include <algorithm>
#include <cstring>

namespace texture_sampling {

bool Avx2Available() {
  static const bool available = [] {
    __builtin_cpu_init();  // in case the first call comes before the static constructors ran
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return available;
}

Path DefaultPath() { return Avx2Available() ? Path::Avx2 : Path::Scalar; }

namespace {

// H * (j, i, 1), each row summed left to right, then divided by Z. The row terms
// h(r, 1) * i are the same products the full expression forms.
struct RowMap {
  double a0, a1, a2;  // h(r, 1) * i
  const double (*h)[3];

  RowMap(const Source& s, int i)
      : a0(s.h[0][1] * i), a1(s.h[1][1] * i), a2(s.h[2][1] * i), h(s.h) {}

  void At(int j, double& x, double& y) const {
    const double dj = j;
    const double X = h[0][0] * dj + a0 + h[0][2];
    const double Y = h[1][0] * dj + a1 + h[1][2];
    const double Z = h[2][0] * dj + a2 + h[2][2];
    x = X / Z;
    y = Y / Z;
  }
};

// The photograph test with the low-side tolerance; a position inside is moved onto the
// photograph (0 for the small misses below it).
inline bool Inside(const Source& s, double& x, double& y) {
  if (!(x >= -kEdgeTolerance && x < s.width && y >= -kEdgeTolerance && y < s.height)) return false;
  x = std::max(x, 0.0);
  y = std::max(y, 0.0);
  return true;
}

inline void Prefetch(const Source& s, int x, int y) {
  __builtin_prefetch(s.rows[y] + static_cast<size_t>(x) * s.bytesPerPixel);
}

}  // namespace

void MapRowScalar(const Source& s, int i, int j0, int count, double* x, double* y) {
  const RowMap map(s, i);
  for (int k = 0; k < count; ++k) map.At(j0 + k, x[k], y[k]);
}

void PlanNearestScalar(const Source& s, int i, int j0, int count, NearestPlan& plan) {
  const RowMap map(s, i);
  for (int k = 0; k < count; ++k) {
    double x, y;
    map.At(j0 + k, x, y);
    if (!Inside(s, x, y)) {
      plan.py[k] = -1;
      continue;
    }
    // Rounding half up; truncation is floor here, the position being non-negative.
    const int fx = static_cast<int>(x), fy = static_cast<int>(y);
    plan.px[k] = std::min(fx + (x - fx >= 0.5 ? 1 : 0), s.width - 1);
    plan.py[k] = std::min(fy + (y - fy >= 0.5 ? 1 : 0), s.height - 1);
    Prefetch(s, plan.px[k], plan.py[k]);
  }
}

void PlanBilinearScalar(const Source& s, int i, int j0, int count, BilinearPlan& plan) {
  const RowMap map(s, i);
  for (int k = 0; k < count; ++k) {
    double x, y;
    map.At(j0 + k, x, y);
    if (!Inside(s, x, y)) {
      plan.y0[k] = -1;
      continue;
    }
    // floor by truncation (non-negative), ceil as floor + 1 off the integers.
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const double u = x - x0, v = y - y0;
    plan.x0[k] = x0;
    plan.y0[k] = y0;
    plan.x1[k] = std::min(x0 + (x > x0 ? 1 : 0), s.width - 1);
    plan.y1[k] = std::min(y0 + (y > y0 ? 1 : 0), s.height - 1);
    plan.w00[k] = (1 - u) * (1 - v);
    plan.w01[k] = (1 - u) * v;
    plan.w10[k] = u * (1 - v);
    plan.w11[k] = u * v;
    Prefetch(s, x0, y0);
    Prefetch(s, x0, plan.y1[k]);
  }
}

void ReadNearest(const Source& s, const NearestPlan& plan, int count, bool last, uint8_t* out) {
  const int n = s.bytesPerPixel;
  if (n != 3) {
    for (int k = 0; k < count; ++k, out += n) {
      if (plan.py[k] < 0) {
        std::memset(out, 0, n);
      } else {
        std::memcpy(out, s.rows[plan.py[k]] + static_cast<size_t>(plan.px[k]) * n, n);
      }
    }
    return;
  }
  // Three bytes a pixel, moved as four: the fourth read stays inside the row left of its
  // last pixel, the fourth written is overwritten by the next pixel (or is the segment's
  // neighbour, written later) except at the end of the texture row.
  for (int k = 0; k < count; ++k, out += 3) {
    uint32_t word = 0;
    if (plan.py[k] >= 0) {
      const uint8_t* p = s.rows[plan.py[k]] + static_cast<size_t>(plan.px[k]) * 3;
      if (plan.px[k] < s.width - 1) {
        std::memcpy(&word, p, 4);
      } else {
        word = p[0] | (p[1] << 8) | (p[2] << 16);
      }
    }
    std::memcpy(out, &word, last && k + 1 == count ? 3 : 4);
  }
}

void ReadBilinearScalar(const Source& s, const BilinearPlan& plan, int count, bool, uint8_t* out) {
  const int n = s.bytesPerPixel;
  for (int k = 0; k < count; ++k, out += n) {
    if (plan.y0[k] < 0) {
      std::memset(out, 0, n);
      continue;
    }
    const uint8_t* r0 = s.rows[plan.y0[k]];
    const uint8_t* r1 = s.rows[plan.y1[k]];
    const uint8_t* p00 = r0 + static_cast<size_t>(plan.x0[k]) * n;
    const uint8_t* p01 = r1 + static_cast<size_t>(plan.x0[k]) * n;
    const uint8_t* p10 = r0 + static_cast<size_t>(plan.x1[k]) * n;
    const uint8_t* p11 = r1 + static_cast<size_t>(plan.x1[k]) * n;
    const double w00 = plan.w00[k], w01 = plan.w01[k], w10 = plan.w10[k], w11 = plan.w11[k];
    for (int c = 0; c < n; ++c) {
      const double sum = p00[c] * w00 + p01[c] * w01 + p10[c] * w10 + p11[c] * w11;
      out[c] = static_cast<uint8_t>(static_cast<int>(sum + kTruncationBias));
    }
  }
}

namespace {

bool MakeSource(const RasterImage& photo, const Homography& h, const RasterImage& texture,
                const PhotoPart* part, Source& s) {
  if (!photo.IsValid() || !texture.IsValid() || &photo == &texture) return false;
  if (photo.Format() != texture.Format() || photo.Depth() != texture.Depth()) return false;
  if (texture.Order() != TopDown || photo.BytesPerPixel() <= 0) return false;
  s.bytesPerPixel = photo.BytesPerPixel();
  if (part == nullptr) {
    s.width = photo.Width();
    s.height = photo.Height();
    s.rows.resize(s.height);
    for (int y = 0; y < s.height; ++y) s.rows[y] = photo.PictureRow(y);
  } else {
    if (part->left < 0 || part->top < 0 || part->photoWidth - photo.Width() < part->left ||
        part->photoHeight - photo.Height() < part->top) {
      return false;
    }
    s.width = part->photoWidth;
    s.height = part->photoHeight;
    s.rows.resize(s.height);
    // Each row pointer is set back by the part's left edge, so that the kernels address
    // photograph columns unchanged; rows outside the part name its nearest row, which only
    // the prefetches of lanes that read nothing ever see.
    const uintptr_t shift = static_cast<uintptr_t>(part->left) * s.bytesPerPixel;
    for (int y = 0; y < s.height; ++y) {
      const int stored = std::clamp(y - part->top, 0, photo.Height() - 1);
      s.rows[y] = reinterpret_cast<const uint8_t*>(
          reinterpret_cast<uintptr_t>(photo.PictureRow(stored)) - shift);
    }
  }
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) s.h[r][c] = h(r, c);
  }
  return true;
}

// Tile by tile, so that the photograph pixels a tile reads stay in the cache whatever the
// outline's orientation.
constexpr int kTileRows = 16;
// Segments planned ahead of the one being read: their pixels are prefetched meanwhile.
constexpr int kPlanAhead = 3;

// The row segments of rows [begin, end) in processing order: bands of kTileRows rows from
// begin, segments left to right, rows top to bottom within a segment.
struct Step {
  int i = 0, j0 = 0, count = 0;
};

class StepOrder {
 public:
  StepOrder(int width, int begin, int end) : width_(width), begin_(begin), end_(end) {}
  bool Valid(const Step& s) const { return s.i < end_; }
  Step First() const { return {begin_, 0, std::min(kSegment, width_)}; }
  Step Next(const Step& s) const {
    const int band = begin_ + (s.i - begin_) / kTileRows * kTileRows;
    const int bandEnd = std::min(end_, band + kTileRows);
    if (s.i + 1 < bandEnd) return {s.i + 1, s.j0, s.count};
    const int j0 = s.j0 + s.count;
    if (j0 < width_) return {band, j0, std::min(kSegment, width_ - j0)};
    return {bandEnd, 0, std::min(kSegment, width_)};
  }

 private:
  int width_, begin_, end_;
};

// Texture rows [begin, end). Each pixel depends on its own position alone, so any split of
// the rows gives the same bytes.
template <typename Plan>
void SampleRows(void (*plan)(const Source&, int, int, int, Plan&),
                void (*read)(const Source&, const Plan&, int, bool, uint8_t*), const Source& s,
                RasterImage& texture, int begin, int end) {
  const int w = texture.Width();
  const size_t n = s.bytesPerPixel;
  const StepOrder order(w, begin, end);
  Plan plans[kPlanAhead + 1];
  Step steps[kPlanAhead + 1];
  Step ahead = order.First();
  int planned = 0;
  for (; planned < kPlanAhead && order.Valid(ahead); ++planned, ahead = order.Next(ahead)) {
    steps[planned] = ahead;
    plan(s, ahead.i, ahead.j0, ahead.count, plans[planned]);
  }
  for (int done = 0; done < planned; ++done) {
    if (order.Valid(ahead)) {
      const int slot = planned % (kPlanAhead + 1);
      steps[slot] = ahead;
      plan(s, ahead.i, ahead.j0, ahead.count, plans[slot]);
      ahead = order.Next(ahead);
      ++planned;
    }
    const int slot = done % (kPlanAhead + 1);
    const Step& step = steps[slot];
    read(s, plans[slot], step.count, step.j0 + step.count == w,
         texture.PictureRow(step.i) + step.j0 * n);
  }
}

template <typename Plan>
bool Sample(void (*plan)(const Source&, int, int, int, Plan&),
            void (*read)(const Source&, const Plan&, int, bool, uint8_t*), const RasterImage& photo,
            const Homography& h, RasterImage& texture, const PhotoPart* part,
            const RowSplitter* split) {
  try {
    Source s;
    if (!MakeSource(photo, h, texture, part, s)) return false;
    SplitRows(split, texture.Height(), [&](int begin, int end) {
      SampleRows(plan, read, s, texture, begin, end);
    });
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

void MapRow(Path path, const Homography& h, int i, int j0, int count, double* x, double* y) {
  Source s;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) s.h[r][c] = h(r, c);
  }
  for (int k = 0; k < count; k += kSegment) {
    const int part = std::min(kSegment, count - k);
    if (path == Path::Avx2 && Avx2Available()) {
      MapRowAvx2(s, i, j0 + k, part, x + k, y + k);
    } else {
      MapRowScalar(s, i, j0 + k, part, x + k, y + k);
    }
  }
}

bool SampleNearest(Path path, const RasterImage& photo, const Homography& h, RasterImage& texture) {
  return SampleNearestPart(path, photo, nullptr, h, texture);
}

bool SampleBilinear(Path path, const RasterImage& photo, const Homography& h, RasterImage& texture) {
  return SampleBilinearPart(path, photo, nullptr, h, texture);
}

bool SampleNearestPart(Path path, const RasterImage& photo, const PhotoPart* part,
                       const Homography& h, RasterImage& texture, const RowSplitter* split) {
  const bool vector = path == Path::Avx2 && Avx2Available();
  return Sample<NearestPlan>(vector ? PlanNearestAvx2 : PlanNearestScalar, ReadNearest, photo, h,
                             texture, part, split);
}

bool SampleBilinearPart(Path path, const RasterImage& photo, const PhotoPart* part,
                        const Homography& h, RasterImage& texture, const RowSplitter* split) {
  if (photo.Depth() != Depth8u) return false;
  const bool vector = path == Path::Avx2 && Avx2Available();
  return Sample<BilinearPlan>(vector ? PlanBilinearAvx2 : PlanBilinearScalar,
                              vector ? ReadBilinearAvx2 : ReadBilinearScalar, photo, h, texture,
                              part, split);
}

}  // namespace texture_sampling
