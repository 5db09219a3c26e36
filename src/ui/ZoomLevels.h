#pragma once
#include <cstdint>
#include <string>

// The fixed zoom steps shared by both views' zoom commands and the mouse wheel, in percent.
constexpr int kZoomStepCount = 27;
constexpr int kLastZoomStep = kZoomStepCount - 1;
constexpr int32_t kZoomLevels[kZoomStepCount] = {1,   2,   3,   4,   5,   6,    7,    8,   12,
                                                 16,  25,  33,  50,  66,  100,  150,  200, 300,
                                                 400, 500, 600, 700, 800, 1200, 1600, 2400, 3200};
// The last step's percentage: a fit above it shows the last step instead.
constexpr int32_t kLargestZoomPercent = kZoomLevels[kLastZoomStep];
// A factor (not a percentage) at or above which a fit never enables the fit button.
constexpr double kFitFactorLimit = 3200;

// The zoom of one view as the dialog keeps it: the factor shown (screen pixels per image
// pixel), the step the zoom commands continue from, and whether the view's fit button was
// last found enabled (the view is not at its fit factor).
struct ViewZoom {
  double factor = 0;  // 0 until the first zoom is set
  int32_t step = 0;
  bool fitEnabled = false;
};

// The factor of step i: its percentage / 100.
double ZoomStepFactor(int step);

// The factor at which a width x height image fits a viewport of viewportWidth x
// viewportHeight: the smaller of the two quotients. 0 for an image without pixels.
double FitFactor(int viewportWidth, int viewportHeight, int width, int height);

// The step nearest to a factor; on equal distance the lower step.
int NearestZoomStep(double factor);

// The label of a factor: "%i %%" of factor x 100 rounded half up.
std::string ZoomLabel(double factor);
