#include "ui/Loupe.h"

#include <algorithm>
#include <cmath>

namespace {

// Liang-Barsky: clips the segment a-b (doubles) to the rectangle [r.left, r.right - 1] x
// [r.top, r.bottom - 1]; false when nothing is left.
bool Clip(double& ax, double& ay, double& bx, double& by, const Rect& r) {
  const double dx = bx - ax, dy = by - ay;
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {ax - r.left, r.right - 1 - ax, ay - r.top, r.bottom - 1 - ay};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  const double x0 = ax + t0 * dx, y0 = ay + t0 * dy;
  bx = ax + t1 * dx;
  by = ay + t1 * dy;
  ax = x0;
  ay = y0;
  return true;
}

}  // namespace

LoupePlan PlanLoupe(const ZoomView& view, Point pointer, const Point* corners, int cornerCount,
                    int active) {
  LoupePlan plan;
  const Rect& port = view.Viewport();
  const int size = std::min({kLoupeSize, port.Width() - 2 * kLoupeMargin,
                             port.Height() - 2 * kLoupeMargin});
  if (size < 32 || active < 0 || active >= cornerCount || cornerCount > 4) return plan;
  plan.shown = true;

  // The viewport corner farthest from the pointer; on a tie the one to the right, then below.
  const bool right = pointer.x - port.left < port.right - pointer.x ||
                     pointer.x - port.left == port.right - pointer.x;
  const bool below = pointer.y - port.top <= port.bottom - pointer.y;
  const int left = right ? port.right - kLoupeMargin - size : port.left + kLoupeMargin;
  const int top = below ? port.bottom - kLoupeMargin - size : port.top + kLoupeMargin;
  plan.inset = RectAt(left, top, size, size);

  plan.factor = std::max(4, static_cast<int>(std::ceil(4 * view.Zoom() - 1e-9)));
  const int f = plan.factor;
  // The corner's pixel sits in the middle; whole pixels around it as far as they fit.
  const Point c = corners[active];
  const int cellLeft = left + (size - f) / 2;
  const int cellTop = top + (size - f) / 2;
  plan.cell = RectAt(cellLeft, cellTop, f, f);
  plan.centre = {cellLeft + f / 2, cellTop + f / 2};
  const int before = (size - f) / 2 / f;
  const int after = (size - (size - f) / 2 - f) / f;
  PaintPlan& px = plan.pixels;
  px.x0 = std::max(0, c.x - before);
  px.y0 = std::max(0, c.y - before);
  px.x1 = std::min(view.ImageWidth() - 1, c.x + after);
  px.y1 = std::min(view.ImageHeight() - 1, c.y + after);
  px.destination = {cellLeft + (px.x0 - c.x) * f, cellTop + (px.y0 - c.y) * f,
                    cellLeft + (px.x1 + 1 - c.x) * f, cellTop + (px.y1 + 1 - c.y) * f};

  // Edges to the neighbours in the outline's order: the previous and next placed corners,
  // and the closing edge only once the outline is complete.
  auto edgeTo = [&](int other) {
    const double ax = plan.centre.x, ay = plan.centre.y;
    double bx = plan.centre.x + double(corners[other].x - c.x) * f;
    double by = plan.centre.y + double(corners[other].y - c.y) * f;
    double x0 = ax, y0 = ay;
    if (!Clip(x0, y0, bx, by, plan.inset)) return;
    plan.edges.push_back({static_cast<int32_t>(std::lround(x0)), static_cast<int32_t>(std::lround(y0))});
    plan.edges.push_back({static_cast<int32_t>(std::lround(bx)), static_cast<int32_t>(std::lround(by))});
  };
  if (cornerCount >= 2) {
    const int previous = active > 0 ? active - 1 : (cornerCount == 4 ? 3 : -1);
    const int next = active < cornerCount - 1 ? active + 1 : (cornerCount == 4 ? 0 : -1);
    if (previous >= 0) edgeTo(previous);
    if (next >= 0 && next != previous) edgeTo(next);
  }
  return plan;
}
