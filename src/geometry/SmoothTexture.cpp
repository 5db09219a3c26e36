#include "geometry/SmoothTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <limits>
#include <memory>
#include <vector>

#include "geometry/Homography.h"
#include "geometry/Rounding.h"
#include "geometry/SmoothKernel.h"
#include "geometry/TextureBuild.h"
#include "geometry/TextureSampling.h"

namespace smooth_kernel {
namespace {
#define ORV_SMOOTH_SHUFFLE 0
#include "geometry/SmoothKernel.inc"
#undef ORV_SMOOTH_SHUFFLE
}  // namespace

void AverageRunSse2(int bytesPerPixel, const Run& run, const LevelView& level, uint8_t* out) {
  AverageRunFor(bytesPerPixel, run, level, out);
}

void RowExtentsSse2(const double (&m)[3][3], int i, int w, double* along, double* across) {
  RowExtentsFor<true>(m, i, w, along, across);
}

void RowSquaresSse2(const double (&m)[3][3], int i, int w, double* along2, double* across2) {
  RowExtentsFor<false>(m, i, w, along2, across2);
}
}  // namespace smooth_kernel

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

// The pyramid is built over a window of the photograph whose left and top edges lie on the
// coarsest level's pixel grid, so its pixels are those of a pyramid over the whole
// photograph: level L pixel (X, Y) is the mean of the photograph's pixels [2^L X, 2^L (X +
// 1)) x [2^L Y, 2^L (Y + 1)) that exist, rounded at each level. The window holds every
// pixel the samples read: their positions' box, with two of the level's pixels around it
// for the bilinear neighbours and rounding.
struct Window {
  int64_t left = 0, top = 0, right = 0, bottom = 0;
};

// The window over the photograph positions [minX, maxX] x [minY, maxY] for levels up to
// `level`, clipped to the width x height photograph.
Window WindowAround(double minX, double minY, double maxX, double maxY, int level, int width,
                    int height) {
  const int64_t grid = int64_t{1} << level;
  const double margin = 2.0 * static_cast<double>(grid) + 2;
  const auto down = [grid](double v) {
    const double clamped = std::clamp(v, -1e12, 1e12);
    const int64_t whole = static_cast<int64_t>(std::floor(clamped));
    return (whole >= 0 ? whole / grid : -((-whole + grid - 1) / grid)) * grid;
  };
  const auto up = [grid](double v) {
    const double clamped = std::clamp(v, -1e12, 1e12);
    const int64_t whole = static_cast<int64_t>(std::ceil(clamped));
    return (whole >= 0 ? (whole + grid - 1) / grid : -(-whole / grid)) * grid;
  };
  Window w;
  w.left = std::clamp<int64_t>(down(minX - margin), 0, width);
  w.top = std::clamp<int64_t>(down(minY - margin), 0, height);
  w.right = std::clamp<int64_t>(up(maxX + margin), 0, width);
  w.bottom = std::clamp<int64_t>(up(maxY + margin), 0, height);
  return w;
}

// Photograph positions of the texture's pixel squares, [-1/2, w - 1/2] x [-1/2, h - 1/2]:
// the box of the four corners' images, as the map keeps its sign over the square. False
// when it does not, or a corner lies at infinity: the samples can then lie anywhere.
bool SampleBox(const Homography& m, int w, int h, double& minX, double& minY, double& maxX,
               double& maxY) {
  const double js[4] = {-0.5, w - 0.5, w - 0.5, -0.5};
  const double is[4] = {-0.5, -0.5, h - 0.5, h - 0.5};
  int positive = 0;
  minX = minY = INFINITY;
  maxX = maxY = -INFINITY;
  for (int k = 0; k < 4; ++k) {
    const double X = m(0, 0) * js[k] + m(0, 1) * is[k] + m(0, 2);
    const double Y = m(1, 0) * js[k] + m(1, 1) * is[k] + m(1, 2);
    const double Z = m(2, 0) * js[k] + m(2, 1) * is[k] + m(2, 2);
    if (Z == 0) return false;
    positive += Z > 0;
    minX = std::min(minX, X / Z);
    maxX = std::max(maxX, X / Z);
    minY = std::min(minY, Y / Z);
    maxY = std::max(maxY, Y / Z);
  }
  return (positive == 0 || positive == 4) && std::isfinite(minX) && std::isfinite(maxX) &&
         std::isfinite(minY) && std::isfinite(maxY);
}

