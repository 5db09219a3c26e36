#pragma once
#include <vector>

#include "ui/ZoomView.h"

// The magnifier the source view shows while a corner is held: a square inset in the
// viewport's corner farthest from the pointer, showing the photograph's pixels around the
// corner enlarged by a whole factor (at least 4, and at least 4 times the view's zoom),
// with a cross on the corner's own pixel and the outline's edges through it. It changes
// nothing; it only says what to draw.
struct LoupePlan {
  bool shown = false;
  Rect inset;           // screen rectangle of the whole inset
  int32_t factor = 0;   // screen pixels per photograph pixel
  PaintPlan pixels;     // the photograph pixels shown and where (inside the inset)
  Rect cell;            // the corner pixel's square
  Point centre;         // the middle of that square: where the cross meets
  // The outline's edges at the corner, clipped to the inset: pairs of end points.
  std::vector<Point> edges;
};

constexpr int kLoupeSize = 128;
constexpr int kLoupeMargin = 6;

// The loupe for the held corner `active` of the outline's placed corners, with the
// pointer at `pointer` (client coordinates); not shown when the viewport is too small.
LoupePlan PlanLoupe(const ZoomView& view, Point pointer, const Point* corners, int cornerCount,
                    int active);
