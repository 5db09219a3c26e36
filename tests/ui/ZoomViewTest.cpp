// The views' mapping, zoom layout, scroll steps, panning and loupe, without a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ui/Loupe.h"
#include "ui/ZoomView.h"

namespace {

constexpr int kBar = 17;

ZoomView Laid(int w, int h, double zoom, int clientW, int clientH) {
  ZoomView view;
  view.SetImageSize(w, h);
  view.SetZoom(zoom, clientW, clientH, kBar);
  return view;
}

// The client area a widget has once it shows the bars the layout asked for.
void SettleClient(ZoomView& view, int fullW, int fullH) {
  view.Relayout(fullW - (view.VerticalBar().shown ? kBar : 0),
                fullH - (view.HorizontalBar().shown ? kBar : 0), kBar);
}

struct LayoutCase {
  const char* name;
  int imageW, imageH;
  double zoom;
  int clientW, clientH;
  bool hBar, vBar;
  int offsetX, offsetY;
  Rect viewport;
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, BarsOffsetsAndViewport) {
  const LayoutCase& c = GetParam();
  ZoomView view = Laid(c.imageW, c.imageH, c.zoom, c.clientW, c.clientH);
  EXPECT_EQ(view.HorizontalBar().shown, c.hBar);
  EXPECT_EQ(view.VerticalBar().shown, c.vBar);
  EXPECT_EQ(view.OffsetX(), c.offsetX);
  EXPECT_EQ(view.OffsetY(), c.offsetY);
  EXPECT_EQ(view.Viewport(), c.viewport);
  EXPECT_EQ(view.FitsHorizontally(), !c.hBar);
  EXPECT_EQ(view.FitsVertically(), !c.vBar);
}

INSTANTIATE_TEST_SUITE_P(
    ZoomView, Layout,
    ::testing::Values(
        LayoutCase{"SmallPictureCentred", 100, 80, 1.0, 300, 200, false, false, 100, 60,
                   {0, 0, 300, 200}},
        LayoutCase{"ExactFit", 300, 200, 1.0, 300, 200, false, false, 0, 0, {0, 0, 300, 200}},
        LayoutCase{"TooWideOnly", 400, 100, 1.0, 300, 200, true, false, 0, 41,
                   {0, 0, 300, 183}},
        LayoutCase{"TooHighOnly", 100, 400, 1.0, 300, 200, false, true, 91, 0,
                   {0, 0, 283, 200}},
        // The vertical bar narrows the viewport below the picture's width.
        LayoutCase{"VerticalBarPushesWidthOut", 290, 400, 1.0, 300, 200, true, true, 0, 0,
                   {0, 0, 283, 183}},
        // The horizontal bar lowers the viewport below the picture's height.
        LayoutCase{"HorizontalBarPushesHeightOut", 400, 190, 1.0, 300, 200, true, true, 0, 0,
                   {0, 0, 283, 183}},
        LayoutCase{"HalfZoom", 500, 300, 0.5, 300, 200, false, false, 25, 25,
                   {0, 0, 300, 200}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZoomView, MappingAtZoomTwoWithScroll) {
  ZoomView view = Laid(1000, 1000, 2.0, 300, 200);
  SettleClient(view, 300, 200);
  ASSERT_TRUE(view.Scroll(ScrollAxis::Horizontal, ScrollAction::Thumb, 100));
  ASSERT_TRUE(view.Scroll(ScrollAxis::Vertical, ScrollAction::Thumb, 40));
  EXPECT_EQ(view.ScreenToImage({0, 0}), (Point{50, 20}));
  EXPECT_EQ(view.ImageToScreen({50, 20}), (Point{0, 0}));
  EXPECT_EQ(view.ScreenToImage({3, 5}), (Point{51, 22}));
}

TEST(ZoomView, CentredPictureMapsThroughItsMargins) {
  ZoomView view = Laid(100, 80, 1.0, 300, 200);
  EXPECT_FALSE(view.InsideImage({99, 59}));
  EXPECT_TRUE(view.InsideImage({100, 60}));
  EXPECT_EQ(view.ScreenToImage({100, 60}), (Point{0, 0}));
  EXPECT_EQ(view.ScreenToImage({199, 139}), (Point{99, 79}));
  EXPECT_FALSE(view.InsideImage({200, 60}));
  EXPECT_EQ(view.ImageToScreen({0, 0}), (Point{100, 60}));
}

// Zooming in from a fitting zoom shows the middle; zooming further keeps the viewport's
// centre on the same image point, within the picture.
TEST(ZoomView, ZoomInCentresThenKeepsTheCentre) {
  ZoomView view = Laid(400, 300, 0.5, 300, 200);
  ASSERT_FALSE(view.HorizontalBar().shown);
  view.SetZoom(1.0, 300, 200, kBar);
  EXPECT_EQ(view.ScrollX(), (400 - 283) / 2);
  EXPECT_EQ(view.ScrollY(), (300 - 183) / 2);
  SettleClient(view, 300, 200);
  const Point centre = view.ScreenToImage({283 / 2, 183 / 2});
  view.SetZoom(2.0, 283, 183, kBar);
  EXPECT_EQ(view.ScreenToImage({283 / 2, 183 / 2}), centre);
  // Far in at the picture's corner, the limit holds.
  view.Scroll(ScrollAxis::Horizontal, ScrollAction::Thumb, 0);
  view.Scroll(ScrollAxis::Vertical, ScrollAction::Thumb, 0);
  view.SetZoom(8.0, 283, 183, kBar);
  EXPECT_GE(view.ScrollX(), 0);
  view.Scroll(ScrollAxis::Horizontal, ScrollAction::Thumb, 1 << 30);
  EXPECT_EQ(view.ScrollX(), view.ZoomedWidth() - 283);
  const Point right = view.ScreenToImage({283 / 2, 183 / 2});
  view.SetZoom(16.0, 283, 183, kBar);
  EXPECT_EQ(view.ScreenToImage({283 / 2, 183 / 2}).x, right.x);
  view.SetZoom(1.0, 283, 183, kBar);
  EXPECT_EQ(view.ScrollX(), 400 - 283);  // back out: limited to the picture
}

// The wheel zooms about the pointer: the photograph point under it stays under it, for
// steps in and out and pointers anywhere in a scrolled view.
TEST(ZoomView, ZoomAboutKeepsThePointUnderThePointer) {
  const struct {
    double from, to;
    Point pointer;
  } cases[] = {
      {1.0, 1.5, {20, 30}},  {1.0, 2.0, {250, 170}}, {2.0, 3.0, {141, 91}},
      {3.0, 2.0, {5, 180}},  {8.0, 12.0, {282, 0}},  {12.0, 8.0, {100, 100}},
      {32.0, 24.0, {7, 9}},  {0.66, 1.0, {200, 60}}, {24.0, 32.0, {270, 170}},
  };
  for (const auto& c : cases) {
    ZoomView view = Laid(2000, 1500, c.from, 300, 200);
    SettleClient(view, 300, 200);
    view.Scroll(ScrollAxis::Horizontal, ScrollAction::Thumb, view.ZoomedWidth() / 3);
    view.Scroll(ScrollAxis::Vertical, ScrollAction::Thumb, view.ZoomedHeight() / 3);
    const Point before = view.ScreenToImage(c.pointer);
    view.SetZoomAbout(c.to, c.pointer, 283, 183, kBar);
    // The pointer stays on that photograph pixel, to within one screen pixel of its edge.
    const Point at = view.ImageToScreen(before);
    const int extent = std::max(1, static_cast<int>(std::ceil(c.to)));
    EXPECT_GE(c.pointer.x, at.x - 1) << c.from << " to " << c.to;
    EXPECT_LE(c.pointer.x, at.x + extent) << c.from << " to " << c.to;
    EXPECT_GE(c.pointer.y, at.y - 1) << c.from << " to " << c.to;
    EXPECT_LE(c.pointer.y, at.y + extent) << c.from << " to " << c.to;
  }
  // At the picture's edge the limit wins over the pointer.
  ZoomView view = Laid(2000, 1500, 1.0, 300, 200);
  SettleClient(view, 300, 200);
  view.Scroll(ScrollAxis::Horizontal, ScrollAction::Thumb, 0);
  view.Scroll(ScrollAxis::Vertical, ScrollAction::Thumb, 0);
  view.SetZoomAbout(0.5, {282, 182}, 283, 183, kBar);
  EXPECT_EQ(view.ScrollX(), 0);
  EXPECT_EQ(view.ScrollY(), 0);
  EXPECT_EQ(view.HorizontalBar().position, 0);
}

TEST(ZoomView, NewImageStartsAtTheOrigin) {
  ZoomView view = Laid(1000, 1000, 1.0, 300, 200);
  SettleClient(view, 300, 200);
  view.Scroll(ScrollAxis::Horizontal, ScrollAction::Thumb, 300);
  view.SetImageSize(1000, 1000);
  view.SetZoom(1.0, 283, 183, kBar);
  // A picture that did not fit before is not re-centred: it starts at the origin.
  EXPECT_EQ(view.ScrollX(), 0);
  EXPECT_EQ(view.ScrollY(), 0);
}

struct ScrollCase {
  const char* name;
  ScrollAction action;
  int thumb;
  int start;
  int expected;
};

class Scrolling : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(Scrolling, StepsAndLimits) {
  const ScrollCase& c = GetParam();
  ZoomView view = Laid(1000, 100, 1.0, 300, 200);
  SettleClient(view, 300, 200);
  ASSERT_TRUE(view.Scroll(ScrollAxis::Horizontal, ScrollAction::Thumb, c.start));
  ASSERT_TRUE(view.Scroll(ScrollAxis::Horizontal, c.action, c.thumb));
  EXPECT_EQ(view.ScrollX(), c.expected);
  EXPECT_EQ(view.HorizontalBar().position, c.expected);
  EXPECT_EQ(view.HorizontalBar().maximum, 999);
  EXPECT_EQ(view.HorizontalBar().page, 300);
}

INSTANTIATE_TEST_SUITE_P(
    ZoomView, Scrolling,
    ::testing::Values(ScrollCase{"LineRight", ScrollAction::LineForward, 0, 10, 11},
                      ScrollCase{"LineLeft", ScrollAction::LineBack, 0, 10, 9},
                      ScrollCase{"RightEndIsALine", ScrollAction::ToEnd, 0, 10, 11},
                      ScrollCase{"LeftEndIsALine", ScrollAction::ToStart, 0, 10, 9},
                      ScrollCase{"PageRight", ScrollAction::PageForward, 0, 10, 30},
                      ScrollCase{"PageLeftStopsAtZero", ScrollAction::PageBack, 0, 10, 0},
                      ScrollCase{"Thumb", ScrollAction::Thumb, 456, 10, 456},
                      ScrollCase{"ThumbLimited", ScrollAction::Thumb, 5000, 10, 700},
                      ScrollCase{"PageRightStopsAtTheEnd", ScrollAction::PageForward, 0, 690,
                                 700}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZoomView, AFittingDirectionNeitherScrollsNorPans) {
  ZoomView view = Laid(1000, 100, 1.0, 300, 200);
  SettleClient(view, 300, 200);
  EXPECT_EQ(view.ScrollX(), (1000 - 300) / 2);  // it fitted before: it starts centred
  EXPECT_FALSE(view.Scroll(ScrollAxis::Vertical, ScrollAction::PageForward, 0));
  view.Scroll(ScrollAxis::Horizontal, ScrollAction::Thumb, 0);
  ASSERT_TRUE(view.StartPan({100, 100}));
  EXPECT_TRUE(view.PanTo({60, 10}));
  EXPECT_EQ(view.ScrollX(), 40);
  EXPECT_EQ(view.ScrollY(), 0);
  EXPECT_TRUE(view.PanTo({500, 10}));
  EXPECT_EQ(view.ScrollX(), 0);

  ZoomView small = Laid(100, 80, 1.0, 300, 200);
  EXPECT_FALSE(small.StartPan({10, 10}));
  EXPECT_FALSE(small.Panning());
}

TEST(ZoomView, PlanDrawsTheVisiblePixelsWhereTheMappingPutsThem) {
  ZoomView centred = Laid(100, 80, 1.0, 300, 200);
  EXPECT_EQ(centred.Plan(), (PaintPlan{{100, 60, 200, 140}, 0, 0, 99, 79}));

  ZoomView view = Laid(1000, 1000, 3.0, 300, 200);
  SettleClient(view, 300, 200);
  view.Scroll(ScrollAxis::Horizontal, ScrollAction::Thumb, 100);
  view.Scroll(ScrollAxis::Vertical, ScrollAction::Thumb, 31);
  const PaintPlan plan = view.Plan();
  EXPECT_EQ(plan.x0, 33);  // 100 / 3
  EXPECT_EQ(plan.y0, 10);
  EXPECT_EQ(plan.x1, (100 + 283 - 1) / 3);
  EXPECT_EQ(plan.destination.left, view.ImageToScreen({33, 10}).x);
  EXPECT_EQ(plan.destination.top, view.ImageToScreen({33, 10}).y);
  EXPECT_GE(plan.destination.right, 283);
  // Only the visible part: about a third of a hundredth of the picture.
  EXPECT_LT((plan.x1 - plan.x0 + 1) * (plan.y1 - plan.y0 + 1), 100 * 70);
}

TEST(Loupe, SitsInTheCornerFarthestFromThePointer) {
  ZoomView view = Laid(2000, 1500, 0.25, 600, 400);
  const Point corners[4] = {{100, 100}, {1900, 120}, {1800, 1400}, {150, 1300}};
  struct {
    Point pointer;
    Point insetTopLeft;
  } cases[] = {
      {{10, 10}, {600 - 6 - 128, 400 - 6 - 128}},
      {{590, 10}, {6, 400 - 6 - 128}},
      {{590, 390}, {6, 6}},
      {{10, 390}, {600 - 6 - 128, 6}},
  };
  for (const auto& c : cases) {
    const LoupePlan plan = PlanLoupe(view, c.pointer, corners, 4, 2);
    ASSERT_TRUE(plan.shown);
    EXPECT_EQ((Point{plan.inset.left, plan.inset.top}), c.insetTopLeft);
    EXPECT_EQ(plan.inset.Width(), 128);
  }
}

TEST(Loupe, EnlargesAroundTheCornerAndDrawsItsEdges) {
  ZoomView view = Laid(2000, 1500, 0.25, 600, 400);
  const Point corners[4] = {{100, 100}, {1900, 120}, {1800, 1400}, {150, 1300}};
  const LoupePlan plan = PlanLoupe(view, {10, 10}, corners, 4, 0);
  EXPECT_EQ(plan.factor, 4);
  // The corner's pixel is the cell in the middle of the inset.
  const int cellX = plan.pixels.destination.left + (100 - plan.pixels.x0) * plan.factor;
  EXPECT_EQ(cellX, plan.cell.left);
  EXPECT_EQ(plan.cell.left, plan.inset.left + (128 - 4) / 2);
  EXPECT_TRUE(plan.inset.ContainsInclusive(plan.centre.x, plan.centre.y));
  EXPECT_GE(plan.pixels.destination.left, plan.inset.left);
  EXPECT_LE(plan.pixels.destination.right, plan.inset.right);
  ASSERT_EQ(plan.edges.size(), 4u);  // to corner 3 and to corner 1
  for (const Point& p : plan.edges) EXPECT_TRUE(plan.inset.ContainsInclusive(p.x, p.y));

  // At a high zoom the factor follows it: at least 4 times the view's zoom.
  ZoomView close = Laid(2000, 1500, 3.0, 600, 400);
  EXPECT_EQ(PlanLoupe(close, {10, 10}, corners, 4, 0).factor, 12);
  // A corner at the picture's edge shows no pixels beyond it.
  const Point edge[1] = {{0, 0}};
  const LoupePlan atEdge = PlanLoupe(view, {10, 10}, edge, 1, 0);
  EXPECT_EQ(atEdge.pixels.x0, 0);
  EXPECT_EQ(atEdge.pixels.destination.left, atEdge.cell.left);
  EXPECT_TRUE(atEdge.edges.empty());
  // A view too small for it shows none.
  ZoomView tiny = Laid(2000, 1500, 0.01, 40, 30);
  EXPECT_FALSE(PlanLoupe(tiny, {10, 10}, corners, 4, 0).shown);
}

}  // namespace
