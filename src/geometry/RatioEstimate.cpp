#include "geometry/RatioEstimate.h"

#include <algorithm>
#include <cmath>

#include "geometry/FocalLength.h"

PointD PhotoCentre(int width, int height) {
  return {static_cast<double>(width / 2), static_cast<double>(height / 2)};
}

double EstimateAspectRatio(const PointD (&corners)[4], PointD principal, double focalLengthPixels) {
  if (!(focalLengthPixels > 0)) return 1.0;
  const double f = focalLengthPixels;
  const Homography camera(f, 0, principal.x, 0, f, principal.y, 0, 0, 1);
  Homography inverse;
  if (!camera.Invert(inverse)) return 1.0;
  PointD normalised[4];
  for (int k = 0; k < 4; ++k) {
    normalised[k].x = inverse(0, 0) * corners[k].x + inverse(0, 2);
    normalised[k].y = inverse(1, 1) * corners[k].y + inverse(1, 2);
  }
  const PointD unitSquare[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  Homography g;
  if (!EstimateHomography(unitSquare, normalised, 4, g)) return 1.0;
  const double g0 = g.ColumnLength(0);
  const double g1 = g.ColumnLength(1);
  return g1 != 0 ? g0 / g1 : 1.0;
}

double EstimateAspectRatio(const std::vector<Point>& orderedCorners, int width, int height,
                           double focalLengthPixels) {
  if (orderedCorners.size() < 4) return 1.0;
  PointD corners[4];
  for (int k = 0; k < 4; ++k) corners[k] = {double(orderedCorners[k].x), double(orderedCorners[k].y)};
  return EstimateAspectRatio(corners, PhotoCentre(width, height), focalLengthPixels);
}

std::pair<double, double> GuessedRatioRange(const std::vector<Point>& orderedCorners, int width,
                                            int height) {
  return {EstimateAspectRatio(orderedCorners, width, height,
                              FocalLengthFrom35mm(width, height, kWideLens35mm)),
          EstimateAspectRatio(orderedCorners, width, height,
                              FocalLengthFrom35mm(width, height, kLongLens35mm))};
}
