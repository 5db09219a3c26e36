#include "geometry/OutlineFocal.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "geometry/RatioEstimate.h"

namespace {

using Vector3 = std::array<double, 3>;

Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The sum over the eight corner coordinates of the larger relative change of value(corners)
// that moving the coordinate by one pixel either way makes; false when value gives no
// result (returns a value that is not finite and positive) for some move.
template <typename Value>
bool SpreadOverPixelMoves(const PointD (&corners)[4], double centre, Value value, double& spread) {
  spread = 0;
  for (int k = 0; k < 8; ++k) {
    double larger = 0;
    for (const double step : {-1.0, 1.0}) {
      PointD moved[4] = {corners[0], corners[1], corners[2], corners[3]};
      (k % 2 == 0 ? moved[k / 2].x : moved[k / 2].y) += step;
      const double v = value(moved);
      if (!(std::isfinite(v) && v > 0)) return false;
      larger = std::max(larger, std::fabs(v / centre - 1));
    }
    spread += larger;
  }
  return true;
}

}  // namespace

double OutlineFocalSquared(const PointD (&corners)[4], PointD principal) {
  // Lines and vanishing points in coordinates about the principal point, scaled to the
  // outline's size so that the products stay near 1.
  double scale = 0;
  for (const PointD& p : corners)
    scale = std::max({scale, std::fabs(p.x - principal.x), std::fabs(p.y - principal.y)});
  if (!(scale > 0) || !std::isfinite(scale)) return 0;
  Vector3 q[4];
  for (int k = 0; k < 4; ++k)
    q[k] = {(corners[k].x - principal.x) / scale, (corners[k].y - principal.y) / scale, 1};
  const Vector3 horizontal = Cross(Cross(q[0], q[1]), Cross(q[3], q[2]));
  const Vector3 vertical = Cross(Cross(q[0], q[3]), Cross(q[1], q[2]));
  const double w = horizontal[2] * vertical[2];
  if (w == 0) return 0;
  const double f2 = -(horizontal[0] * vertical[0] + horizontal[1] * vertical[1]) / w * scale * scale;
  return std::isfinite(f2) ? f2 : 0;
}

double RatioSpreadForFocalLength(const PointD (&corners)[4], PointD principal,
                                 double focalLengthPixels) {
  const double ratio = EstimateAspectRatio(corners, principal, focalLengthPixels);
  double spread = 0;
  const auto ratioOf = [&](const PointD (&moved)[4]) {
    return EstimateAspectRatio(moved, principal, focalLengthPixels);
  };
  if (!(ratio > 0) || !SpreadOverPixelMoves(corners, ratio, ratioOf, spread))
    return INFINITY;
  return spread;
}

OutlineFocalLength EstimateOutlineFocalLength(const PointD (&corners)[4], PointD principal) {
  OutlineFocalLength result;
  const double f2 = OutlineFocalSquared(corners, principal);
  if (!(f2 > 0)) return result;
  const double f = std::sqrt(f2);
  const double ratio = EstimateAspectRatio(corners, principal, f);
  const auto focalOf = [&](const PointD (&moved)[4]) {
    const double moved2 = OutlineFocalSquared(moved, principal);
    return moved2 > 0 ? std::sqrt(moved2) : 0.0;
  };
  const auto ratioOf = [&](const PointD (&moved)[4]) {
    const double moved2 = OutlineFocalSquared(moved, principal);
    return moved2 > 0 ? EstimateAspectRatio(moved, principal, std::sqrt(moved2)) : 0.0;
  };
  if (!(ratio > 0) || !SpreadOverPixelMoves(corners, f, focalOf, result.focalSpread) ||
      !SpreadOverPixelMoves(corners, ratio, ratioOf, result.ratioSpread))
    return result;
  result.found = true;
  result.pixels = f;
  result.ratio = ratio;
  return result;
}
