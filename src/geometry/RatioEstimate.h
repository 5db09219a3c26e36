#pragma once
#include <utility>
#include <vector>

#include "geometry/FocalLength.h"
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

// The estimates for the two ends of the lenses a photograph may be taken with (13 and 200
// mm equivalent), in that order: how far the ratio may lie from a guessed focal length.
std::pair<double, double> GuessedRatioRange(const std::vector<Point>& orderedCorners, int width,
                                            int height);
std::pair<double, double> GuessedRatioRange(const PointD (&corners)[4], PointD principal,
                                            int width, int height);

// The wall's ratio with the focal length of the first source that applies: what the user
// gives, Exif's sensor and 35 mm rules, then the outline's own perspective where it
// determines the ratio well, then the guesses; and how far the ratio may be off.
struct RatioGuess {
  double ratio = 1.0;
  double focalLengthPixels = 0;
  FocalLengthSource source = FocalLengthSource::Default;
  // How far the ratio may lie from the wall's, relative: for a guess the farther end of its
  // range; otherwise the spread that corners within a pixel give (through the outline's
  // focal length too where that is used).
  double ratioSpread = 0;
  // For the outline and the guesses: the ratios at the two ends of the focal length's
  // range, the shorter focal length first; for the outline its f shrunk and grown by its
  // spread, for a guess the 13 and 200 mm equivalents.
  bool hasRange = false;
  double rangeShort = 1.0, rangeLong = 1.0;
  // Where the outline determines the ratio well, whichever source is used: its f.
  bool outlineFound = false;
  double outlineFocalLengthPixels = 0;
  // An Exif focal length that differs from the outline's by more than the outline's
  // uncertainty allows: a cropped or resized photograph, or stale tags.
  bool exifDisagrees = false;
};

// The largest ratio spread at which the outline's focal length is used. Measured on walls
// drawn through lenses of 13 to 200 mm equivalent at yaws and pitches of 0.5 to 60
// degrees, clicked within a pixel: with this limit the ratio's error (95th percentile) was
// nowhere much larger than with any lower one, while limits of 2 to 20 % handed steep
// views that the outline gets within a few per cent to the guesses, off by 20 to 50 %.
constexpr double kOutlineRatioSpreadLimit = 0.30;
// And the largest spread of its focal length: beyond it the focal length means nothing (as
// where clicks a pixel off make a level camera's parallel sides meet somewhere), and a wall
// seen at an angle in one direction got its ratio from the guess within 1.3 % where such a
// focal length was 4 % off (27 mm, yaw 10 degrees, pitch 0).
constexpr double kOutlineFocalSpreadLimit = 1.0;
// A guess whose range is wider than this (the longer end over the shorter, less one) is
// worth a note saying what would settle it.
constexpr double kWideRangeLimit = 0.05;
// Whether the guess's range is wider than kWideRangeLimit.
bool RangeIsWide(const RatioGuess& guess);

// The rule for the outline (corners top-left, top-right, bottom-right, bottom-left) of a
// width x height photograph with principal point `principal`, given the focal length that
// the user or the photograph gives (Given, Sensor, Equivalent35mm, FocalOnly or Default).
// Fewer than four corners give ratio 1.0 with that focal length and nothing else.
RatioGuess GuessRatio(const PointD (&corners)[4], PointD principal, int width, int height,
                      const FocalLengthEstimate& photoFocal);
RatioGuess GuessRatio(const std::vector<Point>& orderedCorners, PointD principal, int width,
                      int height, const FocalLengthEstimate& photoFocal);
