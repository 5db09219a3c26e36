/*
 * Checks that OrderCorners turns four clicked points into one order, clockwise on screen from the
 * top-left for an upright box, and reports which of eight candidates won, and that
 * QuadrangleHistory is a bounded undo list with one current index. WithCorners builds the inputs
 * of the ordering tests, while Tagged stamps a number into widthText so that restored states can
 * be told apart. Each history test owns its history, and its steps build on the earlier ones, so
 * they cannot be reordered.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "geometry/Quadrangle.h"
#include "geometry/QuadrangleHistory.h"

namespace {

// The vector must hold at least four points, since the loop reads points[0] to points[3] without
// checking the size.
Quadrangle WithCorners(std::vector<Point> points) {
  Quadrangle q;
  for (int k = 0; k < 4; ++k) q.corners[k] = points[k];
  q.cornerCount = 4;
  return q;
}

TEST(Quadrangle, ResetKeepsCornersAndClearsTheRest) {
  Quadrangle q = WithCorners({{1, 2}, {3, 4}, {5, 6}, {7, 8}});
  // Every field gets a value that differs from the one expected after Reset, or, for both corner
  // lists, a recognisable value that must survive it.
  q.orderedCorners = {{9, 9}};
  q.editState = 1;
  q.activeCorner = 3;
  q.widthText = "300";
  q.heightText = "200";
  q.ratioText = "1.5000";
  q.lastValidRatioText = "1.5";
  q.builtWidth = q.builtHeight = 5;
  q.newOutline = 0;
  q.Reset();
  EXPECT_EQ(q.corners[2], (Point{5, 6}));
  EXPECT_EQ(q.orderedCorners, (std::vector<Point>{{9, 9}}));
  EXPECT_EQ(q.editState, -1);
  EXPECT_EQ(q.activeCorner, 0);
  EXPECT_EQ(q.cornerCount, 0);
  EXPECT_TRUE(q.widthText.empty() && q.heightText.empty() && q.ratioText.empty() &&
              q.lastValidRatioText.empty());
  EXPECT_EQ(q.builtWidth, -1);
  EXPECT_EQ(q.builtHeight, -1);
  EXPECT_EQ(q.newOutline, 1);
}

// Every start slot and both directions of clicking an upright rectangle give the same
// order; the winning candidate names the click order.
TEST(Quadrangle, OrderCornersOfARectangleInAllEightClickOrders) {
  const std::vector<Point> box = {{10, 20}, {110, 20}, {110, 70}, {10, 70}};
  for (int start = 0; start < 4; ++start) {
    for (int reverse = 0; reverse < 2; ++reverse) {
      std::vector<Point> clicks(4);
      for (int k = 0; k < 4; ++k) {
        // Adding 8 keeps the left operand of % positive, as start - k goes down to -3: start 0, k
        // 3 gives 5 % 4 = 1.
        const int index = reverse ? (start - k + 8) % 4 : (start + k) % 4;
        clicks[k] = box[index];
      }
      Quadrangle q = WithCorners(clicks);
      // With start 1, forward clicks are box[1], box[2], box[3], box[0], so the top-left is in
      // slot 3 and candidate 3 wins. Reversed they are box[1], box[0], box[3], box[2], which puts
      // it in slot 1 and gives candidate 5.
      const int candidate = OrderCorners(q);
      EXPECT_EQ(q.orderedCorners, box) << "start " << start << " reverse " << reverse;
      // The slot of the top-left corner starts the winning order, reversed clicks win a
      // reversed candidate.
      EXPECT_EQ(candidate, reverse ? 4 + start : (4 - start) % 4);
      for (int k = 0; k < 4; ++k) EXPECT_EQ(q.corners[k], clicks[k]);
    }
  }
}

TEST(Quadrangle, OrderCornersClickedInOrderIsCandidateZero) {
  Quadrangle q = WithCorners({{5, 5}, {50, 8}, {48, 40}, {3, 44}});
  EXPECT_EQ(OrderCorners(q), 0);
  EXPECT_EQ(q.orderedCorners, (std::vector<Point>(q.corners, q.corners + 4)));
}

TEST(Quadrangle, OrderCornersTieKeepsTheLowestCandidate) {
  Quadrangle q = WithCorners({{1, 0}, {2, 1}, {1, 2}, {0, 1}});
  EXPECT_EQ(OrderCorners(q), 0);  // ties with candidate 3 at cost 4
  EXPECT_EQ(q.orderedCorners, (std::vector<Point>{{1, 0}, {2, 1}, {1, 2}, {0, 1}}));
}

TEST(Quadrangle, OrderCornersRefillsAndSurvivesFarCorners) {
  // Distances whose squares overflow 32 bits.
  Quadrangle q = WithCorners({{2000000000, -2000000000}, {-2000000000, -2000000000},
                              {-2000000000, 2000000000}, {2000000000, 2000000000}});
  // Five stale points show that the list is replaced, not appended to or partly overwritten. The
  // top-left was clicked second and the direction is reversed, hence 4 + 1 = 5 below.
  q.orderedCorners = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
  EXPECT_EQ(OrderCorners(q), 5);
  EXPECT_EQ(q.orderedCorners, (std::vector<Point>{{-2000000000, -2000000000},
                                                  {2000000000, -2000000000},
                                                  {2000000000, 2000000000},
                                                  {-2000000000, 2000000000}}));
}

Quadrangle Tagged(int tag) {
  Quadrangle q;
  q.widthText = std::to_string(tag);
  return q;
}

TEST(QuadrangleHistory, UndoRedoWalkThePushedStates) {
  QuadrangleHistory history;
  Quadrangle out = Tagged(-1);
  EXPECT_EQ(history.CurrentIndex(), -1);
  EXPECT_EQ(history.Count(), 0);
  EXPECT_FALSE(history.Undo(out));
  EXPECT_FALSE(history.Redo(out));
  for (int k = 0; k < 3; ++k) history.Push(Tagged(k));
  EXPECT_EQ(history.CurrentIndex(), 2);
  EXPECT_EQ(history.Count(), 3);
  EXPECT_FALSE(history.CanRedo());
  ASSERT_TRUE(history.Undo(out));
  EXPECT_EQ(out.widthText, "1");
  ASSERT_TRUE(history.Undo(out));
  EXPECT_EQ(out.widthText, "0");
  // A fresh tag replaces the restored "0", so the check after the failed Undo proves that out is
  // left untouched.
  out = Tagged(-1);
  EXPECT_FALSE(history.Undo(out));  // index 0 is the oldest
  EXPECT_EQ(out.widthText, "-1");
  ASSERT_TRUE(history.Redo(out));
  EXPECT_EQ(out.widthText, "1");
  history.Reset();
  EXPECT_EQ(history.CurrentIndex(), -1);
  EXPECT_EQ(history.Count(), 0);
  EXPECT_FALSE(history.CanUndo());
  EXPECT_FALSE(history.CanRedo());
}

TEST(QuadrangleHistory, PushAfterUndoDropsTheNewerStates) {
  QuadrangleHistory history;
  Quadrangle out;
  for (int k = 0; k < 4; ++k) history.Push(Tagged(k));
  ASSERT_TRUE(history.Undo(out));
  ASSERT_TRUE(history.Undo(out));
  // Two undos moved the index from 3 to 1, so this push lands at index 2 and discards tags 2 and
  // 3.
  history.Push(Tagged(9));
  EXPECT_EQ(history.CurrentIndex(), 2);
  EXPECT_EQ(history.Count(), 3);
  EXPECT_FALSE(history.Redo(out));
  ASSERT_TRUE(history.Undo(out));
  EXPECT_EQ(out.widthText, "1");
}

TEST(QuadrangleHistory, FullHistoryDropsTheOldest) {
  QuadrangleHistory history;
  // The <= pushes one state more than there are slots, tags 0 to 1024, which forces exactly one
  // drop.
  for (int k = 0; k <= QuadrangleHistory::kSlots; ++k) history.Push(Tagged(k));
  EXPECT_EQ(history.CurrentIndex(), 1023);
  EXPECT_EQ(history.Count(), 1024);
  Quadrangle out;
  // Undo fails at index 0 without writing out, so out still holds the oldest state when the loop
  // ends.
  int steps = 0;
  while (history.Undo(out)) ++steps;
  EXPECT_EQ(steps, 1023);
  EXPECT_EQ(out.widthText, "1");  // state 0 is gone
  ASSERT_TRUE(history.Redo(out));
  EXPECT_EQ(out.widthText, "2");
}

TEST(QuadrangleHistory, StepBackLetsThePushReplaceTheCurrentState) {
  QuadrangleHistory history;
  history.StepBack();
  EXPECT_EQ(history.CurrentIndex(), -1);
  history.Push(Tagged(0));
  history.StepBack();  // index 0 stays
  EXPECT_EQ(history.CurrentIndex(), 0);
  // The index could not go below 0, so tag 1 is added after tag 0. The next StepBack moves from 1
  // to 0, and tag 2 then takes the place of tag 1.
  history.Push(Tagged(1));
  history.StepBack();
  history.Push(Tagged(2));
  EXPECT_EQ(history.Count(), 2);
  Quadrangle out;
  ASSERT_TRUE(history.Undo(out));
  EXPECT_EQ(out.widthText, "0");
  ASSERT_TRUE(history.Redo(out));
  EXPECT_EQ(out.widthText, "2");
}

}  // namespace
