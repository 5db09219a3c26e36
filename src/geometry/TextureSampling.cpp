#include "geometry/TextureSampling.h"

#include <algorithm>
#include <cstring>

namespace texture_sampling {

bool Avx2Available() {
  static const bool available = __builtin_cpu_supports("avx2");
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

// Rounding half up of a non-negative position below the int range: truncation is floor.
inline int RoundPosition(double v) {
  const int f = static_cast<int>(v);
  return f + (v - f >= 0.5 ? 1 : 0);
}

}  // namespace

void MapRowScalar(const Source& s, int i, int j0, int count, double* x, double* y) {
  const RowMap map(s, i);
  for (int k = 0; k < count; ++k) map.At(j0 + k, x[k], y[k]);
}

void NearestRowScalar(const Source& s, int i, int j0, int count, bool, uint8_t* out) {
  const RowMap map(s, i);
  const int n = s.bytesPerPixel;
  for (int k = 0; k < count; ++k, out += n) {
    double x, y;
    map.At(j0 + k, x, y);
    if (!Inside(s, x, y)) {
      std::memset(out, 0, n);
      continue;
    }
    const int px = std::min(RoundPosition(x), s.width - 1);
    const int py = std::min(RoundPosition(y), s.height - 1);
    std::memcpy(out, s.rows[py] + static_cast<size_t>(px) * n, n);
  }
}

void BilinearRowScalar(const Source& s, int i, int j0, int count, bool, uint8_t* out) {
  const RowMap map(s, i);
  const int n = s.bytesPerPixel;
  for (int k = 0; k < count; ++k, out += n) {
    double x, y;
    map.At(j0 + k, x, y);
    if (!Inside(s, x, y)) {
      std::memset(out, 0, n);
      continue;
    }
    // floor by truncation (non-negative), ceil as floor + 1 off the integers.
    const int x0 = static_cast<int>(x);
    const int y0 = static_cast<int>(y);
    const int x1 = std::min(x0 + (x > x0 ? 1 : 0), s.width - 1);
    const int y1 = std::min(y0 + (y > y0 ? 1 : 0), s.height - 1);
    const double u = x - x0;
    const double v = y - y0;
    const double w00 = (1 - u) * (1 - v);
    const double w01 = (1 - u) * v;
    const double w10 = u * (1 - v);
    const double w11 = u * v;
    const uint8_t* p00 = s.rows[y0] + static_cast<size_t>(x0) * n;
    const uint8_t* p01 = s.rows[y1] + static_cast<size_t>(x0) * n;
    const uint8_t* p10 = s.rows[y0] + static_cast<size_t>(x1) * n;
    const uint8_t* p11 = s.rows[y1] + static_cast<size_t>(x1) * n;
    for (int c = 0; c < n; ++c) {
      const double sum = p00[c] * w00 + p01[c] * w01 + p10[c] * w10 + p11[c] * w11;
      out[c] = static_cast<uint8_t>(static_cast<int>(sum + kTruncationBias));
    }
  }
}

namespace {

bool MakeSource(const RasterImage& photo, const Homography& h, const RasterImage& texture,
                Source& s) {
  if (!photo.IsValid() || !texture.IsValid() || &photo == &texture) return false;
  if (photo.Format() != texture.Format() || photo.Depth() != texture.Depth()) return false;
  if (texture.Order() != TopDown || photo.BytesPerPixel() <= 0) return false;
  s.width = photo.Width();
  s.height = photo.Height();
  s.bytesPerPixel = photo.BytesPerPixel();
  s.rows.resize(s.height);
  for (int y = 0; y < s.height; ++y) s.rows[y] = photo.PictureRow(y);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) s.h[r][c] = h(r, c);
  }
  return true;
}

// Tile by tile, so that the photograph pixels a tile reads stay in the cache whatever the
// outline's orientation.
constexpr int kTileRows = 16;

bool Sample(RowKernel kernel, const RasterImage& photo, const Homography& h, RasterImage& texture) {
  try {
    Source s;
    if (!MakeSource(photo, h, texture, s)) return false;
    const int w = texture.Width();
    const int rowsTotal = texture.Height();
    const size_t n = s.bytesPerPixel;
    for (int i0 = 0; i0 < rowsTotal; i0 += kTileRows) {
      const int i1 = std::min(rowsTotal, i0 + kTileRows);
      for (int j0 = 0; j0 < w; j0 += kSegment) {
        const int count = std::min(kSegment, w - j0);
        const bool last = j0 + count == w;
        for (int i = i0; i < i1; ++i) kernel(s, i, j0, count, last, texture.PictureRow(i) + j0 * n);
      }
    }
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
  const bool vector = path == Path::Avx2 && Avx2Available();
  return Sample(vector ? NearestRowAvx2 : NearestRowScalar, photo, h, texture);
}

bool SampleBilinear(Path path, const RasterImage& photo, const Homography& h, RasterImage& texture) {
  const bool vector = path == Path::Avx2 && Avx2Available();
  return Sample(vector ? BilinearRowAvx2 : BilinearRowScalar, photo, h, texture);
}

}  // namespace texture_sampling
