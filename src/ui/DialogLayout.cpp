/*
 * Works out where the parts of the main dialog go, as arithmetic on rectangles without touching a
 * window. Controls are only registered with their edges here and the resizer works out their
 * moves; the two views, the status bar and the window itself get rectangles computed from the
 * sizes passed in. The view rectangles start from the recorded first layout, not from the last
 * size, so rounding does not build up over many size changes.
 */
#include "ui/DialogLayout.h"

#include <algorithm>

#include "ui/ControlIds.h"

namespace {

using R = CDialogResizer;

struct Registration {
  int32_t id;
  uint32_t flags;
};

constexpr uint32_t kTopRight = R::AnchorTop | R::AnchorRight;
constexpr uint32_t kBottomRight = R::AnchorBottom | R::AnchorRight;

constexpr Registration kRegistrations[] = {
    {IdTopFrame, R::AnchorTop | R::AnchorLeft | R::AnchorRight | R::EraseBehind},
    {IdHyperlink, R::AnchorTop | R::AnchorLeft | R::EraseBehind},
    {IdClear, kBottomRight},
    {IdOptions, kBottomRight},
    {IdSourceFrame, R::AnchorTop | R::AnchorBottom | R::AnchorLeft | R::AnchorRight},
    {IdPreviewFrame, R::AnchorTop | R::AnchorBottom | R::AnchorRight},
    {IdResolutionGroup, kTopRight | R::EraseBehind},
    {IdWidthLabel, kTopRight},
    {IdHeightLabel, kTopRight},
    {IdWidth, kTopRight},
    {IdHeight, kTopRight},
    {IdWidthSpin, kTopRight},
    {IdHeightSpin, kTopRight},
    {IdOriginal, kTopRight},
    {IdGuess, kTopRight},
    {IdRatioGroup, kTopRight | R::EraseBehind},
    {IdConstrainRatio, kTopRight},
    {IdFixHeight, kTopRight},
    {IdFixWidth, kTopRight},
    {IdRatioSlider, kTopRight},
    {IdRatio, kTopRight},
    {IdLowResolution, kBottomRight},
    {IdModelGroup, kTopRight | R::EraseBehind},
    {IdNoModelChange, kTopRight},
    {IdChangeModelWidth, kTopRight},
    {IdChangeModelHeight, kTopRight},
    {IdOpen, R::AnchorBottom | R::AnchorLeft},
    {IdUndo, R::AnchorBottom | R::AnchorLeft},
    {IdRedo, R::AnchorBottom | R::AnchorLeft},
    {IdPrevious, R::AnchorBottom | R::AnchorLeft},
    {IdNext, R::AnchorBottom | R::AnchorLeft},
    // Under the middle of the source view: half of every width change.
    {IdSourceZoomOut, R::AnchorBottom},
    {IdSourceZoomIn, R::AnchorBottom},
    {IdSourceFit, R::AnchorBottom},
    {IdSourceZoomLabel, R::AnchorBottom},
    {IdPreviewZoomOut, kBottomRight},
    {IdPreviewZoomIn, kBottomRight},
    {IdPreviewFit, kBottomRight},
    {IdOk, kBottomRight},
    {IdCancel, kBottomRight},
    {IdHelp, kBottomRight},
    {IdPreviewZoomLabel, kBottomRight},
};

}  // namespace

void RegisterDialogControls(CDialogResizer& resizer) {
  // StartLayout calls this at every run start, so the previous run's registrations are cleared
  // first.
  resizer.Clear();
  for (const Registration& r : kRegistrations) resizer.RegisterControl(r.id, r.flags);
}

namespace {

// The part of the width the client area gained (or lost) that goes to the source view: the
// two views share it in proportion to their first widths.
int32_t SourceShare(const InitialLayout& initial, int32_t clientWidth) {
  // With first widths of 600 and 200, a gain of 101 gives the source view 101 * 600 / 800 = 75; a
  // narrower client area gives a negative share. The product is formed in 64 bits because it can
  // exceed 32.
  const int64_t gained = int64_t{clientWidth} - initial.clientWidth;
  const int64_t both = int64_t{initial.source.Width()} + initial.preview.Width();
  // With no view widths to go by, the whole gain goes to the source view, which also avoids
  // dividing by zero.
  if (both <= 0) return static_cast<int32_t>(gained);
  return static_cast<int32_t>(gained * initial.source.Width() / both);
}

}  // namespace

