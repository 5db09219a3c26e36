// What reaches the main dialog from its window: commands by number, the edits' focus loss,
// the trackbar and the up-down controls, and the key and wheel filter that sees every key
// and wheel event before any control does.
#include <algorithm>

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

// One notch of a wheel; a sum beyond the zoom steps' whole range is of no use.
constexpr int kWheelNotch = 120;
constexpr int kWheelSum = kWheelNotch * kZoomStepCount;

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
    case IdUndo:
    case CmdUndo: OnUndo(); break;
    case IdRedo:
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

bool CTextureDlg::FilterKey(int virtualKey, bool keyDown, bool control, bool alt, bool shift,
                            bool repeat) {
  if (alt && !control && virtualKey >= kKeyLeft && virtualKey <= kKeyDown) {
    if (!keyDown || ModalOpen()) return keyDown;
    const int step = shift ? 10 : 1;
    const int dx = virtualKey == kKeyLeft ? -step : virtualKey == kKeyRight ? step : 0;
    const int dy = virtualKey == kKeyUp ? -step : virtualKey == kKeyDown ? step : 0;
    return NudgeCorner(dx, dy, repeat);
  }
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
  // A turn the other way drops what was summed the first way.
  if ((wheelRemainder_ < 0) != (delta < 0)) wheelRemainder_ = 0;
  wheelRemainder_ = std::clamp(wheelRemainder_ + delta, -kWheelSum, kWheelSum);
  const int steps = wheelRemainder_ / kWheelNotch;
  if (steps == 0) return;
  wheelRemainder_ -= steps * kWheelNotch;
  const Point pointer{x, y};
  Rect frame;
  if (sourceState_ == kPresent && window_->ControlRect(IdSourceFrame, frame) &&
      frame.ContainsInclusive(x, y)) {
    StepZoom(DialogView::Source, steps, &pointer);
  }
  if (textureState_ == kPresent && window_->ControlRect(IdPreviewFrame, frame) &&
      frame.ContainsInclusive(x, y)) {
    StepZoom(DialogView::Preview, steps, &pointer);
  }
}

bool CTextureDlg::NudgeCorner(int dx, int dy, bool repeat) {
  if (sourceState_ != kPresent || outline_.cornerCount < 1) return false;
  Quadrangle& q = outline_;
  if (q.editState == 1) return true;  // a corner held by the mouse stays with the mouse
  const int corner = std::clamp(q.activeCorner, 0, std::min(q.cornerCount, 4) - 1);
  Point& p = q.corners[corner];
  const Point moved{std::clamp(p.x + dx, 0, sourceWidth_ - 1),
                    std::clamp(p.y + dy, 0, sourceHeight_ - 1)};
  if (moved == p) return true;
  p = moved;
  q.activeCorner = corner;
  if (q.cornerCount == 4)
    QuadrangleComplete();
  else
    UpdateStepText();
  // Held keys repeat: the steps they make are one step of the history.
  if (repeat && nudgeEntry_ >= 1 && nudgeEntry_ == history_.CurrentIndex()) history_.StepBack();
  PushHistory(q);
  nudgeEntry_ = history_.CurrentIndex();
  window_->RedrawView(DialogView::Source);
  UpdateClearButton();
  return true;
}
