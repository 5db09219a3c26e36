#include "geometry/SmoothTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "geometry/Homography.h"
#include "geometry/Rounding.h"
#include "geometry/TextureBuild.h"
#include "geometry/TextureSampling.h"

namespace {

// Bounds the samples of one texture pixel along an axis: a 2 x 2 texture of a large
// photograph still finishes in well under a second.
constexpr int kMaxSamplesPerAxis = 2048;
// A footprint this little over a whole number of pixels takes no extra row of samples.
constexpr double kExtentSlack = 1e-6;

// The photograph's size and the part of it held: picture row y of the part is rows[y],
// photograph position (x, y) is part position (x - left, y - top).
struct Photo {
  std::vector<const uint8_t*> rows;
  int width = 0, height = 0;
  int left = 0, top = 0, partWidth = 0, partHeight = 0;
};

// Adds the bilinear sample at (x, y) to sum[0..N-1]; nothing for a position off the
// photograph (a zero sample).
template <int N>
inline void AddBilinear(const Photo& p, double x, double y, float* sum) {
  if (!(x >= -texture_sampling::kEdgeTolerance && x < p.width &&
        y >= -texture_sampling::kEdgeTolerance && y < p.height))
    return;
  x = std::max(x, 0.0);
  y = std::max(y, 0.0);
  const int fx = static_cast<int>(x);
  const int fy = static_cast<int>(y);
  const float u = static_cast<float>(x - fx);
  const float v = static_cast<float>(y - fy);
  const int lastX = std::min(p.width, p.left + p.partWidth) - 1 - p.left;
  const int lastY = std::min(p.height, p.top + p.partHeight) - 1 - p.top;
  const int x0 = std::clamp(fx - p.left, 0, lastX);
  const int y0 = std::clamp(fy - p.top, 0, lastY);
  const int x1 = std::clamp(fx + 1 - p.left, 0, lastX);
  const int y1 = std::clamp(fy + 1 - p.top, 0, lastY);
  const uint8_t* a = p.rows[y0] + x0 * N;
  const uint8_t* b = p.rows[y0] + x1 * N;
  const uint8_t* c = p.rows[y1] + x0 * N;
  const uint8_t* d = p.rows[y1] + x1 * N;
  const float w00 = (1 - u) * (1 - v), w10 = u * (1 - v), w01 = (1 - u) * v, w11 = u * v;
  for (int k = 0; k < N; ++k) sum[k] += w00 * a[k] + w10 * b[k] + w01 * c[k] + w11 * d[k];
}

// Averages the footprint of texture pixel (j, i) into out (N bytes): n x m samples at
// texture positions (j - 1/2 + (a + 1/2) / n, i - 1/2 + (b + 1/2) / m).
template <int N>
void AverageFootprint(const Photo& p, const Homography& m, int j, int i, int n, int rows,
                      uint8_t* out) {
  float sum[N] = {};
  const double dj = 1.0 / n, di = 1.0 / rows;
  const double j0 = j - 0.5 + dj / 2;
  for (int b = 0; b < rows; ++b) {
    const double ti = i - 0.5 + (b + 0.5) * di;
    // X, Y and Z are linear along the sample row: step them.
    double X = m(0, 0) * j0 + m(0, 1) * ti + m(0, 2);
    double Y = m(1, 0) * j0 + m(1, 1) * ti + m(1, 2);
    double Z = m(2, 0) * j0 + m(2, 1) * ti + m(2, 2);
    const double sx = m(0, 0) * dj, sy = m(1, 0) * dj, sz = m(2, 0) * dj;
    float row[N] = {};
    for (int a = 0; a < n; ++a) {
      AddBilinear<N>(p, X / Z, Y / Z, row);
      X += sx;
      Y += sy;
      Z += sz;
    }
    for (int k = 0; k < N; ++k) sum[k] += row[k];
  }
  const float count = static_cast<float>(n) * rows;
  for (int k = 0; k < N; ++k) {
    const float mean = sum[k] / count + 0.5f;
    out[k] = static_cast<uint8_t>(std::clamp(mean, 0.0f, 255.0f));
  }
}

// Samples along one texture axis: the footprint's extent in photograph pixels, rounded up.
int SampleCount(double extent) {
  if (!(extent > 1 + kExtentSlack)) return 1;
  return static_cast<int>(std::min<double>(std::ceil(extent - kExtentSlack), kMaxSamplesPerAxis));
}

template <int N>
void Smooth(const Photo& p, const Homography& m, RasterImage& texture) {
  const int w = texture.Width();
  const int h = texture.Height();
  for (int i = 0; i < h; ++i) {
    uint8_t* out = texture.PictureRow(i);
    for (int j = 0; j < w; ++j) {
      // The local scale: the derivatives of (X / Z, Y / Z) along j and along i.
      const double X = m(0, 0) * j + m(0, 1) * i + m(0, 2);
      const double Y = m(1, 0) * j + m(1, 1) * i + m(1, 2);
      const double Z = m(2, 0) * j + m(2, 1) * i + m(2, 2);
      const double x = X / Z, y = Y / Z;
      const double xj = (m(0, 0) - x * m(2, 0)) / Z, yj = (m(1, 0) - y * m(2, 0)) / Z;
      const double xi = (m(0, 1) - x * m(2, 1)) / Z, yi = (m(1, 1) - y * m(2, 1)) / Z;
      const int n = SampleCount(std::hypot(xj, yj));
      const int rows = SampleCount(std::hypot(xi, yi));
      if (n == 1 && rows == 1) continue;  // the bilinear sample stands
      AverageFootprint<N>(p, m, j, i, n, rows, out + j * N);
    }
  }
}

}  // namespace

bool BuildSmoothTexture(const RasterImage& photo, const std::vector<Point>& orderedCorners, int w,
                        int h, RasterImage& texture, const PhotoPart* part) {
  if (!BuildFinalTexture(photo, orderedCorners, w, h, texture, part)) return false;
  w = texture.Width();
  h = texture.Height();
  const Point rectangle[4] = {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}};
  Homography m;
  if (!EstimateHomography(rectangle, orderedCorners.data(), 4, m)) return false;
  Photo p;
  p.partWidth = photo.Width();
  p.partHeight = photo.Height();
  p.width = part != nullptr ? part->photoWidth : p.partWidth;
  p.height = part != nullptr ? part->photoHeight : p.partHeight;
  p.left = part != nullptr ? part->left : 0;
  p.top = part != nullptr ? part->top : 0;
  p.rows.resize(p.partHeight);
  for (int y = 0; y < p.partHeight; ++y) p.rows[y] = photo.PictureRow(y);
  switch (photo.BytesPerPixel()) {
    case 1:
      Smooth<1>(p, m, texture);
      return true;
    case 3:
      Smooth<3>(p, m, texture);
      return true;
    case 4:
      Smooth<4>(p, m, texture);
      return true;
    default:
      return false;
  }
}
