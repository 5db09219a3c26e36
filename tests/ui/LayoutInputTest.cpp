// The dialog's layout on resizing, the placement across runs, the key and wheel filter, and
// the rule that nothing the user does reaches a handler while a message is open.
#include "DialogScript.h"
#include "ui/CDialogResizer.h"
#include "ui/DialogLayout.h"

namespace {

// The controls of dialog 3000 the layout reads, in dialog units, mapped at 3/2 across and
// 2 down: a 828 x 660 client area.
struct TemplateControl {
  int id, x, y, cx, cy;
};
constexpr TemplateControl kTemplate[] = {
    {IdOk, 396, 301, 48, 14},          {IdCancel, 448, 301, 48, 14},
    {IdSourceFrame, 4, 86, 270, 186},  {IdPreviewFrame, 278, 86, 270, 186},
    {IdResolutionGroup, 140, 9, 96, 67}, {IdWidth, 176, 24, 21, 14},
    {IdOpen, 4, 275, 19, 18},          {IdPrevious, 24, 275, 19, 18},
    {IdNext, 44, 275, 19, 18},         {IdSourceZoomOut, 95, 275, 19, 18},
    {IdSourceZoomIn, 115, 275, 19, 18}, {IdSourceFit, 163, 275, 19, 18},
    {IdSourceZoomLabel, 133, 275, 29, 18}, {IdPreviewZoomOut, 369, 275, 19, 18},
    {IdPreviewZoomLabel, 409, 275, 29, 18}, {IdLowResolution, 463, 275, 87, 18},
    {IdTopFrame, 4, 0, 544, 81},       {IdLogo, 19, 10, 68, 40},
    {IdMakerName, 10, 56, 88, 8},      {IdHyperlink, 13, 68, 82, 8},
    {IdHelp, 500, 301, 48, 14},        {IdModelGroup, 416, 9, 125, 67},
};

Rect Pixels(const TemplateControl& c) { return RectAt(c.x * 3 / 2, c.y * 2, c.cx * 3 / 2, c.cy * 2); }

class LayoutTest : public PhotoDialogTest {
 protected:
  void SetUp() override {
    PhotoDialogTest::SetUp();
    MakeTemplate(layoutWindow);
    dlg.AttachWindow(&layoutWindow);
    dlg.StartRun();
  }
  void TearDown() override { dlg.AttachWindow(nullptr); }
  static void MakeTemplate(ScriptedWindow& w) {
    w.windowRect = RectAt(100, 50, 828, 660);
    for (const TemplateControl& c : kTemplate) w.controlRects[c.id] = Pixels(c);
  }
  // The window's right and bottom edges move by (dx, dy), as dragging its corner does.
  void Resize(int dx, int dy) {
    layoutWindow.windowRect.right += dx;
    layoutWindow.windowRect.bottom += dy;
    Rect client = layoutWindow.ClientRect();
    dlg.OnSize(client.Width(), client.Height());
  }
  int Left(int id) { return layoutWindow.controlRects[id].left; }
  int Top(int id) { return layoutWindow.controlRects[id].top; }

