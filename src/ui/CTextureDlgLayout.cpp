// The main dialog's layout: the resizer attached at every run start, the previous run's
// placement or the first run's rectangles and minimum size, and the size handler.
#include "ui/CTextureDlg.h"
#include "ui/ControlIds.h"

void CTextureDlg::StartLayout() {
  RegisterDialogControls(resizer_);
  resizer_.Attach(window_->WindowRect(), window_->ClientRect(),
                  [this](int32_t id, Rect& rect) { return window_->ControlRect(id, rect); });
  window_->MoveControls(resizer_.ApplySize(window_->WindowRect()));

  if (restorePlacement_) {
    restorePlacement_ = 0;
    window_->SetMinimumSize(minimumWidth_, minimumHeight_);
    window_->RestorePlacement(placement_);
    return;
  }
  window_->ControlRect(IdSourceFrame, initial_.source);
  window_->ControlRect(IdPreviewFrame, initial_.preview);
  MinimumSizeInputs in{};
  in.window = window_->WindowRect();
  const Rect client = window_->ClientRect();
  in.clientWidth = client.Width();
  in.clientHeight = client.Height();
  window_->ControlRect(IdMakerName, in.makerName);
  window_->ControlRect(IdResolutionGroup, in.resolutionGroup);
  window_->ControlRect(IdNext, in.nextButton);
  window_->ControlRect(IdSourceZoomOut, in.sourceZoomOut);
  MinimumWindowSize(initial_, in, minimumWidth_, minimumHeight_);
  window_->SetMinimumSize(minimumWidth_, minimumHeight_);
  // The first run opens at three quarters of the screen, centred.
  const Rect screen = window_->AvailableScreen();
  if (screen.Width() > 0 && screen.Height() > 0)
    window_->RestorePlacement({FirstRunWindowRect(screen, minimumWidth_, minimumHeight_), false});
}

void CTextureDlg::OnSize(int clientWidth, int clientHeight) {
  // Until the run has restored the previous placement, sizes come from the new window's
  // template and are not the user's.
  if (restorePlacement_ || !resizer_.Attached()) return;
  window_->MoveControls(resizer_.ApplySize(window_->WindowRect()));
  if (initial_.source.Width() > 0) {
    window_->PlaceView(DialogView::Source, SourceViewRect(initial_, clientWidth, clientHeight));
    // One rule for both views: a fitted view stays fitted as the window changes.
    if (sourceZoom_.fitted && sourceState_ == kPresent) FitSource();
    sourceZoom_.fitEnabled = FitApplies(DialogView::Source);
    window_->EnableControl(IdSourceFit, sourceZoom_.fitEnabled);
  }
  if (initial_.preview.Width() > 0) {
    window_->PlaceView(DialogView::Preview, PreviewViewRect(initial_, clientWidth, clientHeight));
    if (previewZoom_.fitted && textureState_ == kPresent) FitPreview();
    previewZoom_.fitEnabled = FitApplies(DialogView::Preview);
    window_->EnableControl(IdPreviewFit, previewZoom_.fitEnabled);
  }
  const Rect client = window_->ClientRect();
  window_->PlaceStatusBar(StatusBarRect(client.Width(), client.Height(), kStatusBarHeight));
}

void CTextureDlg::RecordPlacement() {
  placement_ = window_->Placement();
  restorePlacement_ = 1;
}
