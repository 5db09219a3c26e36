#include "geometry/SmoothTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/Homography.h"
#include "geometry/TextureBuild.h"
#include "geometry/TextureSampling.h"

namespace {

// Bounds the samples of one texture pixel along an axis: a 2 x 2 texture of a large
// photograph still finishes in well under a second.
constexpr int kMaxSamplesPerAxis = 2048;
// A footprint this little over a whole number of pixels takes no extra row of samples.
constexpr double kExtentSlack = 1e-6;
// A footprint is sampled on the coarsest level of the box pyramid whose pixels still fit
// this many times across its narrower extent: the level's own box adds at most a quarter
// of the footprint to the filter, and the samples shrink by the square of the level's
// scale.
constexpr double kLevelFit = 4;
constexpr int kMaxLevel = 8;

// One level of the box pyramid over the part of the photograph held: level 0 is the part
// itself, pixel (X, Y) of level L the mean of the part's pixels [2^L X, 2^L (X + 1)) x
// [2^L Y, 2^L (Y + 1)) that exist.
struct Level {
  std::vector<const uint8_t*> rows;
  std::vector<uint8_t> pixels;  // empty for level 0, which reads the part's own rows
  int width = 0, height = 0;
};

// Level `coarse` from level `fine` (2 x 2 means, rounded; a last odd row or column averages
// the pixels it has).
void Halve(const Level& fine, int n, Level& coarse) {
  coarse.width = (fine.width + 1) / 2;
  coarse.height = (fine.height + 1) / 2;
  const size_t stride = static_cast<size_t>(coarse.width) * n;
  coarse.pixels.assign(stride * coarse.height, 0);
  coarse.rows.resize(coarse.height);
  for (int y = 0; y < coarse.height; ++y) {
    coarse.rows[y] = coarse.pixels.data() + stride * y;
    const uint8_t* a = fine.rows[2 * y];
    const uint8_t* b = fine.rows[std::min(2 * y + 1, fine.height - 1)];
    const int rowsTaken = 2 * y + 1 < fine.height ? 2 : 1;
    uint8_t* out = coarse.pixels.data() + stride * y;
    for (int x = 0; x < coarse.width; ++x) {
      const int x0 = 2 * x;
      const int x1 = std::min(2 * x + 1, fine.width - 1);
      const int count = rowsTaken * (x1 > x0 ? 2 : 1);
      for (int k = 0; k < n; ++k) {
        int sum = a[x0 * n + k] + (x1 > x0 ? a[x1 * n + k] : 0);
        if (rowsTaken == 2) sum += b[x0 * n + k] + (x1 > x0 ? b[x1 * n + k] : 0);
        out[x * n + k] = static_cast<uint8_t>((sum + count / 2) / count);
      }
    }
  }
}

// The photograph's size, the part of it held (photograph position (x, y) is part position
// (x - left, y - top)) and its pyramid, built as deep as the footprints need.
class Photo {
 public:
  Photo(const RasterImage& image, const PhotoPart* part) : n_(image.BytesPerPixel()) {
    Level base;
    base.width = image.Width();
    base.height = image.Height();
    base.rows.resize(base.height);
    for (int y = 0; y < base.height; ++y) base.rows[y] = image.PictureRow(y);
    levels_.push_back(std::move(base));
    width = part != nullptr ? part->photoWidth : image.Width();
    height = part != nullptr ? part->photoHeight : image.Height();
    left = part != nullptr ? part->left : 0;
    top = part != nullptr ? part->top : 0;
  }

  const Level& At(int level) {
    while (static_cast<int>(levels_.size()) <= level) {
      Level coarse;
      Halve(levels_.back(), n_, coarse);
      levels_.push_back(std::move(coarse));
    }
    return levels_[level];
  }

  int width = 0, height = 0, left = 0, top = 0;

 private:
  int n_;
  std::vector<Level> levels_;
};

// Adds the bilinear sample of level `l` (scale 2^level) at photograph position (x, y) to
// sum[0..N-1]; nothing for a position off the photograph (a zero sample).
template <int N>
inline void AddSample(const Photo& p, const Level& l, double scale, double x, double y,
                      float* sum) {
  if (!(x >= -texture_sampling::kEdgeTolerance && x < p.width &&
        y >= -texture_sampling::kEdgeTolerance && y < p.height))
    return;
  // The level's pixel centres lie at 2^L X + (2^L - 1) / 2 of the part.
  const double lx = std::max((std::max(x, 0.0) - p.left + 0.5) / scale - 0.5, 0.0);
  const double ly = std::max((std::max(y, 0.0) - p.top + 0.5) / scale - 0.5, 0.0);
  const int fx = static_cast<int>(lx);
  const int fy = static_cast<int>(ly);
  const float u = static_cast<float>(lx - fx);
  const float v = static_cast<float>(ly - fy);
  const int x0 = std::min(fx, l.width - 1);
  const int y0 = std::min(fy, l.height - 1);
  const int x1 = std::min(fx + 1, l.width - 1);
  const int y1 = std::min(fy + 1, l.height - 1);
  const uint8_t* a = l.rows[y0] + x0 * N;
  const uint8_t* b = l.rows[y0] + x1 * N;
  const uint8_t* c = l.rows[y1] + x0 * N;
  const uint8_t* d = l.rows[y1] + x1 * N;
  const float w00 = (1 - u) * (1 - v), w10 = u * (1 - v), w01 = (1 - u) * v, w11 = u * v;
  for (int k = 0; k < N; ++k) sum[k] += w00 * a[k] + w10 * b[k] + w01 * c[k] + w11 * d[k];
}

// Samples along one texture axis for a footprint `extent` level pixels long: rounded up.
int SampleCount(double extent) {
  if (!(extent > 1 + kExtentSlack)) return 1;
  return static_cast<int>(std::min<double>(std::ceil(extent - kExtentSlack), kMaxSamplesPerAxis));
}

// Averages the footprint of texture pixel (j, i) into out (N bytes): n x m samples at
// texture positions (j - 1/2 + (a + 1/2) / n, i - 1/2 + (b + 1/2) / m), read on level
// `level`.
template <int N>
void AverageFootprint(Photo& p, const Homography& m, int j, int i, int n, int rows, int level,
                      uint8_t* out) {
  const Level& l = p.At(level);
  const double scale = static_cast<double>(1 << level);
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
      AddSample<N>(p, l, scale, X / Z, Y / Z, row);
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

template <int N>
void Smooth(Photo& p, const Homography& m, RasterImage& texture) {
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
      const double along = std::hypot(xj, yj), across = std::hypot(xi, yi);
      if (SampleCount(along) == 1 && SampleCount(across) == 1) continue;  // the bilinear sample stands
      int level = 0;
      while (level < kMaxLevel && std::min(along, across) >= kLevelFit * (2 << level)) ++level;
      const double scale = static_cast<double>(1 << level);
      AverageFootprint<N>(p, m, j, i, SampleCount(along / scale), SampleCount(across / scale),
                          level, out + j * N);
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
  Photo p(photo, part);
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