  ScriptedWindow layoutWindow;
};

TEST_F(LayoutTest, FortyTwoControlsAreRegisteredAndTheTableHoldsAt256) {
  EXPECT_EQ(dlg.Resizer().EntryCount(), 42);  // Undo and Redo among them
  EXPECT_FALSE(dlg.Resizer().IsRegistered(IdLogo));
  EXPECT_FALSE(dlg.Resizer().IsRegistered(IdMakerName));
  EXPECT_TRUE(dlg.Resizer().ErasesBehind(IdTopFrame));
  EXPECT_FALSE(dlg.Resizer().ErasesBehind(IdOk));

  CDialogResizer resizer;
  for (int i = 0; i < 256; ++i) ASSERT_TRUE(resizer.RegisterControl(i, 0));
  EXPECT_FALSE(resizer.RegisterControl(999, 0));
  EXPECT_EQ(resizer.EntryCount(), 256);
}

TEST_F(LayoutTest, WideningBy100MovesEachGroupByItsAnchors) {
  std::map<int, Rect> before = layoutWindow.controlRects;
  Resize(100, 0);
  auto moved = [&](int id) { return Left(id) - before[id].left; };
  for (int id : {IdOpen, IdPrevious, IdNext, IdLogo, IdMakerName, IdHyperlink})
    EXPECT_EQ(moved(id), 0) << id;
  for (int id : {IdSourceZoomOut, IdSourceZoomIn, IdSourceFit, IdSourceZoomLabel})
    EXPECT_EQ(moved(id), 50) << id;
  for (int id : {IdPreviewZoomOut, IdPreviewZoomLabel, IdLowResolution, IdOk, IdCancel, IdHelp,
                 IdPreviewFrame, IdResolutionGroup, IdWidth, IdModelGroup})
    EXPECT_EQ(moved(id), 100) << id;
  EXPECT_EQ(layoutWindow.controlRects[IdSourceFrame].Width(), before[IdSourceFrame].Width() + 100);
  EXPECT_EQ(layoutWindow.controlRects[IdTopFrame].Width(), before[IdTopFrame].Width() + 100);
  EXPECT_EQ(Top(IdOk), before[IdOk].top);
  EXPECT_EQ(layoutWindow.moveBatches, 1);

  // The two views share the width in proportion to their first widths (here equal); the
  // status bar spans the bottom.
  const Rect& source = layoutWindow.Source().rect;
  EXPECT_EQ(source, RectAt(6, 172, 405 + 50, 372));
  EXPECT_EQ(layoutWindow.Preview().rect, RectAt(417 + 50, 172, 405 + 50, 372));
  EXPECT_EQ(layoutWindow.statusBar, RectAt(6, 660 - 20, 928 - 12, 20));

  Resize(0, 40);  // lower: the frames stretch, the bottom rows move down
  EXPECT_EQ(Top(IdOk), before[IdOk].top + 40);
  EXPECT_EQ(Top(IdWidth), before[IdWidth].top);
  EXPECT_EQ(layoutWindow.Preview().rect.Height(), 372 + 40);
}

TEST_F(LayoutTest, HalfMovesAddUpBeforeTheyAreTruncated) {
  const int start = Left(IdSourceZoomOut);
  int moves[3];
  for (int& m : moves) {
    Resize(1, 0);
    m = Left(IdSourceZoomOut) - start;
  }
  EXPECT_EQ(moves[0], 0);
  EXPECT_EQ(moves[1], 1);
  EXPECT_EQ(moves[2], 1);
}

TEST_F(LayoutTest, MovingTheWindowMovesNoControl) {
  layoutWindow.windowRect = RectAt(300, 200, 828, 660);
  dlg.OnSize(828, 660);
  EXPECT_EQ(layoutWindow.moveBatches, 0);
}

TEST_F(LayoutTest, MinimumSizeClosesTheLargerGapAndKeeps192PixelsOfSourceView) {
  // Top gap: 3022 at 210, 3061 ends at 147: 55. Bottom gap: 142 - 94 - 8 = 40.
  EXPECT_EQ(dlg.MinimumWidth(), 828 - 55);
  EXPECT_EQ(dlg.MinimumHeight(), 660 - (372 - 192));
  EXPECT_EQ(layoutWindow.minimumWidth, dlg.MinimumWidth());
  EXPECT_EQ(layoutWindow.minimumHeight, dlg.MinimumHeight());
  Resize(dlg.MinimumWidth() - 828, 0);
  EXPECT_EQ(Left(IdResolutionGroup) - layoutWindow.controlRects[IdMakerName].right, 8);
}

TEST_F(LayoutTest, TheNextRunComesBackInThePlacementTheLastOneEndedWith) {
  dlg.OpenImage(photoPath);
  Resize(200, 100);
  layoutWindow.maximised = true;
  dlg.OnCancel();
  EXPECT_EQ(dlg.RestoreFlag(), 1);
  const WindowPlacement saved = dlg.SavedPlacement();
  EXPECT_TRUE(saved.maximised);
  dlg.AttachWindow(nullptr);

  ScriptedWindow next;
  MakeTemplate(next);
  dlg.AttachWindow(&next);
  // A size change while the new window is made from the template moves nothing.
  dlg.OnSize(900, 700);
  EXPECT_EQ(next.moveBatches, 0);
  dlg.StartRun();
  EXPECT_EQ(dlg.RestoreFlag(), 0);
  EXPECT_EQ(next.restoreCount, 1);
  EXPECT_EQ(next.restored, saved);
  EXPECT_EQ(next.minimumWidth, dlg.MinimumWidth());
  EXPECT_EQ(dlg.Layout().source, Pixels(kTemplate[2]));  // the first run's rectangles stay
  EXPECT_TRUE(next.Source().hasImage);

  // The restored size reaches the controls from the template's positions.
  next.windowRect.right += 200;
  dlg.OnSize(1028, 660);
  EXPECT_EQ(next.controlRects[IdOk].left, Pixels(kTemplate[0]).left + 200);
  EXPECT_EQ(next.Source().rect.Width(), 405 + 100);
  EXPECT_EQ(next.Preview().rect.Width(), 405 + 100);
  dlg.AttachWindow(nullptr);
}

TEST(FirstRunWindow, ThreeQuartersOfTheScreenCentredAndNoSmallerThanTheMinimum) {
  EXPECT_EQ(FirstRunWindowRect(RectAt(0, 0, 1600, 1000), 700, 500), RectAt(200, 125, 1200, 750));
  EXPECT_EQ(FirstRunWindowRect(RectAt(1600, 24, 1280, 1000), 700, 500),
            RectAt(1600 + 160, 24 + 125, 960, 750));
  EXPECT_EQ(FirstRunWindowRect(RectAt(0, 0, 800, 600), 700, 500), RectAt(50, 50, 700, 500));
  EXPECT_EQ(FirstRunWindowRect(RectAt(0, 0, 640, 480), 700, 500), RectAt(0, 0, 700, 500));
}

TEST(PlaceOnScreens, AWindowLeftOnAScreenStaysAndOneOffAllScreensComesOntoTheNearest) {
  const Rect left = RectAt(0, 0, 1600, 1000);
  const Rect right = RectAt(1600, 0, 1280, 1024);
  struct Case {
    Rect window;
    std::vector<Rect> screens;
    Rect placed;
  } cases[] = {
      {RectAt(100, 50, 900, 600), {left}, RectAt(100, 50, 900, 600)},
      // Partly off, its top edge still reachable: left alone.
      {RectAt(1000, 900, 900, 600), {left}, RectAt(1000, 900, 900, 600)},
      {RectAt(-836, 10, 900, 600), {left}, RectAt(-836, 10, 900, 600)},
      // Only 63 pixels of the top edge on the screen, or only the bottom: moved in.
      {RectAt(-837, 10, 900, 600), {left}, RectAt(0, 10, 900, 600)},
      {RectAt(200, -590, 900, 600), {left}, RectAt(200, 0, 900, 600)},
      // The second screen was unplugged: onto the first, whole.
      {RectAt(2000, 300, 900, 600), {left}, RectAt(700, 300, 900, 600)},
      // Still there: where it was.
      {RectAt(2000, 300, 900, 600), {left, right}, RectAt(2000, 300, 900, 600)},
      // Larger than the screen it comes back to: no larger than that screen.
      {RectAt(4000, 2000, 2000, 1200), {left}, RectAt(0, 0, 1600, 1000)},
      {RectAt(4000, 300, 900, 600), {left, right}, RectAt(1980, 300, 900, 600)},
      {RectAt(4000, 300, 900, 600), {}, RectAt(4000, 300, 900, 600)},
  };
  for (const Case& c : cases) {
    const Rect placed = PlaceOnScreens(c.window, c.screens);
    EXPECT_EQ(placed, c.placed) << c.window.left << "," << c.window.top;
  }
}

// One rule for both views: a fitted view (a new photograph, the run start, the Fit button)
// stays fitted as the window changes; a view zoomed by a step keeps its zoom.
TEST_F(LayoutTest, AFittedViewStaysFittedAndAZoomedOneKeepsItsZoom) {
  dlg.OpenImage(photoPath);
  const double zoom = dlg.SourceZoom().factor;
  EXPECT_FALSE(layoutWindow.IsEnabled(IdSourceFit));
  Resize(300, 0);
  EXPECT_GT(dlg.SourceZoom().factor, zoom);
  EXPECT_DOUBLE_EQ(layoutWindow.Source().zoom, dlg.SourceZoom().factor);
  EXPECT_FALSE(layoutWindow.IsEnabled(IdSourceFit));
  EXPECT_FALSE(layoutWindow.IsEnabled(IdPreviewFit));  // no texture

  dlg.ZoomSourceOut();
  const double stepped = dlg.SourceZoom().factor;
  Resize(-200, 0);
  EXPECT_EQ(dlg.SourceZoom().factor, stepped);
  EXPECT_TRUE(layoutWindow.IsEnabled(IdSourceFit));
  dlg.FitSource();
  Resize(100, 0);
  EXPECT_FALSE(layoutWindow.IsEnabled(IdSourceFit));
}

// The key and wheel filter, with a texture shown.
class FilterTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    window.controlRects[IdSourceFrame] = RectAt(6, 172, 405, 372);
    window.controlRects[IdPreviewFrame] = RectAt(417, 172, 405, 372);
  }
  bool Key(int vk, bool control = false) { return dlg.FilterKey(vk, true, control); }
};

