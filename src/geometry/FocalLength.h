#pragma once
// Where a photograph's focal length in pixels comes from, best first.
enum class FocalLengthSource {
  Sensor,          // the Exif focal length and a sensor width a camera can have
  Equivalent35mm,  // the Exif 35 mm-equivalent focal length
  Outline,         // the wall's own perspective, where it determines the focal length
  FocalOnly,       // the Exif focal length alone, on an assumed small sensor
  Default,         // nothing: the longer side
  Given,           // typed by the user
};

// "sensor", "35mm", "outline", "focal_only", "default", "given".
const char* FocalLengthSourceName(FocalLengthSource source);
// True for the two sources that only guess the lens.
inline bool FocalLengthIsGuess(FocalLengthSource source) {
  return source == FocalLengthSource::FocalOnly || source == FocalLengthSource::Default;
}

// The camera values of a photograph in millimetres, 0 when absent.
struct CameraFocalValues {
  double focalLengthMm = 0;
  double sensorWidthMm = 0;
  double focalLength35mm = 0;
};

struct FocalLengthEstimate {
  double pixels = 0;
  FocalLengthSource source = FocalLengthSource::Default;
};

// Sensor widths outside 1..100 mm belong to no camera: a resized photograph that kept its
// focal-plane tags gives such values, and they count as absent.
bool PlausibleSensorWidth(double millimetres);

// The focal length in pixels of a width x height photograph, from the first row that
// applies: the focal length F and a plausible sensor width S, max(W, H) * F / S; the 35 mm
// equivalent, by the diagonals; F alone, sqrt(W^2 + H^2) * F * 0.17; otherwise max(W, H).
// Values that are not finite and positive count as absent.
FocalLengthEstimate EstimateFocalLength(int width, int height, const CameraFocalValues& camera);

// f = F35 * sqrt(W^2 + H^2) / sqrt(36^2 + 24^2): the equivalence cameras use.
double FocalLengthFrom35mm(int width, int height, double focalLength35mm);
// f = max(W, H) * F / S: the lens over the sensor's longer side, in pixels of that side.
double FocalLengthFromSensor(int width, int height, double focalLengthMm, double sensorWidthMm);

// The lenses a photograph may be taken with, as 35 mm equivalents: a phone's ultra-wide
// to a telephoto.
constexpr double kWideLens35mm = 13;
constexpr double kLongLens35mm = 200;
// True for the sources that read the photograph's Exif block.
inline bool FocalLengthIsExif(FocalLengthSource source) {
  return source == FocalLengthSource::Sensor || source == FocalLengthSource::Equivalent35mm;
}
