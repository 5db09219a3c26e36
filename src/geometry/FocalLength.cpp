/*
 * Turns a lens's focal length in millimetres into pixels for a photograph of a given size.
 * EstimateFocalLength first reduces each camera value to a positive number or 0, then takes the
 * first rule whose inputs are present and records which one it was, so callers can tell a
 * measurement from a guess.
 */
#include "geometry/FocalLength.h"

#include <algorithm>
#include <cmath>

namespace {

// A positive finite value, else 0.
double Given(double value) { return std::isfinite(value) && value > 0 ? value : 0.0; }

double Diagonal(int width, int height) {
  // Converted before squaring, since the square of a large int side would overflow.
  const double w = width, h = height;
  return std::sqrt(w * w + h * h);
}

}  // namespace

const char* FocalLengthSourceName(FocalLengthSource source) {
  switch (source) {
    case FocalLengthSource::Sensor:
      return "sensor";
    case FocalLengthSource::Equivalent35mm:
      return "35mm";
    case FocalLengthSource::Outline:
      return "outline";
    case FocalLengthSource::FocalOnly:
      return "focal_only";
    case FocalLengthSource::Given:
      return "given";
    case FocalLengthSource::Default:
      break;
  }
  return "default";
}

bool PlausibleSensorWidth(double millimetres) { return millimetres >= 1 && millimetres <= 100; }

double FocalLengthFrom35mm(int width, int height, double focalLength35mm) {
  static const double kFrameDiagonal = std::sqrt(36.0 * 36.0 + 24.0 * 24.0);
  return focalLength35mm * Diagonal(width, height) / kFrameDiagonal;
}

double FocalLengthFromSensor(int width, int height, double focalLengthMm, double sensorWidthMm) {
  return std::max(width, height) * focalLengthMm / sensorWidthMm;
}

FocalLengthEstimate EstimateFocalLength(int width, int height, const CameraFocalValues& camera) {
  const double focal = Given(camera.focalLengthMm);
  const double sensor = Given(camera.sensorWidthMm);
  const double equivalent = Given(camera.focalLength35mm);
  // An absent sensor width is 0, which fails the plausibility test, so the division by it is never
  // reached.
  if (focal > 0 && PlausibleSensorWidth(sensor))
    return {FocalLengthFromSensor(width, height, focal, sensor), FocalLengthSource::Sensor};
  if (equivalent > 0)
    return {FocalLengthFrom35mm(width, height, equivalent), FocalLengthSource::Equivalent35mm};
  // For 4000 x 3000 pixels the diagonal is 5000, so a 4 mm lens gives 5000 * 4 * 0.17 = 3400
  // pixels.
  if (focal > 0) return {Diagonal(width, height) * focal * 0.17, FocalLengthSource::FocalOnly};
  return {static_cast<double>(std::max(width, height)), FocalLengthSource::Default};
}
