#include "ui/ZoomView.h"

#include <algorithm>
#include <cmath>

namespace {

int Trunc(double v) {
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (!(v < 2147483647.0)) return INT32_MAX;
  return static_cast<int>(v);
}

int Limit(int v, int low, int high) { return std::max(low, std::min(v, high)); }

// One direction of the layout's bar: where the picture does not fit, a picture that
// fitted before starts centred, otherwise the viewport's centre stays on the same image
// point, within the picture.
void LayoutAxis(bool fits, bool fittedBefore, int zoomed, int viewport, int client,
                double zoom, double oldZoom, int& scroll, int& offset, ScrollBarState& bar) {
  if (!fits) {
    if (scroll == 0 && fittedBefore) {
      scroll = Trunc((zoomed - viewport) / 2.0);
    } else {
      const double t = (client / 2 + scroll) * zoom / oldZoom - viewport / 2;
      scroll = Trunc(std::clamp(t, 0.0, double(zoomed - viewport)));
    }
    bar = {true, zoomed - 1, viewport, scroll};
    offset = 0;
  } else {
    bar = {};
    scroll = 0;
    offset = (viewport - zoomed) / 2;
  }
}

}  // namespace

void ZoomView::SetImageSize(int width, int height) {
  imageWidth_ = width;
  imageHeight_ = height;
  newImage_ = true;
}

void ZoomView::SetZoom(double factor, int clientWidth, int clientHeight, int thickness) {
  const double oldZoom = zoom_ > 0 ? zoom_ : factor;
  zoom_ = factor;
  if (newImage_) {
    scrollX_ = 0;
    scrollY_ = 0;
    newImage_ = false;
  }
  zoomedWidth_ = Trunc(imageWidth_ * zoom_);
  zoomedHeight_ = Trunc(imageHeight_ * zoom_);
  thickness_ = thickness;

  client_ = RectAt(0, 0, clientWidth, clientHeight);
  viewport_ = ViewportRect(clientWidth, clientHeight);
  const bool fittedH = fitsH_;
  const bool fittedV = fitsV_;

  fitsH_ = zoomedWidth_ <= viewport_.Width();
  fitsV_ = zoomedHeight_ <= viewport_.Height();
  if (!fitsH_) {
    viewport_.bottom -= thickness;
    // The horizontal bar takes height: a picture that fitted only just no longer does, and
    // would otherwise lose its bottom rows with no bar to reach them.
    if (fitsV_ && zoomedHeight_ > viewport_.Height()) fitsV_ = false;
  } else {
    scrollX_ = 0;
  }
  if (!fitsV_) {
    viewport_.right -= thickness;
    if (fitsH_ && zoomedWidth_ > viewport_.Width()) {
      fitsH_ = false;
      viewport_.bottom -= thickness;
    }
  } else {
    scrollY_ = 0;
  }

  LayoutAxis(fitsH_, fittedH, zoomedWidth_, viewport_.Width(), client_.Width(), zoom_, oldZoom,
             scrollX_, offsetX_, hBar_);
  LayoutAxis(fitsV_, fittedV, zoomedHeight_, viewport_.Height(), client_.Height(), zoom_,
             oldZoom, scrollY_, offsetY_, vBar_);
}

void ZoomView::SetZoomAbout(double factor, Point anchor, int clientWidth, int clientHeight,
                            int thickness) {
  if (newImage_ || !(zoom_ > 0)) {
    SetZoom(factor, clientWidth, clientHeight, thickness);
    return;
  }
  // The image position under the anchor pixel's centre, (anchor + scroll + 0.5) / zoom,
  // before and after: the new scroll solves that equation, rounded to a whole pixel.
  const double x = (anchor.x + ShiftX() + 0.5) / zoom_;
  const double y = (anchor.y + ShiftY() + 0.5) / zoom_;
  SetZoom(factor, clientWidth, clientHeight, thickness);
  if (!fitsH_) {
    const double t = std::round(x * zoom_ - anchor.x - 0.5);
    scrollX_ = Trunc(std::clamp(t, 0.0, double(zoomedWidth_ - viewport_.Width())));
    hBar_.position = scrollX_;
  }
  if (!fitsV_) {
    const double t = std::round(y * zoom_ - anchor.y - 0.5);
    scrollY_ = Trunc(std::clamp(t, 0.0, double(zoomedHeight_ - viewport_.Height())));
    vBar_.position = scrollY_;
  }
}

