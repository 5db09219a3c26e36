/*
 * Estimates a wall's width / height by taking the camera out of its corners and comparing two
 * column lengths of a homography. The overloads for ordered integer corners convert them and
 * forward to the PointD versions. GuessRatio sits on top: it picks the focal length, then measures
 * how far the ratio may be off. The outline functions it calls use EstimateAspectRatio in turn, so
 * a change there also shifts the spreads that are compared with the limits.
 */
#include "geometry/RatioEstimate.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "geometry/OutlineFocal.h"

namespace {

// An Exif focal length within this part of the outline's, or within twice the outline's
// own spread, agrees with it: clicks a pixel or two off, and Exif's 35 mm values in whole
// millimetres, move them that far apart.
constexpr double kExifAgreement = 0.02;

bool ToCorners(const std::vector<Point>& ordered, PointD (&corners)[4]) {
  if (ordered.size() < 4) return false;
  for (int k = 0; k < 4; ++k) corners[k] = {double(ordered[k].x), double(ordered[k].y)};
  return true;
}

}  // namespace

PointD PhotoCentre(int width, int height) {
  return {static_cast<double>(width / 2), static_cast<double>(height / 2)};
}

double EstimateAspectRatio(const PointD (&corners)[4], PointD principal, double focalLengthPixels) {
  // Written as a negation so that NaN is turned away as well.
  if (!(focalLengthPixels > 0)) return 1.0;
  const double f = focalLengthPixels;
  const Homography camera(f, 0, principal.x, 0, f, principal.y, 0, 0, 1);
  Homography inverse;
  if (!camera.Invert(inverse)) return 1.0;
  PointD normalised[4];
  for (int k = 0; k < 4; ++k) {
    // The inverse camera matrix has no skew and a last row of 0, 0, 1, so these two terms are
    // enough and no perspective division is needed.
    normalised[k].x = inverse(0, 0) * corners[k].x + inverse(0, 2);
    normalised[k].y = inverse(1, 1) * corners[k].y + inverse(1, 2);
  }
  const PointD unitSquare[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  Homography g;
  if (!EstimateHomography(unitSquare, normalised, 4, g)) return 1.0;
  // The first two columns are the wall's side directions in space, up to one common factor. Their
  // quotient therefore does not depend on the scale or sign of g. A wall seen square on as 200 x
  // 100 pixels with f = 100 becomes 2 x 1 after normalising, and the ratio is 2.
  const double g0 = g.ColumnLength(0);
  const double g1 = g.ColumnLength(1);
  return g1 != 0 ? g0 / g1 : 1.0;
}

double EstimateAspectRatio(const std::vector<Point>& orderedCorners, int width, int height,
                           double focalLengthPixels) {
  PointD corners[4];
  if (!ToCorners(orderedCorners, corners)) return 1.0;
  return EstimateAspectRatio(corners, PhotoCentre(width, height), focalLengthPixels);
}

std::pair<double, double> GuessedRatioRange(const PointD (&corners)[4], PointD principal,
                                            int width, int height) {
  return {EstimateAspectRatio(corners, principal, FocalLengthFrom35mm(width, height, kWideLens35mm)),
          EstimateAspectRatio(corners, principal, FocalLengthFrom35mm(width, height, kLongLens35mm))};
}

std::pair<double, double> GuessedRatioRange(const std::vector<Point>& orderedCorners, int width,
                                            int height) {
  PointD corners[4];
  if (!ToCorners(orderedCorners, corners)) return {1.0, 1.0};
  return GuessedRatioRange(corners, PhotoCentre(width, height), width, height);
}

bool RangeIsWide(const RatioGuess& guess) {
  if (!guess.hasRange) return false;
  // The ends are ordered by focal length, not by ratio, so either may be the smaller.
  const double low = std::min(guess.rangeShort, guess.rangeLong);
  const double high = std::max(guess.rangeShort, guess.rangeLong);
  // With a low end of 1.50 the limit is 1.575, so a high end of 1.60 counts as wide.
  return !(high <= low * (1 + kWideRangeLimit));
}

RatioGuess GuessRatio(const PointD (&corners)[4], PointD principal, int width, int height,
                      const FocalLengthEstimate& photoFocal) {
  RatioGuess guess;
  guess.focalLengthPixels = photoFocal.pixels;
  guess.source = photoFocal.source;
  const OutlineFocalLength outline = EstimateOutlineFocalLength(corners, principal);
  if (outline.found && outline.ratioSpread <= kOutlineRatioSpreadLimit &&
      outline.focalSpread <= kOutlineFocalSpreadLimit) {
    guess.outlineFound = true;
    guess.outlineFocalLengthPixels = outline.pixels;
  }
  if (!FocalLengthIsGuess(photoFocal.source)) {
    guess.ratio = EstimateAspectRatio(corners, principal, photoFocal.pixels);
    guess.ratioSpread = RatioSpreadForFocalLength(corners, principal, photoFocal.pixels);
    // Without a usable outline its pixels may be 0, and the quotient below would mean nothing.
    if (guess.outlineFound && FocalLengthIsExif(photoFocal.source)) {
      // An outline of 3000 pixels with a spread of 0.03 allows 0.06: an Exif value of 3150 agrees,
      // 3200 does not.
      const double allowed = std::max(kExifAgreement, 2 * outline.focalSpread);
      guess.exifDisagrees = !(std::fabs(photoFocal.pixels / outline.pixels - 1) <= allowed);
    }
    // hasRange stays false here, so RangeIsWide is false for a focal length that is not a guess.
    return guess;
  }
  guess.hasRange = true;
  if (guess.outlineFound) {
    guess.source = FocalLengthSource::Outline;
    guess.focalLengthPixels = outline.pixels;
    guess.ratio = outline.ratio;
    guess.ratioSpread = outline.ratioSpread;
    // Dividing keeps the focal length positive. The spread may be as large as 1, where multiplying
    // by 1 - spread would give 0 and the estimate would fall back to 1.0.
    guess.rangeShort =
        EstimateAspectRatio(corners, principal, outline.pixels / (1 + outline.focalSpread));
    guess.rangeLong =
        EstimateAspectRatio(corners, principal, outline.pixels * (1 + outline.focalSpread));
    return guess;
  }
  guess.ratio = EstimateAspectRatio(corners, principal, photoFocal.pixels);
  std::tie(guess.rangeShort, guess.rangeLong) = GuessedRatioRange(corners, principal, width, height);
  // The larger deviation of the two ends is kept, as the ratio need not lie midway between them.
  guess.ratioSpread = std::max(std::fabs(guess.rangeShort / guess.ratio - 1),
                               std::fabs(guess.rangeLong / guess.ratio - 1));
  return guess;
}

RatioGuess GuessRatio(const std::vector<Point>& orderedCorners, PointD principal, int width,
                      int height, const FocalLengthEstimate& photoFocal) {
  PointD corners[4];
  if (!ToCorners(orderedCorners, corners)) {
    RatioGuess guess;
    guess.focalLengthPixels = photoFocal.pixels;
    guess.source = photoFocal.source;
    return guess;
  }
  return GuessRatio(corners, principal, width, height, photoFocal);
}
