#pragma once
#include <vector>

#include "geometry/Quadrangle.h"

// The focal length in pixels of a width x height photograph from its Exif focal length
// and sensor width in millimetres (0 when absent): max(W, H) without a focal length,
// max(W, H) * F / S with both, sqrt(W^2 + H^2) * F * 0.17 without a sensor width.
double FocalLengthPixels(int width, int height, double focalLengthMm, double sensorWidthMm);

// The real width / height of the plane rectangle whose image is the outline (ordered
// corners top-left, top-right, bottom-right, bottom-left) in a width x height photograph
// taken with the given focal length in pixels, the principal point at the centre. Never
// negative; 1.0 when the second column of the unit-square homography is zero, and also
// for fewer than four corners, a focal length that is not positive or a failed estimation.
double EstimateAspectRatio(const std::vector<Point>& orderedCorners, int width, int height,
                           double focalLengthPixels);