TEST_F(FilterTest, EnterNeverClosesAndAppliesTheFieldByTakingItsFocus) {
  EXPECT_TRUE(dlg.FilterKey(13, true, false));
  EXPECT_TRUE(dlg.FilterKey(13, false, false));
  EXPECT_EQ(window.focusCount, 2);
  EXPECT_EQ(window.EndCode(), 0);
}

TEST_F(FilterTest, KeysStepTheSizeOnlyWhileATextureExists) {
  for (int vk : {33, 34, 37, 38, 39, 40}) EXPECT_FALSE(Key(vk)) << vk;
  OpenAndOutline();
  ASSERT_EQ(ShownSize(), "300x225");
  window.Controls().constrainRatio = 0;  // pulled first: the steps see it
  struct Step {
    int vk;
    const char* size;
  };
  for (Step s : {Step{38, "301x225"}, Step{40, "300x225"}, Step{33, "300x226"},
                 Step{34, "300x225"}, Step{39, "300x224"}, Step{37, "300x225"}}) {
    const int focus = window.focusCount;
    EXPECT_TRUE(Key(s.vk)) << s.vk;
    EXPECT_EQ(ShownSize(), s.size) << s.vk;
    EXPECT_GT(window.focusCount, focus);
  }
  EXPECT_FALSE(Key(36));  // Home goes on to the control
}