// One level of the pyramid over the window: its pixel (X, Y) is the level's pixel (left +
// X, top + Y); `fullWidth` x `fullHeight` is the level's size over the whole photograph.
struct Level {
  std::vector<const uint8_t*> rows;
  std::vector<uint8_t> pixels;  // empty for level 0, which reads the photograph's own rows
  int left = 0, top = 0, width = 0, height = 0;
  int fullWidth = 0, fullHeight = 0;
};

// Coarse rows [begin, end) of the level below `fine` (2 x 2 means, rounded; a last odd row
// or column averages the pixels it has).
template <int N>
void HalveRows(const Level& fine, Level& coarse, int begin, int end) {
  constexpr int n = N;
  const size_t stride = static_cast<size_t>(coarse.width) * n;
  for (int y = begin; y < end; ++y) {
    const uint8_t* a = fine.rows[2 * y];
    const uint8_t* b = fine.rows[std::min(2 * y + 1, fine.height - 1)];
    const int rowsTaken = 2 * y + 1 < fine.height ? 2 : 1;
    uint8_t* out = coarse.pixels.data() + stride * y;
    // Whole 2 x 2 blocks: the mean of four, rounded half up.
    const int whole = rowsTaken == 2 ? fine.width / 2 : 0;
    for (int x = 0; x < whole; ++x) {
      const uint8_t* p = a + 2 * x * n;
      const uint8_t* q = b + 2 * x * n;
      for (int k = 0; k < n; ++k)
        out[x * n + k] = static_cast<uint8_t>((p[k] + p[k + n] + q[k] + q[k + n] + 2) >> 2);
    }
    for (int x = whole; x < coarse.width; ++x) {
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

// The photograph's size and the pyramid over the window, as deep as the footprints need,
// for n bytes a pixel (1, 3 or 4). Level 0 is the photograph's own rows; each deeper level
// is given its storage by Allocate and its rows by HalveRows, the level above first.
class Pyramid {
 public:
  // The window must lie within the part of the photograph the image holds.
  Pyramid(const RasterImage& image, const PhotoPart& part, const Window& window, int depth, int n)
      : width(part.photoWidth), height(part.photoHeight), n_(n) {
    levels_.resize(static_cast<size_t>(depth) + 1);
    Level& base = levels_[0];
    base.left = static_cast<int>(window.left);
    base.top = static_cast<int>(window.top);
    base.width = static_cast<int>(window.right - window.left);
    base.height = static_cast<int>(window.bottom - window.top);
    base.fullWidth = width;
    base.fullHeight = height;
    base.rows.resize(base.height);
    const size_t shift = static_cast<size_t>(base.left - part.left) * n;
    for (int y = 0; y < base.height; ++y)
      base.rows[y] = image.PictureRow(base.top - part.top + y) + shift;
  }

  // Level l's place, size and storage, from level l - 1.
  void Allocate(int l) {
    const Level& fine = levels_[l - 1];
    Level& coarse = levels_[l];
    coarse.left = fine.left / 2;
    coarse.top = fine.top / 2;
    coarse.width = (fine.width + 1) / 2;
    coarse.height = (fine.height + 1) / 2;
    coarse.fullWidth = (fine.fullWidth + 1) / 2;
    coarse.fullHeight = (fine.fullHeight + 1) / 2;
    const size_t stride = static_cast<size_t>(coarse.width) * n_;
    coarse.pixels.resize(stride * coarse.height);
    coarse.rows.resize(coarse.height);
    for (int y = 0; y < coarse.height; ++y) coarse.rows[y] = coarse.pixels.data() + stride * y;
  }

  // Rows [begin, end) of level l, once level l - 1 is complete.
  void HalveRows(int l, int begin, int end) {
    switch (n_) {
      case 1:
        ::HalveRows<1>(levels_[l - 1], levels_[l], begin, end);
        break;
      case 3:
        ::HalveRows<3>(levels_[l - 1], levels_[l], begin, end);
        break;
      default:
        ::HalveRows<4>(levels_[l - 1], levels_[l], begin, end);
        break;
    }
  }

  const Level& At(int level) const { return levels_[level]; }
  int Depth() const { return static_cast<int>(levels_.size()) - 1; }

  int width = 0, height = 0;

 private:
  int n_;
  std::vector<Level> levels_;
};

// Samples along one texture axis for a footprint `extent` level pixels long: rounded up.
inline int SampleCount(double extent) {
  if (!(extent > 1 + kExtentSlack)) return 1;
  const double wanted = extent - kExtentSlack;
  if (!(wanted < kMaxSamplesPerAxis)) return kMaxSamplesPerAxis;
  // The ceiling, without a call: wanted lies in (1, kMaxSamplesPerAxis).
  const int whole = static_cast<int>(wanted);
  return whole + (whole < wanted);
}

// The footprint of texture pixel (j, i): its extents along j and i in photograph pixels.
struct Footprint {
  double along = 0, across = 0;
  bool Reduced() const { return SampleCount(along) > 1 || SampleCount(across) > 1; }
  int Level() const {
    int level = 0;
    while (level < kMaxLevel && std::min(along, across) >= kLevelFit * (2 << level)) ++level;
    return level;
  }
};

// The decisions a footprint leads to: whether it is reduced, the level it is read on and
// its samples along each axis there.
struct Plan {
  bool reduced = false;
  int level = 0, n = 1, rows = 1;
  bool operator==(const Plan&) const = default;
};

inline Plan PlanOf(const Footprint& f, int depth) {
  Plan plan;
  plan.reduced = f.Reduced();
  if (!plan.reduced) return plan;
  plan.level = std::min(f.Level(), depth);  // never deeper, by PlanRows
  // Times 2^-level: the same correctly rounded value as the division by the scale.
  static constexpr double kInverse[kMaxLevel + 1] = {1.0,       1.0 / 2,   1.0 / 4,
                                                     1.0 / 8,   1.0 / 16,  1.0 / 32,
                                                     1.0 / 64,  1.0 / 128, 1.0 / 256};
  const double inverse = kInverse[plan.level];
  plan.n = SampleCount(f.along * inverse);
  plan.rows = SampleCount(f.across * inverse);
  return plan;
}

// The plan for texture pixel (j, i) from the local scale: the derivatives of (X / Z, Y / Z)
// along j and along i, their lengths by hypot.
inline Plan PlanAt(const Homography& m, int j, int i, int depth);

// The plan from the derivatives' lengths (see PlanAt); false near a threshold, where hypot
// must decide, and for NaN.
inline bool PlanOfExtents(double along, double across, int depth, Plan& plan) {
  constexpr double kWide = 1e-12;
  if (!(along == along && across == across)) return false;
  plan = PlanOf({along * (1 - kWide), across * (1 - kWide)}, depth);
  return plan == PlanOf({along * (1 + kWide), across * (1 + kWide)}, depth);
}

inline Plan PlanAt(const Homography& m, int j, int i, int depth) {
  const double X = m(0, 0) * j + m(0, 1) * i + m(0, 2);
  const double Y = m(1, 0) * j + m(1, 1) * i + m(1, 2);
  const double Z = m(2, 0) * j + m(2, 1) * i + m(2, 2);
  const double x = X / Z, y = Y / Z;
  // The numerators of the derivatives; the squared lengths are their sums of squares over Z
  // squared, within a few units in the last place of the derivatives' own, as is the
  // square root of hypot. The plan is monotone in both lengths, so when it is the same at
  // both ends of a far wider interval around them it is hypot's plan; else (near a
  // threshold) hypot of the derivatives decides.
  const double xj = m(0, 0) - x * m(2, 0), yj = m(1, 0) - y * m(2, 0);
  const double xi = m(0, 1) - x * m(2, 1), yi = m(1, 1) - y * m(2, 1);
  const double z2 = Z * Z;
  const double along2 = (xj * xj + yj * yj) / z2, across2 = (xi * xi + yi * yi) / z2;
  constexpr double kTiny = 1e-250, kHuge = 1e250;
  Plan plan;
  if (along2 > kTiny && along2 < kHuge && across2 > kTiny && across2 < kHuge &&
      PlanOfExtents(std::sqrt(along2), std::sqrt(across2), depth, plan))
    return plan;
  return PlanOf({std::hypot(xj / Z, yj / Z), std::hypot(xi / Z, yi / Z)}, depth);
}

// The kernel's view of a level.
smooth_kernel::LevelView ViewOf(const Level& l) {
  return {l.rows.data(), l.left, l.top, l.width, l.height, l.fullWidth, l.fullHeight};
}

// The kernels of one path.
struct Kernels {
  void (*average)(int, const smooth_kernel::Run&, const smooth_kernel::LevelView&, uint8_t*);
  void (*extents)(const double (&)[3][3], int, int, double*, double*);
  void (*squares)(const double (&)[3][3], int, int, double*, double*);
};

// Texture rows [begin, end): every reduced pixel becomes its footprint's mean, n x rows
// samples at texture positions (j - 1/2 + (a + 1/2) / n, i - 1/2 + (b + 1/2) / rows) on
// its plan's level; up to four neighbours with the same plan are averaged together.
template <int N>
void SmoothRows(const Pyramid& p, const Homography& m, const Kernels& kernels,
                RasterImage& texture, int begin, int end) {
  const int w = texture.Width();
  std::vector<Plan> plans(static_cast<size_t>(w));
  std::vector<double> along(static_cast<size_t>(w)), across(static_cast<size_t>(w));
  std::vector<smooth_kernel::LevelView> views;
  for (int level = 0; level <= p.Depth(); ++level) views.push_back(ViewOf(p.At(level)));
  smooth_kernel::Run run;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) run.m[r][c] = m(r, c);
  run.photoWidth = p.width;
  run.photoHeight = p.height;
  for (int i = begin; i < end; ++i) {
    uint8_t* out = texture.PictureRow(i);
    kernels.extents(run.m, i, w, along.data(), across.data());
    for (int j = 0; j < w; ++j)
      if (!PlanOfExtents(along[j], across[j], p.Depth(), plans[j])) plans[j] = PlanAt(m, j, i, p.Depth());
    run.i = i;
    for (int j = 0; j < w;) {
      const Plan& plan = plans[j];
      if (!plan.reduced) {  // the bilinear sample stands
        ++j;
        continue;
      }
      int count = 1;
      while (count < 4 && j + count < w && plans[j + count] == plan) ++count;
      run.j = j;
      run.count = count;
      run.n = plan.n;
      run.rows = plan.rows;
      run.inverse = 1.0 / static_cast<double>(1 << plan.level);
      kernels.average(N, run, views[plan.level], out + j * N);
      j += count;
    }
  }
}

// For texture rows [begin, end): at least the deepest level any reduced pixel of the row
// samples, -1 when none is reduced, into rowLevel[i]; and in whole[i] whether every pixel
// of the row is reduced beyond doubt (a squared extent a hair above the threshold:
// rounding cannot undo it). The extents are compared squared, without the square roots,
// and a hair low, so that a tie never leaves a level out; a level more only costs its
// building.
void PlanRows(const Homography& m, int w, const Kernels& kernels, int begin, int end,
              int8_t* rowLevel, uint8_t* whole) {
  constexpr double kHigh = 1 + 1e-9;
  const double surely = (1 + kExtentSlack) * (1 + kExtentSlack) * kHigh;
  double rowM[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) rowM[r][c] = m(r, c);
  constexpr double kLow = 1 - 1e-9;
  const double reduced = (1 + kExtentSlack) * (1 + kExtentSlack) * kLow;
  double fits[kMaxLevel];
  for (int level = 0; level < kMaxLevel; ++level) {
    const double extent = kLevelFit * (2 << level);
    fits[level] = extent * extent * kLow;
  }
  std::vector<double> along(static_cast<size_t>(w)), across(static_cast<size_t>(w));
  for (int i = begin; i < end; ++i) {
    double largest = -1;  // the largest smaller extent of a reduced pixel, squared
    kernels.squares(rowM, i, w, along.data(), across.data());
    bool all = true;
    for (int j = 0; j < w; ++j) {
      if (along[j] > reduced || across[j] > reduced)
        largest = std::max(largest, std::min(along[j], across[j]));
      all = all && (along[j] > surely || across[j] > surely);
    }
    whole[i] = all;
    int level = -1;
    if (largest >= 0) {
      level = 0;
      while (level < kMaxLevel && largest >= fits[level]) ++level;
    }
    rowLevel[i] = static_cast<int8_t>(level);
  }
}

// The window of the photograph the samples of a build `depth` levels deep read, within
// what the image holds; false when it is empty (every sample off the photograph or the
// part held: the bilinear build's zeros stand).
bool ReadWindow(const RasterImage& photo, const PhotoPart& part, const Homography& m, int w,
                int h, int depth, Window& window) {
  window = {0, 0, part.photoWidth, part.photoHeight};
  double minX, minY, maxX, maxY;
  if (SampleBox(m, w, h, minX, minY, maxX, maxY))
    window = WindowAround(minX, minY, maxX, maxY, depth, part.photoWidth, part.photoHeight);
  // Only what the image holds can be read.
  window.left = std::max<int64_t>(window.left, part.left);
  window.top = std::max<int64_t>(window.top, part.top);
  window.right = std::min<int64_t>(window.right, int64_t{part.left} + photo.Width());
  window.bottom = std::min<int64_t>(window.bottom, int64_t{part.top} + photo.Height());
  return window.right > window.left && window.bottom > window.top;
}

Kernels KernelsOn(texture_sampling::Path path) {
  return path == texture_sampling::Path::Avx2 && texture_sampling::Avx2Available()
             ? Kernels{smooth_kernel::AverageRunAvx2, smooth_kernel::RowExtentsAvx2,
                       smooth_kernel::RowSquaresAvx2}
             : Kernels{smooth_kernel::AverageRunSse2, smooth_kernel::RowExtentsSse2,
                       smooth_kernel::RowSquaresSse2};
}

}  // namespace

// The stages, in order: every row's deepest level and whether the row is reduced whole;
// the bilinear build of the other rows; the pyramid's levels, one after the other; the
// reduced pixels. Where the samples read nothing, the rows left out are written by the
// bilinear build after all, in a second bilinear stage.
struct SmoothTextureJob::State {
  enum class Stage { Plan, Bilinear, Levels, Smooth, Done };

  State(const RasterImage& photo, const std::vector<Point>& orderedCorners, int w, int h,
        RasterImage& texture, const PhotoPart* part, texture_sampling::Path path)
      : photo(photo),
        corners(orderedCorners),
        w(w),
        h(h),
        texture(texture),
        hasPart(part != nullptr),
        part(part != nullptr ? *part : PhotoPart{0, 0, photo.Width(), photo.Height()}),
        kernels(KernelsOn(path)),
        n(photo.BytesPerPixel()),
        tw(LimitTextureSize(w)),
        th(LimitTextureSize(h)) {
    kernelled = n == 1 || n == 3 || n == 4;
    const Point rectangle[4] = {{0, 0}, {tw - 1, 0}, {tw - 1, th - 1}, {0, th - 1}};
    // The bilinear build estimates the same homography from the same corners: where it
    // cannot be had, that build fails too.
    planned = kernelled && corners.size() >= 4 &&
              EstimateHomography(rectangle, corners.data(), 4, m);
    if (planned) {
      rowLevel.assign(static_cast<size_t>(th), -1);
      whole.assign(static_cast<size_t>(th), 0);
    } else {
      stage = Stage::Bilinear;
    }
  }

  int StageRows() const {
    switch (stage) {
      case Stage::Plan:
      case Stage::Bilinear:
      case Stage::Smooth:
        return th;
      case Stage::Levels:
        return pyramid->At(level).height;
      case Stage::Done:
        break;
    }
    return 0;
  }

  void End(bool succeeded) {
    ok = succeeded;
    stage = Stage::Done;
    pyramid.reset();
  }

  // Rows [begin, end) of the bilinear build, those reduced whole left out while `skipping`.
  bool BilinearRows(int begin, int end, const RowSplitter* split) {
    const bool skip = skipping;
    const RowSplitter within = [this, begin, end, skip, split](
                                   int rows, const std::function<void(int, int)>& work) {
      if (rows != th) return SplitRows(split, rows, work);
      for (int b = begin; b < end;) {
        if (skip && whole[b]) {
          ++b;
          continue;
        }
        int e = b + 1;
        while (e < end && !(skip && whole[e])) ++e;
        SplitRows(split, e - b, [&work, b](int x, int y) { work(b + x, b + y); });
        b = e;
      }
    };
    return ::BuildFinalTexture(photo, corners, w, h, texture, hasPart ? &part : nullptr, &within);
  }

  // The stage after the bilinear build.
  void AfterBilinear() {
    if (!kernelled || !planned) return End(false);
    if (depth < 0 || rebuilt) return End(true);  // nothing reduced: the bilinear texture stands
    Window window;
    if (!ReadWindow(photo, part, m, tw, th, depth, window)) {
      if (!skipping) return End(true);
      // Rows left out and not written: the bilinear build's bytes after all.
      skipping = false;
      rebuilt = true;
      stage = Stage::Bilinear;
      return;
    }
    pyramid = std::make_unique<Pyramid>(photo, part, window, depth, n);
    level = 1;
    if (level <= depth) {
      pyramid->Allocate(level);
      stage = Stage::Levels;
    } else {
      stage = Stage::Smooth;
    }
  }

  void Advance(int rows, const RowSplitter* split) {
    if (stage == Stage::Done || rows <= 0) return;
    const int begin = row;
    const int end = begin + std::min(rows, StageRows() - begin);
    row = end;
    const bool last = end == StageRows();
    switch (stage) {
      case Stage::Plan:
        SplitRows(split, end - begin, [&](int b, int e) {
          PlanRows(m, tw, kernels, begin + b, begin + e, rowLevel.data(), whole.data());
        });
        if (last) {
          depth = *std::max_element(rowLevel.begin(), rowLevel.end());
          skipping = depth >= 0 && std::find(whole.begin(), whole.end(), 1) != whole.end();
          stage = Stage::Bilinear;
        }
        break;
      case Stage::Bilinear:
        if (!BilinearRows(begin, end, split)) return End(false);
        if (last) AfterBilinear();
        break;
      case Stage::Levels:
        SplitRows(split, end - begin,
                  [&](int b, int e) { pyramid->HalveRows(level, begin + b, begin + e); });
        if (last && ++level <= depth) {
          pyramid->Allocate(level);
        } else if (last) {
          stage = Stage::Smooth;
        }
        break;
      case Stage::Smooth:
        SplitRows(split, end - begin, [&](int b, int e) { SmoothRowsOf(begin + b, begin + e); });
        if (last) End(true);
        break;
      case Stage::Done:
        break;
    }
    if (last) row = 0;
  }

  void SmoothRowsOf(int begin, int end) {
    switch (n) {
      case 1:
        return SmoothRows<1>(*pyramid, m, kernels, texture, begin, end);
      case 3:
        return SmoothRows<3>(*pyramid, m, kernels, texture, begin, end);
      default:
        return SmoothRows<4>(*pyramid, m, kernels, texture, begin, end);
    }
  }

  const RasterImage& photo;
  const std::vector<Point> corners;
  const int w, h;
  RasterImage& texture;
  const bool hasPart;
  const PhotoPart part;
  const Kernels kernels;
  const int n;
  const int tw, th;
  bool kernelled = false, planned = false;
  Homography m;
  std::vector<int8_t> rowLevel;
  std::vector<uint8_t> whole;
  int depth = -1;
  bool skipping = false, rebuilt = false;
  std::unique_ptr<Pyramid> pyramid;
  Stage stage = Stage::Plan;
  int row = 0, level = 0;
  bool ok = false;
};

SmoothTextureJob::SmoothTextureJob(const RasterImage& photo,
                                   const std::vector<Point>& orderedCorners, int w, int h,
                                   RasterImage& texture, const PhotoPart* part,
                                   texture_sampling::Path path)
    : state_(std::make_unique<State>(photo, orderedCorners, w, h, texture, part, path)) {}

SmoothTextureJob::~SmoothTextureJob() = default;

void SmoothTextureJob::Advance(int rows, const RowSplitter* split) {
  try {
    state_->Advance(rows, split);
  } catch (...) {
    state_->End(false);  // the pyramid or a row's scratch could not be allocated
  }
}

void SmoothTextureJob::Finish(const RowSplitter* split) {
  while (!Finished()) Advance(std::numeric_limits<int>::max(), split);
}

bool SmoothTextureJob::Finished() const { return state_->stage == State::Stage::Done; }

bool SmoothTextureJob::Succeeded() const { return Finished() && state_->ok; }

PhotoRegion SmoothReadRegion(const std::vector<Point>& orderedCorners, int w, int h,
                             int photoWidth, int photoHeight) {
  const PhotoRegion whole{0, 0, photoWidth, photoHeight};
  if (orderedCorners.size() < 4) return whole;
  w = LimitTextureSize(w);
  h = LimitTextureSize(h);
  const Point rectangle[4] = {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}};
  Homography m;
  double minX, minY, maxX, maxY;
  if (!EstimateHomography(rectangle, orderedCorners.data(), 4, m) ||
      !SampleBox(m, w, h, minX, minY, maxX, maxY))
    return whole;
  const Window window = WindowAround(minX, minY, maxX, maxY, kMaxLevel, photoWidth, photoHeight);
  // The bilinear build's pixels too, for the pixels that are not reduced.
  const PhotoRegion outline = OutlineReadRegion(orderedCorners.data(), 4);
  return {static_cast<int32_t>(std::min<int64_t>(window.left, std::max(outline.left, 0))),
          static_cast<int32_t>(std::min<int64_t>(window.top, std::max(outline.top, 0))),
          static_cast<int32_t>(std::max<int64_t>(window.right, std::min(outline.right, photoWidth))),
          static_cast<int32_t>(
              std::max<int64_t>(window.bottom, std::min(outline.bottom, photoHeight)))};
}

bool BuildSmoothTexture(const RasterImage& photo, const std::vector<Point>& orderedCorners, int w,
                        int h, RasterImage& texture, const PhotoPart* part,
                        const RowSplitter* split) {
  return smooth_kernel::BuildSmoothTextureOn(texture_sampling::DefaultPath(), photo,
                                             orderedCorners, w, h, texture, part, split);
}

bool smooth_kernel::BuildSmoothTextureOn(texture_sampling::Path path, const RasterImage& photo,
                                         const std::vector<Point>& orderedCorners, int w, int h,
                                         RasterImage& texture, const PhotoPart* part,
                                         const RowSplitter* split) {
  SmoothTextureJob job(photo, orderedCorners, w, h, texture, part, path);
  job.Finish(split);
  return job.Succeeded();
}
