#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A photograph position in pixels: origin at the top-left pixel, y growing downwards.
struct Point {
  int32_t x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// The outline of one wall and the texture settings that belong to it. Copies are the
// snapshots the history keeps.
struct Quadrangle {
  Point corners[4];                  // in click order; dragging rewrites a slot
  std::vector<Point> orderedCorners;  // top-left, top-right, bottom-right, bottom-left
  int32_t editState = -1;            // 1 placing or dragging, 0 resting on a corner, -1 otherwise
  int32_t activeCorner = 0;          // slot placed, dragged or under the pointer, 0..3
  int32_t cornerCount = 0;           // 0..4; complete at 4
  std::string widthText, heightText, ratioText, lastValidRatioText;
  int32_t builtWidth = -1, builtHeight = -1;  // size last built; -1 or -2 force a rebuild
  int32_t newOutline = 1;  // the next completion derives the size from the outline

  // Back to the initial values; the corners and ordered corners stay (a count of 0 makes
  // them meaningless).
  void Reset();
};

// Fills q.orderedCorners with the four corner slots in the order, among the eight cyclic
// orders of either direction, that lies closest to the bounding box's top-left, top-right,
// bottom-right, bottom-left (sum of squared distances; the lowest candidate on ties).
// Returns the winning candidate: s for s, s+1, s+2, s+3 and 4+s for s, s+3, s+2, s+1.
int OrderCorners(Quadrangle& q);

// The four points in order around their centre (by angle, clockwise on screen): any
// order of a convex outline's corners, crossed ones among them, gives one simple outline.
void OrderAroundCentre(Point (&corners)[4]);