TEST_F(FilterTest, RatioStepsChangeTheRatioEvenWhenItIsConstrained) {
  OpenAndOutline();
  ASSERT_EQ(Shown().constrainRatio, 1);
  Key(39);  // Fix width: Right lowers the height
  EXPECT_EQ(ShownSize(), "300x224");
  EXPECT_EQ(Shown().ratioText, "1.3393");
  EXPECT_EQ(dlg.HonourConstrain(), 1);
  window.Controls().fixedSide = 1;  // Fix height: Left narrows
  Key(37);
  EXPECT_EQ(ShownSize(), "299x224");
}

TEST_F(FilterTest, AcceleratorsOpenUndoAndRedo) {
  OpenAndOutline();
  dlg.OnClear();
  ASSERT_EQ(dlg.Outline().cornerCount, 0);
  EXPECT_TRUE(Key('Z', true));
  EXPECT_EQ(dlg.Outline().cornerCount, 4);
  // With a texture shown the fields are pulled before the undo runs.
  window.Controls().lowResolutionPreview = 0;
  EXPECT_TRUE(Key('Z', true));
  EXPECT_EQ(dlg.Fields().lowResolutionPreview, 0);
  EXPECT_TRUE(Key('Y', true));
  EXPECT_EQ(dlg.Outline().cornerCount, 4);
  EXPECT_FALSE(Key('Z'));  // without Ctrl it is a plain key
  prompts.fileToOpen = photoPath;
  EXPECT_TRUE(Key('O', true));
  EXPECT_EQ(dlg.Outline().cornerCount, 0);
}

