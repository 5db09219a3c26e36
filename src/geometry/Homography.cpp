#include "geometry/Homography.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "geometry/SvdLibrary.h"
#include "platform/SharedLibrary.h"

Homography::Homography(double h00, double h01, double h02, double h10, double h11, double h12,
                       double h20, double h21, double h22)
    : m_{h00, h10, h20, h01, h11, h21, h02, h12, h22} {}

std::array<double, 3> Homography::Multiply(double a, double b, double c) const {
  const Homography& h = *this;
  return {h(0, 0) * a + h(0, 1) * b + h(0, 2) * c, h(1, 0) * a + h(1, 1) * b + h(1, 2) * c,
          h(2, 0) * a + h(2, 1) * b + h(2, 2) * c};
}

bool Homography::Invert(Homography& inverse) const {
  double a[3][6];
  double scale[3];
  for (int i = 0; i < 3; ++i) {
    scale[i] = 0;
    for (int j = 0; j < 3; ++j) {
      a[i][j] = (*this)(i, j);
      a[i][j + 3] = i == j ? 1.0 : 0.0;
      scale[i] = std::max(scale[i], std::fabs(a[i][j]));
    }
    if (scale[i] == 0) return false;
  }
  for (int k = 0; k < 3; ++k) {
    int pivot = k;
    double best = std::fabs(a[k][k]) / scale[k];
    for (int row = k + 1; row < 3; ++row) {
      const double candidate = std::fabs(a[row][k]) / scale[row];
      if (candidate > best) {
        best = candidate;
        pivot = row;
      }
    }
    if (pivot != k) {
      std::swap(a[pivot], a[k]);
      std::swap(scale[pivot], scale[k]);
    }
    // A zero pivot means a singular matrix; going on would divide zero by zero.
    if (a[k][k] == 0) return false;
    for (int q = k + 1; q < 3; ++q) {
      const double factor = a[q][k] / a[k][k];
      for (int c = k + 1; c < 6; ++c) a[q][c] -= factor * a[k][c];
      a[q][k] = 0;
    }
  }
  for (int p = 2; p >= 1; --p) {
    for (int q = p - 1; q >= 0; --q) {
      const double factor = a[q][p] / a[p][p];
      for (int c = q + 1; c < 6; ++c) a[q][c] -= factor * a[p][c];
    }
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) inverse(i, j) = a[i][j + 3] / a[i][i];
  }
  return true;
}

double Homography::ColumnLength(int c) const {
  const Homography& h = *this;
  return std::sqrt(h(0, c) * h(0, c) + h(1, c) * h(1, c) + h(2, c) * h(2, c));
}

namespace {

// OpenCV's decomposition, from the shared object that links it, loaded at the first
// estimate; null when it cannot be loaded. OpenCV's core can never be unloaded (it holds
// unique symbols), so the shared object stays too.
struct Decomposition {
  OrvSmallestSingularVector function = nullptr;
  std::string failure;  // the dynamic linker's text when it could not be had
};

const Decomposition& TheDecomposition() {
  static const Decomposition decomposition = [] {
    static platform::SharedLibrary library(ORV_SVD_LIBRARY, platform::SharedLibrary::KeptInProcess);
    Decomposition found;
    if (!library.Resolve(ORV_SVD_ENTRY_POINT, found.function)) {
      found.function = nullptr;
      found.failure = library.Error().empty() ? std::string(ORV_SVD_LIBRARY) : library.Error();
    }
    return found;
  }();
  return decomposition;
}

OrvSmallestSingularVector SmallestSingularVector() { return TheDecomposition().function; }

// The two rows of A for one correspondence (x, y) -> (u, v). The products -x*u, -y*u,
// -x*v, -y*v come from `products`, exact for integer points.
struct DltRows {
  double even[9];
  double odd[9];
};

DltRows RowsFor(const Point& s, const Point& d) {
  // 64-bit products are exact for any 32-bit coordinates, and equal the 32-bit ones
  // wherever those do not overflow.
  const int64_t x = s.x, y = s.y, u = d.x, v = d.y;
  return {{double(x), double(y), 1, 0, 0, 0, double(-x * u), double(-y * u), double(-u)},
          {0, 0, 0, double(x), double(y), 1, double(-x * v), double(-y * v), double(-v)}};
}

DltRows RowsFor(const PointD& s, const PointD& d) {
  return {{s.x, s.y, 1, 0, 0, 0, -(s.x * d.x), -(s.y * d.x), -d.x},
          {0, 0, 0, s.x, s.y, 1, -(s.x * d.y), -(s.y * d.y), -d.y}};
}

template <typename P>
bool Estimate(const P* source, const P* destination, int n, Homography& h) {
  if (n < 4 || source == nullptr || destination == nullptr) return false;
  try {
    std::vector<double> a(static_cast<size_t>(n) * 2 * 9);
    for (int i = 0; i < n; ++i) {
      const DltRows rows = RowsFor(source[i], destination[i]);
      std::copy(rows.even, rows.even + 9, a.begin() + (2 * i) * 9);
      std::copy(rows.odd, rows.odd + 9, a.begin() + (2 * i + 1) * 9);
    }
    double m[81];
    for (int r = 0; r < 9; ++r) {
      for (int s = 0; s < 9; ++s) {
        double sum = 0;
        for (int k = 0; k < 2 * n; ++k) sum += a[k * 9 + r] * a[k * 9 + s];
        m[r * 9 + s] = sum;
      }
    }
    for (double value : m) {
      if (!std::isfinite(value)) return false;
    }
    const OrvSmallestSingularVector smallest = SmallestSingularVector();
    double v[9];
    if (smallest == nullptr || smallest(m, v) == 0) return false;
    Homography result;
    for (int k = 0; k < 9; ++k) {
      if (!std::isfinite(v[k])) return false;
      result(k / 3, k % 3) = v[k];
    }
    h = result;
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

bool EstimateHomography(const Point* source, const Point* destination, int n, Homography& h) {
  return Estimate(source, destination, n, h);
}

bool EstimateHomography(const PointD* source, const PointD* destination, int n, Homography& h) {
  return Estimate(source, destination, n, h);
}

std::string HomographyUnavailableReason() { return TheDecomposition().failure; }
