#include "geometry/RatioEstimate.h"

#include <algorithm>
#include <cmath>

#include "geometry/FocalLength.h"
#include "geometry/Homography.h"

double EstimateAspectRatio(const std::vector<Point>& orderedCorners, int width, int height,
                           double focalLengthPixels) {
  if (orderedCorners.size() < 4 || !(focalLengthPixels > 0)) return 1.0;
  const double f = focalLengthPixels;
  const Homography camera(f, 0, width / 2, 0, f, height / 2, 0, 0, 1);
  Homography inverse;
  if (!camera.Invert(inverse)) return 1.0;
  PointD normalised[4];
  for (int k = 0; k < 4; ++k) {
    normalised[k].x = inverse(0, 0) * orderedCorners[k].x + inverse(0, 2);
    normalised[k].y = inverse(1, 1) * orderedCorners[k].y + inverse(1, 2);
  }
  const PointD unitSquare[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  Homography g;
  if (!EstimateHomography(unitSquare, normalised, 4, g)) return 1.0;
  const double g0 = g.ColumnLength(0);
  const double g1 = g.ColumnLength(1);
  return g1 != 0 ? g0 / g1 : 1.0;
}

std::pair<double, double> GuessedRatioRange(const std::vector<Point>& orderedCorners, int width,
                                            int height) {
  return {EstimateAspectRatio(orderedCorners, width, height,
                              FocalLengthFrom35mm(width, height, kWideLens35mm)),
          EstimateAspectRatio(orderedCorners, width, height,
                              FocalLengthFrom35mm(width, height, kLongLens35mm))};
}