TEST_F(FilterTest, TheWheelZoomsTheViewUnderThePointerOneStepPerTurn) {
  OpenAndOutline();
  const int sourceStep = dlg.SourceZoom().step;
  const int previewStep = dlg.PreviewZoom().step;
  dlg.FilterWheel(6, 172, 120);  // the frame's corner counts
  EXPECT_EQ(dlg.SourceZoom().step, sourceStep + 1);
  EXPECT_EQ(dlg.PreviewZoom().step, previewStep);
  dlg.FilterWheel(417 + 405, 172 + 372, -120);
  EXPECT_EQ(dlg.PreviewZoom().step, previewStep - 1);
  dlg.FilterWheel(3, 100, 120);  // over neither
  EXPECT_EQ(dlg.SourceZoom().step, sourceStep + 1);
  EXPECT_EQ(dlg.PreviewZoom().step, previewStep - 1);

  while (dlg.SourceZoom().step < 26) dlg.ZoomSourceIn();
  const double zoom = window.Source().zoom;
  dlg.FilterWheel(100, 200, 120);
  EXPECT_EQ(dlg.SourceZoom().step, 26);
  EXPECT_EQ(window.Source().zoom, zoom);
}

// Alt+arrow moves the last-touched corner by a photograph pixel, Alt+Shift+arrow by ten;
// the texture follows, each nudge is one history step and a held key's repeats merge into
// it. The photograph's edge stops a corner.
TEST_F(FilterTest, AltArrowsNudgeTheLastTouchedCorner) {
  OpenAndOutline();  // kRectangle; the last corner placed is the bottom-left one
  const Quadrangle placed = dlg.Outline();
  ASSERT_EQ(placed.corners[placed.activeCorner], (Point{50, 265}));
  const int entry = dlg.History().CurrentIndex();
  auto nudge = [&](int vk, bool shift, bool repeat) {
    return dlg.FilterKey(vk, true, false, true, shift, repeat);
  };
  EXPECT_TRUE(nudge(37, false, false));  // Alt+Left
  EXPECT_EQ(dlg.Outline().corners[placed.activeCorner], (Point{49, 265}));
  EXPECT_EQ(dlg.History().CurrentIndex(), entry + 1);
  EXPECT_EQ(dlg.TextureState(), CTextureDlg::kPresent);
  EXPECT_EQ(dlg.Outline().orderedCorners[3], (Point{49, 265}));
  EXPECT_EQ(dlg.Fields().widthText, placed.widthText);  // the size stays, as after a drag

  EXPECT_TRUE(nudge(38, true, false));  // Alt+Shift+Up: a new step
  EXPECT_TRUE(nudge(38, true, true));   // its repeats: the same step
  EXPECT_TRUE(nudge(38, true, true));
  EXPECT_EQ(dlg.Outline().corners[placed.activeCorner], (Point{49, 235}));
  EXPECT_EQ(dlg.History().CurrentIndex(), entry + 2);
  dlg.OnUndo();
  EXPECT_EQ(dlg.Outline().corners[placed.activeCorner], (Point{49, 265}));
  dlg.OnUndo();
  EXPECT_EQ(dlg.Outline().corners[placed.activeCorner], (Point{50, 265}));
  dlg.OnRedo();

  for (int i = 0; i < 10; ++i) nudge(40, true, i > 0);  // Alt+Shift+Down to the bottom edge
  EXPECT_EQ(dlg.Outline().corners[placed.activeCorner], (Point{49, 299}));
  dlg.FilterKey(37, true, false);  // without Alt the arrow is the ratio step's
  EXPECT_EQ(dlg.Outline().corners[placed.activeCorner], (Point{49, 299}));
}

