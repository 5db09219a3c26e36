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
  resizer.Clear();
  for (const Registration& r : kRegistrations) resizer.RegisterControl(r.id, r.flags);
}

Rect SourceViewRect(const InitialLayout& initial, int32_t clientWidth, int32_t clientHeight) {
  return RectAt(initial.source.left, initial.source.top,
                initial.source.Width() + clientWidth - initial.clientWidth,
                initial.source.Height() + clientHeight - initial.clientHeight);
}

Rect PreviewViewRect(const InitialLayout& initial, int32_t clientWidth, int32_t clientHeight) {
  return RectAt(initial.preview.left + clientWidth - initial.clientWidth, initial.preview.top,
                initial.preview.Width(),
                initial.preview.Height() + clientHeight - initial.clientHeight);
}

Rect StatusBarRect(int32_t clientWidth, int32_t clientHeight, int32_t barHeight) {
  return RectAt(6, clientHeight - barHeight, clientWidth - 12, barHeight);
}

void MinimumWindowSize(const InitialLayout& initial, const MinimumSizeInputs& in,
                       int32_t& width, int32_t& height) {
  const int32_t topGap = in.resolutionGroup.left - in.makerName.right - 8;
  const int32_t bottomGap = in.sourceZoomOut.left - in.nextButton.right - 8;
  const int32_t horizontalSlack = std::max(topGap, bottomGap);
  width = in.window.Width() + initial.clientWidth - in.clientWidth - horizontalSlack;
  const int32_t verticalSlack = std::max(initial.source.Height() - 192, 0);
  height = in.window.Height() + initial.clientHeight - in.clientHeight - verticalSlack;
}
