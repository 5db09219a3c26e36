#pragma once
#include <cstdint>
#include <vector>

#include "ui/CDialogResizer.h"
#include "ui/DialogGeometry.h"

// The main dialog's layout rules: which controls follow which edges, where the two views and
// the status bar go for a client size, and how small the window may become.

// Registers the main dialog's anchored controls in their order (the logo and the maker's
// name are left out and never move; the views and the status bar are placed by size).
void RegisterDialogControls(CDialogResizer& resizer);

// What the first run records of the dialog as its template made it.
struct InitialLayout {
  int32_t clientWidth = 0;
  int32_t clientHeight = 0;
  Rect source;   // frame 3019, client coordinates
  Rect preview;  // frame 3018
  bool Recorded() const { return clientWidth >= 1 && clientHeight >= 1; }
};

// The two views share the extra width in proportion to their first widths (the source view
// keeps its left edge, the preview view its right one) and both take the extra height.
Rect SourceViewRect(const InitialLayout& initial, int32_t clientWidth, int32_t clientHeight);
Rect PreviewViewRect(const InitialLayout& initial, int32_t clientWidth, int32_t clientHeight);
// The status bar along the bottom of the client area, at the first layout and at every size
// change.
// The first run's window: three quarters of the available screen each way, centred on it,
// and no smaller than the minimum size (a screen smaller than that gets the minimum size at
// its top-left corner).
Rect FirstRunWindowRect(const Rect& screen, int32_t minimumWidth, int32_t minimumHeight);

Rect StatusBarRect(int32_t clientWidth, int32_t clientHeight, int32_t barHeight);
constexpr int32_t kStatusBarStartHeight = 18;
constexpr int32_t kStatusBarHeight = 20;

// The smallest window size: narrower by the larger of the gaps that can close up (between
// the maker's name and the resolution group, between the browse and the zoom buttons, each
// keeping 8 pixels), and lower until the source view is 192 pixels high.
struct MinimumSizeInputs {
  Rect window;          // the dialog's window rectangle
  int32_t clientWidth;  // its current client size
  int32_t clientHeight;
  Rect makerName;        // text 3061
  Rect resolutionGroup;  // group box 3022
  Rect nextButton;       // 3007
  Rect sourceZoomOut;    // 3008
};
void MinimumWindowSize(const InitialLayout& initial, const MinimumSizeInputs& in,
                       int32_t& width, int32_t& height);

// Where a restored window goes on the screens it may use now (their work areas): where it
// was, while a strip of its top edge 64 pixels wide and 32 high still lies on one of them;
// otherwise onto the nearest screen, shifted inside and no larger than it. With no screen
// known, where it was.
Rect PlaceOnScreens(const Rect& window, const std::vector<Rect>& screens);
