#pragma once
#include <utility>
#include <vector>

#include "geometry/Quadrangle.h"

// The real width / height of the plane rectangle whose image is the outline (ordered
// corners top-left, top-right, bottom-right, bottom-left) in a width x height photograph
// taken with the given focal length in pixels, the principal point at the centre. Never
// negative; 1.0 when the second column of the unit-square homography is zero, and also
// for fewer than four corners, a focal length that is not positive or a failed estimation.
double EstimateAspectRatio(const std::vector<Point>& orderedCorners, int width, int height,
                           double focalLengthPixels);

// The estimates for the two ends of the usual lenses (24 and 70 mm equivalent), in that
// order: how far the ratio may lie from a guessed focal length.
std::pair<double, double> GuessedRatioRange(const std::vector<Point>& orderedCorners, int width,
                                            int height);
