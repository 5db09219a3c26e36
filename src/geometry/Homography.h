#pragma once
#include <array>
#include <string>

#include "geometry/Quadrangle.h"

// A 3 x 3 projective matrix of doubles, stored column by column: h(r, c) at 3c + r.
class Homography {
 public:
  Homography() = default;  // the zero matrix
  // The nine elements row by row: h(0,0), h(0,1), h(0,2), h(1,0) ... h(2,2).
  Homography(double h00, double h01, double h02, double h10, double h11, double h12,
             double h20, double h21, double h22);

  double& operator()(int r, int c) { return m_[3 * c + r]; }
  double operator()(int r, int c) const { return m_[3 * c + r]; }

  // H * (a, b, c); each row summed left to right.
  std::array<double, 3> Multiply(double a, double b, double c) const;
  // Gauss-Jordan elimination with scaled partial pivoting. False for a singular matrix (a
  // zero row or a zero pivot), and then `inverse` is left as it was.
  [[nodiscard]] bool Invert(Homography& inverse) const;
  // Euclidean length of column c.
  double ColumnLength(int c) const;

 private:
  std::array<double, 9> m_{};
};

struct PointD {
  double x = 0, y = 0;
  friend bool operator==(const PointD&, const PointD&) = default;
};

// The homography taking source[i] to destination[i] (i < n) in the least-squares sense
// of the direct linear transform: the singular vector of the smallest singular value of
// AtA, returned as the decomposition gives it (unit length, either sign; not scaled to
// h(2,2) = 1, coordinates not conditioned). The integer variant forms the products of A
// exactly in integers. False, h untouched, for n < 4, a failed decomposition (also when the
// shared object that holds it cannot be loaded) or a result that is not finite. Degenerate points (coincident, collinear) still give a unit vector.
[[nodiscard]] bool EstimateHomography(const Point* source, const Point* destination, int n,
                                      Homography& h);
[[nodiscard]] bool EstimateHomography(const PointD* source, const PointD* destination, int n,
                                      Homography& h);

// Why no homography can be estimated in this process: the dynamic linker's text when the
// shared object holding the decomposition cannot be loaded (a broken installation), else
// empty.
std::string HomographyUnavailableReason();
