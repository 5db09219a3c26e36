/*
 * Does the arithmetic of zooming: it derives a fit factor from viewport and image sizes and
 * converts between factors and the fixed percentage steps. FitView and StepView change a copy of
 * the ViewZoom and return it, so the caller has to store the result.
 */
#include "ui/ZoomLevels.h"

#include <algorithm>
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
    // The strict comparison lets the lower step win a tie: 1.25 is 0.25 away from both 100 % and
    // 150 %, and gives 100 %.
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

ViewZoom FitView(int viewportWidth, int viewportHeight, int imageWidth, int imageHeight,
                 ViewZoom zoom) {
  double factor = FitFactor(viewportWidth, viewportHeight, imageWidth, imageHeight);
  if (kLargestZoomPercent >= factor * 100) {
    zoom.step = NearestZoomStep(factor);
    // A zero factor (empty viewport or image without pixels) is nearest to step 0 and becomes
    // 0.01.
    if (factor <= 0) factor = ZoomStepFactor(zoom.step);
  } else {
    zoom.step = kLastZoomStep;
    factor = ZoomStepFactor(kLastZoomStep);
  }
  zoom.factor = factor;
  zoom.fitted = true;
  return zoom;
}

ViewZoom StepView(ViewZoom zoom, int steps) {
  const int step = std::clamp(zoom.step + steps, 0, kLastZoomStep);
  // A step past either end changes nothing, so a fitted view stays fitted there.
  if (step == zoom.step) return zoom;
  zoom.step = step;
  zoom.factor = ZoomStepFactor(step);
  zoom.fitted = false;
  return zoom;
}

ZoomButtons ZoomButtonStates(const ViewZoom& zoom, bool present, double fit) {
  ZoomButtons b;
  b.zoomOut = present && zoom.step > 0;
  b.zoomIn = present && zoom.step < kLastZoomStep;
  b.fit = present && zoom.factor != fit && fit < kFitFactorLimit;
  return b;
}