TEST_F(FilterTest, AltArrowsWithoutACornerDoNothing) {
  dlg.OpenImage(photoPath);
  EXPECT_FALSE(dlg.FilterKey(37, true, false, true, false, false));
  EXPECT_EQ(dlg.Outline().cornerCount, 0);
}

// High-resolution wheels and touchpads send parts of a notch: each 120 summed is one step,
// a turn the other way starts a new sum, and a fast turn of several notches steps as many.
TEST_F(FilterTest, WheelStepsOncePerNotchSummed) {
  OpenAndOutline();
  const int start = dlg.SourceZoom().step;
  for (int i = 0; i < 7; ++i) dlg.FilterWheel(100, 200, 15);
  EXPECT_EQ(dlg.SourceZoom().step, start);
  dlg.FilterWheel(100, 200, 15);
  EXPECT_EQ(dlg.SourceZoom().step, start + 1);
  dlg.FilterWheel(100, 200, 100);
  dlg.FilterWheel(100, 200, -30);  // the 100 is dropped
  dlg.FilterWheel(100, 200, -90);
  EXPECT_EQ(dlg.SourceZoom().step, start);
  dlg.FilterWheel(100, 200, -240);
  EXPECT_EQ(dlg.SourceZoom().step, start - 2);
  dlg.FilterWheel(100, 200, 120 * 40);  // as far as the last step, never beyond
  EXPECT_EQ(dlg.SourceZoom().step, kLastZoomStep);
  EXPECT_EQ(Shown().sourceZoomLabel, "3200 %");
}

// A message box runs a nested loop: what the user does meanwhile must not run a handler
// inside the one whose question is open.
TEST_F(FilterTest, NothingReachesAHandlerWhileAMessageIsOpen) {
  OpenAndOutline();
  const DialogFields before = dlg.Fields();
  int reached = 0;
  prompts.whileShown = [&] {
    ++reached;
    EXPECT_TRUE(dlg.ModalOpen());
    window.Controls().widthText = "5000";
    dlg.OnEditFocusLost(IdWidth);   // would show its own message
    window.Controls().sliderPosition = 2000;
    EXPECT_FALSE(dlg.OnSliderScrolled());
    dlg.OnCommand(IdGuess);
    dlg.OnSpin(IdHeightSpin, -1);
    EXPECT_FALSE(Key(38));
    dlg.FilterWheel(100, 200, 120);
    dlg.OnCommand(IdCancel);
  };
  window.Controls().widthText = "9999";
  dlg.OnEditFocusLost(IdWidth);
  prompts.whileShown = nullptr;

  EXPECT_EQ(reached, 1);
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, "Please enter number from 2 to 2048.");
  EXPECT_FALSE(dlg.ModalOpen());
  EXPECT_EQ(window.EndCode(), 0);
  EXPECT_EQ(dlg.Fields().widthText, before.widthText);
  EXPECT_EQ(dlg.Fields().heightText, before.heightText);
  // Once the message is closed, the user's actions count again.
  EXPECT_TRUE(Key(38));
  EXPECT_EQ(ShownSize(), "301x226");
}

TEST_F(FilterTest, HelpGoesToTheHelpHookAndAboutToTheAboutBox) {
  unsigned helped = 0;
  dlg.SetHelpHook([&](unsigned command) { helped = command; });
  dlg.OnCommand(IdHelp);
  EXPECT_EQ(helped, 57670u);
  dlg.OnCommand(CmdAbout);
  EXPECT_EQ(window.aboutCount, 1);
}

}  // namespace
