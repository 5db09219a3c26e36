/*
 * Resets a wall's outline and puts its four corners into a usable order. OrderAroundCentre
 * untangles points given in any order, while OrderCorners keeps the cyclic order of the slots and
 * only chooses the starting corner and direction, so it cannot uncross an outline. Neither looks
 * at cornerCount; all four slots must already be set.
 */
#include "geometry/Quadrangle.h"

#include <algorithm>
#include <cmath>

void Quadrangle::Reset() {
  editState = -1;
  activeCorner = 0;
  cornerCount = 0;
  widthText.clear();
  heightText.clear();
  ratioText.clear();
  lastValidRatioText.clear();
  builtWidth = -1;
  builtHeight = -1;
  newOutline = 1;
}

namespace {

// Squared distance, wide enough for any two 32-bit points and a sum of eight of them.
__int128 SquaredDistance(const Point& p, int64_t x, int64_t y) {
  // A difference can reach 2^32 - 1, whose square does not fit in int64_t.
  const __int128 dx = static_cast<int64_t>(p.x) - x;
  const __int128 dy = static_cast<int64_t>(p.y) - y;
  return dx * dx + dy * dy;
}

}  // namespace

int OrderCorners(Quadrangle& q) {
  int64_t minX = q.corners[0].x, maxX = minX, minY = q.corners[0].y, maxY = minY;
  for (const Point& p : q.corners) {
    minX = std::min<int64_t>(minX, p.x);
    maxX = std::max<int64_t>(maxX, p.x);
    minY = std::min<int64_t>(minY, p.y);
    maxY = std::max<int64_t>(maxY, p.y);
  }
  int best = 0;
  __int128 bestCost = 0;
  for (int candidate = 0; candidate < 8; ++candidate) {
    const int s = candidate % 4;
    // A step of 3 is one step back modulo 4: candidate 5 starts at slot 1 and visits 1, 0, 3, 2.
    const int step = candidate < 4 ? 1 : 3;
    const __int128 cost = SquaredDistance(q.corners[s], minX, minY) +
                          SquaredDistance(q.corners[(s + step) % 4], maxX, minY) +
                          SquaredDistance(q.corners[(s + 2 * step) % 4], maxX, maxY) +
                          SquaredDistance(q.corners[(s + 3 * step) % 4], minX, maxY);
    if (candidate == 0 || cost < bestCost) {
      best = candidate;
      bestCost = cost;
    }
  }
  const int s = best % 4;
  const int step = best < 4 ? 1 : 3;
  q.orderedCorners.clear();
  for (int k = 0; k < 4; ++k) q.orderedCorners.push_back(q.corners[(s + k * step) % 4]);
  return best;
}

void OrderAroundCentre(Point (&corners)[4]) {
  double cx = 0, cy = 0;
  for (const Point& p : corners) {
    cx += p.x / 4.0;
    cy += p.y / 4.0;
  }
  double angle[4];
  // With y growing downwards, a rising angle runs clockwise on screen. The first point is the one
  // with the smallest angle, which need not be the top-left corner.
  for (int k = 0; k < 4; ++k) angle[k] = std::atan2(corners[k].y - cy, corners[k].x - cx);
  int order[4] = {0, 1, 2, 3};
  std::stable_sort(order, order + 4, [&](int a, int b) { return angle[a] < angle[b]; });
  // The loop overwrites the slots it would otherwise still have to read.
  const Point original[4] = {corners[0], corners[1], corners[2], corners[3]};
  for (int k = 0; k < 4; ++k) corners[k] = original[order[k]];
}
