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
  // The view shows its fit (the fit button, a new picture, the run start) and keeps it as
  // the window changes, until a zoom step.
  bool fitted = false;
};

// The enabled states of a view's zoom-out, zoom-in and fit buttons.
struct ZoomButtons {
  bool zoomOut = false;
  bool zoomIn = false;
  bool fit = false;
};

// The zoom of a view fitted to a viewport: the exact fit factor, within the last step (a fit
// above 3200 % shows the last step), the step the commands continue from (the nearest), and
// fitted set. An empty viewport has no fit factor: the smallest step stands in for it.
ViewZoom FitView(int viewportWidth, int viewportHeight, int imageWidth, int imageHeight,
                 ViewZoom zoom);

// The zoom steps steps further, within the first and last step; not fitted any more. The
// same zoom where the step does not change.
ViewZoom StepView(ViewZoom zoom, int steps);

// The buttons for a view showing a picture (present) at a zoom, whose fit factor in its
// viewport is fit: zoom out above the first step, in below the last, fit while the view is
// not at its fit factor and that factor is below the limit.
ZoomButtons ZoomButtonStates(const ViewZoom& zoom, bool present, double fit);

// The factor of step i: its percentage / 100.
double ZoomStepFactor(int step);

// The factor at which a width x height image fits a viewport of viewportWidth x
// viewportHeight: the smaller of the two quotients. 0 for an image without pixels.
double FitFactor(int viewportWidth, int viewportHeight, int width, int height);

// The step nearest to a factor; on equal distance the lower step.
int NearestZoomStep(double factor);

// The label of a factor: "%i %%" of factor x 100 rounded half up.
std::string ZoomLabel(double factor);
