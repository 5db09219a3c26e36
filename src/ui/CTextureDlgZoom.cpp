// The zoom commands of both views.
#include <algorithm>

#include "ui/CTextureDlg.h"
#include "ui/ControlIds.h"

namespace {

struct ZoomControls {
  int zoomOut, zoomIn, fit, label;
};

ZoomControls ControlsOf(DialogView view) {
  if (view == DialogView::Source)
    return {IdSourceZoomOut, IdSourceZoomIn, IdSourceFit, IdSourceZoomLabel};
  return {IdPreviewZoomOut, IdPreviewZoomIn, IdPreviewFit, IdPreviewZoomLabel};
}

}  // namespace

void CTextureDlg::SetViewZoom(DialogView view, double factor, int force, const Point* anchor) {
  ViewZoom& zoom = Zoom(view);
  if (factor != zoom.factor || force) {
    zoom.factor = factor;
    if (anchor != nullptr)
      window_->SetViewZoomAbout(view, factor, anchor->x, anchor->y);
    else
      window_->SetViewZoom(view, factor);
    (view == DialogView::Source ? fields_.sourceZoomLabel : fields_.previewZoomLabel) =
        ZoomLabel(factor);
    ShowFields();
    UpdateZoomButtons(view);
  }
  window_->FocusDialog();
}

double CTextureDlg::ViewFitFactor(DialogView view) const {
  int width = 0;
  int height = 0;
  window_->ViewportSize(view, width, height);
  const DibImage& image = ViewImage(view);
  return FitFactor(width, height, image.Width(), image.Height());
}

bool CTextureDlg::FitApplies(DialogView view) const {
  const double fit = ViewFitFactor(view);
  return ViewState(view) == kPresent && Zoom(view).factor != fit && fit < kFitFactorLimit;
}

void CTextureDlg::FitView(DialogView view) {
  ViewZoom& zoom = Zoom(view);
  double factor = ViewFitFactor(view);
  if (kLargestZoomPercent >= factor * 100) {
    zoom.step = NearestZoomStep(factor);
    // An empty viewport has no fit factor; the smallest step stands in for a zero zoom.
    if (factor <= 0) factor = ZoomStepFactor(zoom.step);
  } else {
    zoom.step = kLastZoomStep;
    factor = ZoomStepFactor(kLastZoomStep);
  }
  SetViewZoom(view, factor, 1);
}

void CTextureDlg::FitViews() {
  if (sourceState_ == kPresent) FitSource();
  if (textureState_ == kPresent) FitPreview();
}

void CTextureDlg::StepZoom(DialogView view, int direction, const Point* anchor) {
  ViewZoom& zoom = Zoom(view);
  const int step = std::clamp(zoom.step + direction, 0, kLastZoomStep);
  if (step == zoom.step) return;
  zoom.step = step;
  SetViewZoom(view, ZoomStepFactor(step), 0, anchor);
}

void CTextureDlg::UpdateZoomButtons(DialogView view) {
  const ZoomControls controls = ControlsOf(view);
  ViewZoom& zoom = Zoom(view);
  const bool present = ViewState(view) == kPresent;
  window_->EnableControl(controls.zoomOut, present && zoom.step > 0);
  window_->EnableControl(controls.zoomIn, present && zoom.step < kLastZoomStep);
  window_->EnableControl(controls.label, present);
  if (!present) {
    (view == DialogView::Source ? fields_.sourceZoomLabel : fields_.previewZoomLabel).clear();
    ShowFields();
  }
  zoom.fitEnabled = FitApplies(view);
  window_->EnableControl(controls.fit, zoom.fitEnabled);
}