bool ZoomView::ScrollBy(int dx, int dy) {
  // The same limits as the scroll bars' steps.
  const int x = fitsH_ ? 0 : Limit(scrollX_ + dx, 0, zoomedWidth_ - client_.Width());
  const int y = fitsV_ ? 0 : Limit(scrollY_ + dy, 0, zoomedHeight_ - client_.Height());
  if (x == scrollX_ && y == scrollY_) return false;
  scrollX_ = x;
  scrollY_ = y;
  hBar_.position = scrollX_;
  vBar_.position = scrollY_;
  return true;
}

Rect ZoomView::ViewportRect(int clientWidth, int clientHeight) const {
  Rect r = RectAt(0, 0, clientWidth, clientHeight);
  if (hBar_.shown) r.bottom += thickness_;
  if (vBar_.shown) r.right += thickness_;
  return r;
}

Point ZoomView::ScreenToImage(Point p) const {
  return {Trunc((p.x + ShiftX()) / zoom_), Trunc((p.y + ShiftY()) / zoom_)};
}

Point ZoomView::ImageToScreen(Point p) const {
  return {Trunc(p.x * zoom_ - ShiftX()), Trunc(p.y * zoom_ - ShiftY())};
}

bool ZoomView::InsideImage(Point client) const {
  // Points left of or above the picture's origin map to -0.x, which truncates to 0.
  if (client.x + ShiftX() < 0 || client.y + ShiftY() < 0) return false;
  const Point p = ScreenToImage(client);
  return p.x >= 0 && p.x < imageWidth_ && p.y >= 0 && p.y < imageHeight_;
}

bool ZoomView::Scroll(ScrollAxis axis, ScrollAction action, int thumbPosition) {
  const bool horizontal = axis == ScrollAxis::Horizontal;
  const int zoomed = horizontal ? zoomedWidth_ : zoomedHeight_;
  const int client = horizontal ? client_.Width() : client_.Height();
  if (client >= zoomed) return false;
  int& scroll = horizontal ? scrollX_ : scrollY_;
  switch (action) {
    case ScrollAction::LineBack:
    case ScrollAction::ToStart:
      scroll -= kLineStep;
      break;
    case ScrollAction::LineForward:
    case ScrollAction::ToEnd:
      scroll += kLineStep;
      break;
    case ScrollAction::PageBack:
      scroll -= kPageStep;
      break;
    case ScrollAction::PageForward:
      scroll += kPageStep;
      break;
    case ScrollAction::Thumb:
      scroll = thumbPosition;
      break;
  }
  scroll = Limit(scroll, 0, zoomed - client);
  (horizontal ? hBar_ : vBar_).position = scroll;
  return true;
}

bool ZoomView::StartPan(Point client) {
  if (fitsH_ && fitsV_) return false;
  panning_ = true;
  panAnchor_ = client;
  return true;
}

bool ZoomView::PanTo(Point client) {
  if (fitsH_ && fitsV_) return false;
  if (!fitsH_) {
    scrollX_ = Limit(scrollX_ + panAnchor_.x - client.x, 0, zoomedWidth_ - client_.Width());
    hBar_.position = scrollX_;
  }
  if (!fitsV_) {
    scrollY_ = Limit(scrollY_ + panAnchor_.y - client.y, 0, zoomedHeight_ - client_.Height());
    vBar_.position = scrollY_;
  }
  panAnchor_ = client;
  return true;
}

PaintPlan ZoomView::Plan() const {
  PaintPlan plan;
  if (imageWidth_ < 1 || imageHeight_ < 1 || !(zoom_ > 0)) return plan;
  // The image pixels the viewport shows, and their screen edges from the mapping, so the
  // picture lies exactly under the outline drawn over it.
  auto axis = [this](int shift, int size, int viewport, int32_t& first, int32_t& last,
                     int32_t& from, int32_t& to) {
    first = std::max(0, Trunc(std::floor(shift / zoom_)));
    last = std::min(size - 1, Trunc(std::floor((shift + viewport - 1) / zoom_)));
    from = Trunc(first * zoom_ - shift);
    to = Trunc((last + 1) * zoom_ - shift);
  };
  axis(ShiftX(), imageWidth_, viewport_.Width(), plan.x0, plan.x1, plan.destination.left,
       plan.destination.right);
  axis(ShiftY(), imageHeight_, viewport_.Height(), plan.y0, plan.y1, plan.destination.top,
       plan.destination.bottom);
  if (plan.x1 < plan.x0 || plan.y1 < plan.y0) return PaintPlan{};
  return plan;
}
