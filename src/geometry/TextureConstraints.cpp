#include "geometry/TextureConstraints.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "geometry/Rounding.h"

namespace {

// Far outside 2..2048 but small enough that products with photograph sizes fit 64 bits.
constexpr double kSideBound = 1073741824.0;  // 2^30

double BoundSide(double v) {
  if (std::isnan(v)) return 0.0;
  if (v > kSideBound) return kSideBound;
  if (v < -kSideBound) return -kSideBound;
  return v;
}

}  // namespace

double RatioFromSlider(int position) {
  if (position == kSliderOne) return 1.0;
  if (position > kSliderOne) return 1.0 + (position - kSliderOne) * 0.00390625;
  return 1.0 - (kSliderOne - position) * 0.00078125;
}

int SliderFromRatio(double ratio) {
  if (ratio == 1.0) return kSliderOne;
  double t = ratio >= 1.0 ? (ratio - 1.0) / 0.00390625 + kSliderOne
                          : kSliderOne - (1.0 - ratio) / 0.00078125;
  // Limit before rounding so that an infinite ratio cannot reach the int conversion.
  if (!(t > kSliderMin)) return kSliderMin;
  if (t >= kSliderMax) return kSliderMax;
  return RoundHalfUp(t);
}

bool ReadFieldInteger(const std::string& text, int base, int& value, size_t& end) {
  const char* begin = text.c_str();
  char* stop = nullptr;
  errno = 0;
  const long long read = std::strtoll(begin, &stop, base);
  if (stop == begin) return false;
  if (errno == ERANGE || read > INT_MAX || read < INT_MIN) {
    value = read < 0 ? INT_MIN : INT_MAX;
  } else {
    value = static_cast<int>(read);
  }
  end = static_cast<size_t>(stop - begin);
  return true;
}

int StepSideValue(int value, int delta) {
  const int64_t stepped = int64_t{value} + delta;
  if (stepped > INT_MAX) return INT_MAX;
  if (stepped < INT_MIN) return INT_MIN;
  return static_cast<int>(stepped);
}

bool ReadSizeText(const std::string& text, int& value) {
  size_t end = 0;
  return ReadFieldInteger(text, 0, value, end);
}

bool ReadRatioText(const std::string& text, float& value) {
  // strtof reads the grammar "%f" reads, and gives an infinity or zero where the float
  // cannot hold the value, which "%f" leaves undefined.
  const char* begin = text.c_str();
  char* end = nullptr;
  const int savedErrno = errno;
  const float read = std::strtof(begin, &end);
  errno = savedErrno;
  if (end == begin) return false;
  value = read;
  return true;
}

std::string SizeText(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%i", value);
  return buffer;
}

std::string RatioText(double ratio) {
  // "%.4f" of a huge value needs over 300 characters.
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.4f", ratio);
  return buffer;
}

int RoundSide(double v) { return RoundHalfUp(BoundSide(v)); }

int RoundSideF(float v) {
  if (std::isnan(v) || v > kSideBound || v < -kSideBound)
    return static_cast<int>(BoundSide(v));
  return RoundHalfUpF(v);
}

int TruncSide(double v) { return static_cast<int>(std::trunc(BoundSide(v))); }
