// What reaches the main dialog from its window: commands by number, the edits' focus loss,
// the trackbar and the up-down controls, and the key and wheel filter that sees every key
// and wheel event before any control does.
#include "ui/CTextureDlg.h"
#include "ui/ControlIds.h"

namespace {

constexpr int kKeyEnter = 13;
constexpr int kKeyPageUp = 33;
constexpr int kKeyPageDown = 34;
constexpr int kKeyLeft = 37;
constexpr int kKeyUp = 38;
constexpr int kKeyRight = 39;
constexpr int kKeyDown = 40;

}  // namespace

void CTextureDlg::OnCommand(int id) {
  if (ModalOpen()) return;
  switch (id) {
    case IdOk: OnOk(); break;
    case IdCancel: OnCancel(); break;
    case IdOpen:
    case CmdOpen: OnOpen(); break;
    case IdPrevious: ShowPreviousImage(); break;
    case IdNext: ShowNextImage(); break;
    case IdSourceZoomOut: ZoomSourceOut(); break;
    case IdSourceZoomIn: ZoomSourceIn(); break;
    case IdSourceFit: FitSource(); break;
    case IdPreviewZoomOut: ZoomPreviewOut(); break;
    case IdPreviewZoomIn: ZoomPreviewIn(); break;
    case IdPreviewFit: FitPreview(); break;
    case IdClear: OnClear(); break;
    case CmdUndo: OnUndo(); break;
    case CmdRedo: OnRedo(); break;
    case IdOriginal: OnOriginal(); break;
    case IdGuess: OnGuess(); break;
    case IdOptions: OnOptions(); break;
    case IdLowResolution: OnLowResolutionPreview(); break;
    case IdNoModelChange:
    case IdChangeModelWidth:
    case IdChangeModelHeight: OnModelChangeClicked(); break;
    case IdHelp:
      if (helpHook_) helpHook_(IdHelp);
      break;
    case CmdAbout:
      ++modalDepth_;
      window_->RunAboutBox();
      --modalDepth_;
      break;
    default: break;
  }
}

void CTextureDlg::OnEditFocusLost(int id) {
  if (ModalOpen()) return;
  if (id == IdWidth) OnWidthChanged();
  if (id == IdHeight) OnHeightChanged();
  if (id == IdRatio) OnRatioChanged();
}

bool CTextureDlg::OnSliderScrolled() {
  if (ModalOpen()) return false;
  return OnSliderMoved();
}

void CTextureDlg::OnSpin(int id, int reportedDelta) {
  if (ModalOpen()) return;
  if (id == IdWidthSpin) OnWidthSpin(reportedDelta);
  if (id == IdHeightSpin) OnHeightSpin(reportedDelta);
}

bool CTextureDlg::KeyStep(int virtualKey) {
  switch (virtualKey) {
    case kKeyUp: StepWidth(1); return true;
    case kKeyDown: StepWidth(-1); return true;
    case kKeyPageUp: StepHeight(1); return true;
    case kKeyPageDown: StepHeight(-1); return true;
    case kKeyLeft: StepRatio(false); return true;
    case kKeyRight: StepRatio(true); return true;
    default: return false;
  }
}

bool CTextureDlg::FilterKey(int virtualKey, bool keyDown, bool control) {
  if (virtualKey == kKeyEnter) {
    // Enter never reaches OK: the field that had the focus loses it and applies its value.
    window_->FocusDialog();
    return true;
  }
  if (!keyDown) return false;
  if (ModalOpen()) return false;
  if (textureState_ == kPresent) {
    PullFields();
    if (KeyStep(virtualKey)) {
      window_->FocusDialog();
      return true;
    }
  }
  if (!control) return false;
  switch (virtualKey) {
    case 'O': OnCommand(CmdOpen); return true;
    case 'Y': OnCommand(CmdRedo); return true;
    case 'Z': OnCommand(CmdUndo); return true;
    default: return false;
  }
}

void CTextureDlg::FilterWheel(int x, int y, int delta) {
  if (ModalOpen() || delta == 0) return;
  Rect frame;
  if (sourceState_ == kPresent && window_->ControlRect(IdSourceFrame, frame) &&
      frame.ContainsInclusive(x, y)) {
    if (delta > 0 && sourceZoom_.step < kLastZoomStep) ZoomSourceIn();
    if (delta < 0 && sourceZoom_.step > 0) ZoomSourceOut();
  }
  if (textureState_ == kPresent && window_->ControlRect(IdPreviewFrame, frame) &&
      frame.ContainsInclusive(x, y)) {
    if (delta > 0 && previewZoom_.step < kLastZoomStep) ZoomPreviewIn();
    if (delta < 0 && previewZoom_.step > 0) ZoomPreviewOut();
  }
}
