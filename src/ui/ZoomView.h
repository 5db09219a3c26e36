#pragma once
#include <cstdint>

#include "geometry/Quadrangle.h"
#include "ui/DialogGeometry.h"

// One scroll bar of a view as the layout leaves it: the thumb shows the visible part
// (range 0..maximum of which page is visible) while the position is the scroll offset.
struct ScrollBarState {
  bool shown = false;
  int32_t maximum = 0;  // zoomed size - 1
  int32_t page = 0;     // viewport size
  int32_t position = 0;
  bool operator==(const ScrollBarState&) const = default;
};

// What a view paints of its image: the source pixels x0..x1, y0..y1 (inclusive) onto the
// destination rectangle, nearest-pixel.
struct PaintPlan {
  Rect destination;
  int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  bool operator==(const PaintPlan&) const = default;
};

enum class ScrollAxis { Horizontal, Vertical };
enum class ScrollAction { LineBack, LineForward, PageBack, PageForward, ToStart, ToEnd, Thumb };

// The zoom, scroll and pan mechanics of the two image views, without a window: the
// coordinate mapping between client points and image pixels, the zoom layout with its fit
// flags, centring offsets and scroll limits, the scroll-bar steps (1 pixel a line, 20 a
// page, thumb positions) and panning. The view widget feeds it its client size and the
// scroll bars' thickness, shows the bars the layout asks for and paints what Plan() says.
class ZoomView {
 public:
  static constexpr int kLineStep = 1;
  static constexpr int kPageStep = 20;

  // A new image: the next layout starts from scroll position (0, 0).
  void SetImageSize(int width, int height);
  int ImageWidth() const { return imageWidth_; }
  int ImageHeight() const { return imageHeight_; }

  // The zoom layout at a factor (screen pixels per image pixel), for the client area the
  // view has now (without the scroll bars it shows) and the bars' thickness.
  void SetZoom(double factor, int clientWidth, int clientHeight, int thickness);
  // SetZoom that keeps the image point under a client point (the pointer) under it, where
  // the picture scrolls; a direction that fits is centred as SetZoom centres it.
  void SetZoomAbout(double factor, Point anchor, int clientWidth, int clientHeight,
                    int thickness);
  // Scrolls by a number of screen pixels in each direction that does not fit, within the
  // picture; true when the view moved.
  bool ScrollBy(int dx, int dy);
  // The same layout again at the current zoom, for a changed client area.
  void Relayout(int clientWidth, int clientHeight, int thickness) {
    SetZoom(zoom_, clientWidth, clientHeight, thickness);
  }

  // The area the picture could use without scroll bars: the client area given, plus the
  // bars' thickness where the layout shows a bar.
  Rect ViewportRect(int clientWidth, int clientHeight) const;

  Point ScreenToImage(Point client) const;
  Point ImageToScreen(Point image) const;
  bool InsideImage(Point client) const;

  // A scroll bar message; false when it changed nothing (the picture fits that way).
  bool Scroll(ScrollAxis axis, ScrollAction action, int thumbPosition);

  // Panning: a start that finds the picture fitting both ways starts nothing.
  bool StartPan(Point client);
  // Moves the picture with the pointer in each direction that does not fit; true when the
  // view must be redrawn.
  bool PanTo(Point client);
  void EndPan() { panning_ = false; }
  bool Panning() const { return panning_; }

  // The visible part of the picture, placed where the mapping puts it.
  PaintPlan Plan() const;

  double Zoom() const { return zoom_; }
  int ZoomedWidth() const { return zoomedWidth_; }
  int ZoomedHeight() const { return zoomedHeight_; }
  int ScrollX() const { return scrollX_; }
  int ScrollY() const { return scrollY_; }
  int OffsetX() const { return offsetX_; }
  int OffsetY() const { return offsetY_; }
  bool FitsHorizontally() const { return fitsH_; }
  bool FitsVertically() const { return fitsV_; }
  const Rect& Viewport() const { return viewport_; }
  const Rect& Client() const { return client_; }
  const ScrollBarState& HorizontalBar() const { return hBar_; }
  const ScrollBarState& VerticalBar() const { return vBar_; }
  int Thickness() const { return thickness_; }
  // The shift of the mapping (client = image * zoom - shift): the scroll offset, or minus
  // the centring margin while fitting.
  int ShiftX() const { return fitsH_ ? -offsetX_ : scrollX_; }
  int ShiftY() const { return fitsV_ ? -offsetY_ : scrollY_; }

 private:
  int imageWidth_ = 0;
  int imageHeight_ = 0;
  bool newImage_ = false;
  Rect client_;
  Rect viewport_;
  int thickness_ = 0;
  int zoomedWidth_ = 0;
  int zoomedHeight_ = 0;
  double zoom_ = 1.0;
  int scrollX_ = 0;
  int scrollY_ = 0;
  int offsetX_ = 0;
  int offsetY_ = 0;
  bool fitsH_ = true;
  bool fitsV_ = true;
  ScrollBarState hBar_;
  ScrollBarState vBar_;
  Point panAnchor_;
  bool panning_ = false;
};