Rect SourceViewRect(const InitialLayout& initial, int32_t clientWidth, int32_t clientHeight) {
  return RectAt(initial.source.left, initial.source.top,
                initial.source.Width() + SourceShare(initial, clientWidth),
                initial.source.Height() + clientHeight - initial.clientHeight);
}

Rect PreviewViewRect(const InitialLayout& initial, int32_t clientWidth, int32_t clientHeight) {
  const int32_t share = SourceShare(initial, clientWidth);
  // The preview takes what the source share leaves, 26 of a gain of 101 with the widths above, so
  // rounding loses no pixel and its right edge moves by the full gain.
  const int32_t gained = clientWidth - initial.clientWidth;
  return RectAt(initial.preview.left + share, initial.preview.top,
                initial.preview.Width() + gained - share,
                initial.preview.Height() + clientHeight - initial.clientHeight);
}

Rect FirstRunWindowRect(const Rect& screen, int32_t minimumWidth, int32_t minimumHeight) {
  const int32_t width = std::max<int32_t>(screen.Width() * 3 / 4, minimumWidth);
  const int32_t height = std::max<int32_t>(screen.Height() * 3 / 4, minimumHeight);
  // A 1920 by 1040 screen gives a 1440 by 780 window at an offset of 240 and 130, provided the
  // minimum size is smaller.
  const int32_t left = screen.left + std::max<int32_t>(0, (screen.Width() - width) / 2);
  const int32_t top = screen.top + std::max<int32_t>(0, (screen.Height() - height) / 2);
  return RectAt(left, top, width, height);
}

Rect StatusBarRect(int32_t clientWidth, int32_t clientHeight, int32_t barHeight) {
  return RectAt(6, clientHeight - barHeight, clientWidth - 12, barHeight);
}

void MinimumWindowSize(const InitialLayout& initial, const MinimumSizeInputs& in,
                       int32_t& width, int32_t& height) {
  const int32_t topGap = in.resolutionGroup.left - in.makerName.right - 8;
  const int32_t bottomGap = in.sourceZoomOut.left - in.nextButton.right - 8;
  const int32_t horizontalSlack = std::max(topGap, bottomGap);
  // Replacing the current client width by the recorded one keeps the frame: a window of 1016 with
  // a client width of 1000 and a recorded 800 comes to 816 before the slack is taken off.
  width = in.window.Width() + initial.clientWidth - in.clientWidth - horizontalSlack;
  const int32_t verticalSlack = std::max(initial.source.Height() - 192, 0);
  height = in.window.Height() + initial.clientHeight - in.clientHeight - verticalSlack;
}

namespace {

// Zero for ranges that lie apart or only touch.
int64_t Overlap(int32_t a0, int32_t a1, int32_t b0, int32_t b1) {
  return std::max<int64_t>(0, int64_t{std::min(a1, b1)} - std::max(a0, b0));
}

// Squared distance between the centres, doubled to stay in integers.
int64_t CentreDistance(const Rect& a, const Rect& b) {
  // Adding opposite edges gives twice the centre, so the result is four times the true square,
  // which leaves comparisons unchanged.
  const int64_t dx = (int64_t{a.left} + a.right) - (int64_t{b.left} + b.right);
  const int64_t dy = (int64_t{a.top} + a.bottom) - (int64_t{b.top} + b.bottom);
  return dx * dx + dy * dy;
}

}  // namespace

Rect PlaceOnScreens(const Rect& window, const std::vector<Rect>& screens) {
  if (screens.empty()) return window;
  // A window lower than 32 pixels or narrower than 64 needs only its own height or width in view.
  const int32_t strip = std::min(window.Height(), 32);
  for (const Rect& screen : screens)
    if (Overlap(window.left, window.right, screen.left, screen.right) >= std::min(window.Width(), 64) &&
        Overlap(window.top, window.top + strip, screen.top, screen.bottom) >= strip)
      return window;
  const Rect* nearest = &screens.front();
  for (const Rect& screen : screens)
    if (CentreDistance(window, screen) < CentreDistance(window, *nearest)) nearest = &screen;
  // Cutting the size first keeps the bounds of both clamps in order, as std::clamp requires. A
  // window 800 wide with its left edge at 2500 lands at 1120 on a screen from 0 to 1920.
  const int32_t width = std::min(window.Width(), nearest->Width());
  const int32_t height = std::min(window.Height(), nearest->Height());
  const int32_t left = std::clamp(window.left, nearest->left, nearest->right - width);
  const int32_t top = std::clamp(window.top, nearest->top, nearest->bottom - height);
  return RectAt(left, top, width, height);
}
