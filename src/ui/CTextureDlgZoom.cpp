// The zoom commands of both views.
#include "geometry/TextureConstraints.h"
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

// Callers set step and fitted in the ViewZoom first, because the button states worked out at the
// end read them; only the factor is stored here. An unchanged factor skips the view, the label and
// the buttons unless force is set, as FitView does because the fitted state may have changed while
// the factor did not.
void CTextureDlg::SetViewZoom(DialogView view, double factor, int force, const Point* anchor) {
  ViewZoom& zoom = Zoom(view);
  if (factor != zoom.factor || force) {
    zoom.factor = factor;
    if (anchor != nullptr)
      window_->SetViewZoomAbout(view, factor, anchor->x, anchor->y);
    else
      window_->SetViewZoom(view, factor);
    (view == DialogView::Source ? fields_.sourceZoomLabel : fields_.previewZoomLabel) =
        ZoomLabel(view == DialogView::Source ? factor : factor * PreviewScale());
    ShowFields();
    UpdateZoomButtons(view);
  }
  // Reached even when the factor stayed the same, so the focus goes back after every zoom request
  // that gets here.
  window_->FocusDialog();
}

// The preview may be sampled smaller than the texture: its label speaks of the texture.
double CTextureDlg::PreviewScale() const {
  int width = 0;
  if (textureState_ != kPresent || texture_.Width() <= 0 ||
      !ReadSizeText(fields_.widthText, width) || width <= 0)
    return 1.0;
  // A texture built 512 wide while the width field says 1024 gives 0.5, so a view factor of 2 is
  // labelled as 1.
  return double(texture_.Width()) / width;
}

double CTextureDlg::ViewFitFactor(DialogView view) const {
  int width = 0;
  int height = 0;
  window_->ViewportSize(view, width, height);
  const DibImage& image = ViewImage(view);
  return FitFactor(width, height, image.Width(), image.Height());
}

bool CTextureDlg::FitApplies(DialogView view) const {
  return ZoomButtonStates(Zoom(view), ViewState(view) == kPresent, ViewFitFactor(view)).fit;
}

void CTextureDlg::FitView(DialogView view) {
  int width = 0;
  int height = 0;
  window_->ViewportSize(view, width, height);
  const DibImage& image = ViewImage(view);
  ViewZoom& zoom = Zoom(view);
  // The qualified name picks the free function; unqualified, the member of the same name would
  // hide it.
  const ViewZoom fitted = ::FitView(width, height, image.Width(), image.Height(), zoom);
  zoom.step = fitted.step;
  zoom.fitted = true;
  SetViewZoom(view, fitted.factor, 1);
}

void CTextureDlg::FitViews() {
  if (sourceState_ == kPresent) FitSource();
  if (textureState_ == kPresent) FitPreview();
}

void CTextureDlg::StepZoom(DialogView view, int direction, const Point* anchor) {
  ViewZoom& zoom = Zoom(view);
  const ViewZoom stepped = StepView(zoom, direction);
  // An unchanged step ends here, so a fitted view stays marked as fitted.
  if (stepped.step == zoom.step) return;
  zoom.step = stepped.step;
  zoom.fitted = false;
  SetViewZoom(view, stepped.factor, 0, anchor);
}

void CTextureDlg::UpdateZoomButtons(DialogView view) {
  const ZoomControls controls = ControlsOf(view);
  ViewZoom& zoom = Zoom(view);
  const bool present = ViewState(view) == kPresent;
  const ZoomButtons buttons = ZoomButtonStates(zoom, present, ViewFitFactor(view));
  window_->EnableControl(controls.zoomOut, buttons.zoomOut);
  window_->EnableControl(controls.zoomIn, buttons.zoomIn);
  window_->EnableControl(controls.label, present);
  // Without an image the label is emptied and the fields are shown again, while the zoom factor
  // itself is kept.
  if (!present) {
    (view == DialogView::Source ? fields_.sourceZoomLabel : fields_.previewZoomLabel).clear();
    ShowFields();
  }
  zoom.fitEnabled = buttons.fit;
  window_->EnableControl(controls.fit, zoom.fitEnabled);
}
