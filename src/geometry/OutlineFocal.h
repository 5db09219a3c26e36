#pragma once
// The focal length that a wall's outline gives by itself. The outline is the image of a
// rectangle: its top and bottom sides meet at the vanishing point v1 of the wall's
// horizontal direction, its left and right sides at v2 of the vertical one. The two
// directions are at right angles in space, so with the principal point c
//   f^2 = -(v1 - c) . (v2 - c).
// Where a pair of sides is parallel in the photograph (a level camera, or a wall seen
// square on in one direction) its vanishing point lies at infinity and the outline says
// nothing about f.
#include "geometry/Homography.h"

struct OutlineFocalLength {
  // f^2 > 0 for the outline and for each outline with one corner coordinate moved by a
  // pixel either way; otherwise nothing below is meaningful.
  bool found = false;
  double pixels = 0;  // f
  // The ratio of the wall with that f, and how far it and f may be off, relative: the sum
  // over the eight corner coordinates of the larger change a one-pixel move either way
  // makes (f estimated anew for each move), a first-order bound for corners within a pixel.
  double ratio = 1.0;
  double ratioSpread = 0;
  double focalSpread = 0;
};

// f^2 of the outline (corners top-left, top-right, bottom-right, bottom-left) for the
// principal point; 0 where a vanishing point lies at infinity or a side has no length.
// Negative values belong to no camera.
double OutlineFocalSquared(const PointD (&corners)[4], PointD principal);

// The focal length, the ratio and their spreads as above.
OutlineFocalLength EstimateOutlineFocalLength(const PointD (&corners)[4], PointD principal);

// The sum over the eight corner coordinates of the larger relative change of the ratio a
// one-pixel move either way makes, with the focal length held: how far corners within a
// pixel may move the ratio when f is known.
double RatioSpreadForFocalLength(const PointD (&corners)[4], PointD principal,
                                 double focalLengthPixels);
