#include "ui/ZoomLevels.h"

#include <cmath>
#include <cstdio>

#include "geometry/Rounding.h"

double ZoomStepFactor(int step) { return kZoomLevels[step] / 100.0; }

double FitFactor(int viewportWidth, int viewportHeight, int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  const double across = double(viewportWidth) / width;
  const double down = double(viewportHeight) / height;
  return down > across ? across : down;
}

int NearestZoomStep(double factor) {
  int nearest = 0;
  double best = std::fabs(factor - ZoomStepFactor(0));
  for (int i = 1; i < kZoomStepCount; ++i) {
    const double distance = std::fabs(factor - ZoomStepFactor(i));
    if (distance < best) {
      best = distance;
      nearest = i;
    }
  }
  return nearest;
}

std::string ZoomLabel(double factor) {
  char text[32];
  std::snprintf(text, sizeof text, "%i %%", RoundHalfUp(factor * 100));
  return text;
}
