#pragma once
#include <utility>
#include <vector>

#include "geometry/Homography.h"
#include "geometry/Quadrangle.h"

// Where the optical axis meets a width x height photograph when nothing else is known: its
// centre, in whole pixels (W / 2 and H / 2 rounded towards zero).
PointD PhotoCentre(int width, int height);

// The real width / height of the plane rectangle whose image is the outline (corners
// top-left, top-right, bottom-right, bottom-left) taken with the given focal length in
// pixels and principal point. Never negative; 1.0 when the second column of the
// unit-square homography is zero, and also for a focal length that is not positive or a
// failed estimation.
double EstimateAspectRatio(const PointD (&corners)[4], PointD principal, double focalLengthPixels);

// The same for ordered corners in a width x height photograph, the principal point at its
// centre; 1.0 also for fewer than four corners.
double EstimateAspectRatio(const std::vector<Point>& orderedCorners, int width, int height,
                           double focalLengthPixels);

// The estimates for the two ends of the usual lenses (24 and 70 mm equivalent), in that
// order: how far the ratio may lie from a guessed focal length.
std::pair<double, double> GuessedRatioRange(const std::vector<Point>& orderedCorners, int width,
                                            int height);
