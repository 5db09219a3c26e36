// The dialog-template machinery, the about box, the icon button and the hyperlink, driven
// with real mouse events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include "ui/qt/CAboutDlg.h"
#include "ui/qt/CHoverButton.h"
#include "ui/qt/CHyperLink.h"
#include "ui/qt/CTemplateDialog.h"
#include "ui/qt/resources/Artwork.h"
#include "Screenshot.h"

namespace {

// A horizontal unit is a quarter of the average character width and a vertical one an eighth of
// the font height: 50 * 6 / 4 = 75 and 14 * 13 / 8 = 22.75. The average width is a text width
// shared among 52 letters: 312 / 52 = 6, and 338 / 52 = 6.5.
TEST(DialogUnits, ScaleWithTheFont) {
  DialogUnits units{6, 13};
  EXPECT_EQ(units.ToPixelsX(4), 6);
  EXPECT_EQ(units.ToPixelsX(50), 75);
  EXPECT_EQ(units.ToPixelsY(8), 13);
  EXPECT_EQ(units.ToPixelsY(14), 23);  // 22.75 rounds to 23
  EXPECT_EQ(DialogUnits::AverageCharWidth(312), 6);
  EXPECT_EQ(DialogUnits::AverageCharWidth(338), 7);  // 6.5 rounds up
}

// One table, built on first use, serves every SampleDialog. Places and sizes are in dialog units.
// A radio button with kGroup starts a new group and one without it joins the group before, so 10
// and 11 exclude each other while 12 stands apart; moving an entry can therefore change the
// groups.
const DialogTemplate& SampleTemplate() {
  static const DialogTemplate t{
      500,
      "Sample",
      120,
      80,
      0,
      {
          {1, ControlKind::DefaultPushButton, "&OK", 10, 60, 40, 14, kTabStop},
          {2, ControlKind::PushButton, "&Cancel", 60, 60, 40, 14, kTabStop},
          {10, ControlKind::RadioButton, "One", 10, 10, 40, 10, kTabStop | kGroup},
          {11, ControlKind::RadioButton, "Two", 10, 22, 40, 10, 0},
          {12, ControlKind::RadioButton, "Other group", 60, 10, 50, 10, kGroup},
          {13, ControlKind::Edit, "text", 60, 24, 40, 14, kTabStop | kRightAligned},
          {14, ControlKind::Text, "hidden", 10, 40, 40, 8, kHidden | kDisabled},
          {15, ControlKind::CheckBox, "Check", 60, 40, 40, 10, kTabStop},
      }};
  return t;
}

// Keeps the numbers that reach the two hooks in order of arrival, so that a test can check both
// which ones came and that no others did.
class SampleDialog : public CTemplateDialog {
 public:
  SampleDialog() : CTemplateDialog(SampleTemplate()) {}
  std::vector<int> commands;
  std::vector<int> focusLost;

 protected:
  void OnCommand(int id) override {
    commands.push_back(id);
    // The base class still gets the number after it is noted, so its own handling of commands
    // stays part of what is tested.
    CTemplateDialog::OnCommand(id);
  }
  void OnEditFocusLost(int id) override { focusLost.push_back(id); }
};

TEST(TemplateDialog, ControlsArePlacedInDialogUnitsAndReachedByNumber) {
  SampleDialog dialog;
  const DialogUnits& u = dialog.Units();
  EXPECT_EQ(dialog.size(), QSize(u.ToPixelsX(120), u.ToPixelsY(80)));
  // The size is the difference of two converted edges, not the converted size, and the two can
  // differ by a pixel. With a font height of 13, edges 60 and 74 are 97.5 and 120.25; rounded to
  // 98 and 120 they give 22, while 14 units alone give 23.
  EXPECT_EQ(dialog.ControlRect(2),
            QRect(u.ToPixelsX(60), u.ToPixelsY(60), u.ToPixelsX(100) - u.ToPixelsX(60),
                  u.ToPixelsY(74) - u.ToPixelsY(60)));
  EXPECT_EQ(dialog.ControlText(1), "&OK");
  EXPECT_EQ(dialog.ControlText(13), "text");
  dialog.SetControlText(13, "42");
  EXPECT_EQ(dialog.ControlText(13), "42");

  // Hidden and disabled are two separate states, both taken from the template's flags, and each
  // needs its own call to undo it.
  EXPECT_FALSE(dialog.IsControlShown(14));
  EXPECT_FALSE(dialog.IsControlEnabled(14));
  dialog.ShowControl(14, true);
  dialog.EnableControl(14, true);
  EXPECT_TRUE(dialog.IsControlShown(14));
  EXPECT_TRUE(dialog.IsControlEnabled(14));

  // MoveControl takes pixels, unlike the template: the rectangle comes back exactly as given.
  dialog.MoveControl(15, QRect(1, 2, 30, 12));
  EXPECT_EQ(dialog.ControlRect(15), QRect(1, 2, 30, 12));
  // An unknown number gives a null pointer, so callers of Control must know that the number is in
  // the template.
  EXPECT_EQ(dialog.Control(999), nullptr);
  dialog.EnableControl(999, false);  // nothing to do, no harm
}

TEST(TemplateDialog, RadioGroupsAreExclusiveAndClicksAreCommands) {
  SampleDialog dialog;
  dialog.show();
  // Mouse events need a window that is really on the screen, so the clicks wait for it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  // Both can be checked at once because they belong to different groups. The click on 11 must then
  // clear 10 and leave 12.
  dialog.SetCheck(10, 1);
  dialog.SetCheck(12, 1);
  QTest::mouseClick(dialog.ControlAs<QRadioButton>(11), Qt::LeftButton);
  EXPECT_EQ(dialog.Check(10), 0);
  EXPECT_EQ(dialog.Check(11), 1);
  EXPECT_EQ(dialog.Check(12), 1);  // its own group
  QTest::mouseClick(dialog.ControlAs<QWidget>(15), Qt::LeftButton);
  EXPECT_EQ(dialog.Check(15), 1);
  // Only the two clicks are listed. The SetCheck calls above changed the buttons too, but a change
  // made by code is not a command.
  EXPECT_EQ(dialog.commands, (std::vector<int>{11, 15}));

  // The first call puts the focus into the edit and the second takes it away. Only the loss is
  // reported, and only once.
  dialog.Control(13)->setFocus();
  dialog.Control(15)->setFocus();
  EXPECT_EQ(dialog.focusLost, (std::vector<int>{13}));
}

TEST(TemplateDialog, OkEscAndCancelEndTheModalRun) {
  {
    SampleDialog dialog;
    // DoModal does not return until the dialog ends, so the input has to be queued beforehand. A
    // timer of zero fires as soon as the modal event loop runs.
    QTimer::singleShot(0, &dialog, [&] { QTest::mouseClick(dialog.ControlAs<QPushButton>(1), Qt::LeftButton); });
    EXPECT_EQ(dialog.DoModal(), 1);
  }
  {
    SampleDialog dialog;
    // The key goes to the dialog itself. It arrives as command 2, the number of the Cancel button,
    // and so passes through OnCommand as a click would.
    QTimer::singleShot(0, &dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
    EXPECT_EQ(dialog.DoModal(), 2);
    EXPECT_EQ(dialog.commands, (std::vector<int>{2}));
  }
  {
    SampleDialog dialog;
    QTimer::singleShot(0, &dialog, [&] { QTest::keyClick(dialog.Control(13), Qt::Key_Return); });
    EXPECT_EQ(dialog.DoModal(), 1);  // Enter presses the default button
  }
}

TEST(AboutBox, ShowsItsLinesAndTheGuideAddress) {
  CAboutDlg about;
  ASSERT_NE(about.Link(), nullptr);
  EXPECT_EQ(about.windowTitle(), QStringLiteral("About Orv Morvandel"));
  // Searching backwards from position 0 can match only at the very start, which makes this a test
  // for the prefix. The address itself is printed if it fails.
  EXPECT_EQ(about.Link()->Target().rfind("file://", 0), 0u) << about.Link()->Target();
  EXPECT_EQ(about.Link()->Text(), about.Link()->Target());
  about.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
  bool sawVersion = false;
  // All labels are searched, at any depth, so the version may move to another label without
  // breaking the test.
  for (QLabel* label : about.findChildren<QLabel*>()) {
    sawVersion |= label->text().contains(QStringLiteral("1.0"));
  }
  EXPECT_TRUE(sawVersion);
  SaveScreenshot(about, QStringLiteral("about-box"));
  // The box is already showing without a modal run; DoModal must still work on it and give 2 for
  // Esc.
  QTimer::singleShot(0, &about, [&] { QTest::keyClick(&about, Qt::Key_Escape); });
  EXPECT_EQ(about.DoModal(), 2);
}

// A small window that stands in for the dialog: the button or link, and a neighbour to
// move the mouse onto.
struct Host {
  // Must stay the first member: neighbour's initialiser takes its address. As the Qt parent it
  // also deletes neighbour and the widgets that tests create on it with new.
  QWidget window;
  QWidget* neighbour = new QWidget(&window);
  Host() {
    window.resize(200, 80);
    // Covers x from 120 to 199, clear of the buttons and links under test, which end before 120.
    neighbour->setGeometry(120, 0, 80, 80);
  }
  // Separate from the constructor because ASSERT_TRUE returns from the function it is in, which a
  // constructor does not allow.
  void Show() {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
};

// Follows one button through normal, over, pressed, over and normal again, checking at each step
// both the reported state and the colour of the edge pixels.
TEST(HoverButton, ThreeLooks) {
  Host host;
  auto* button = new CHoverButton(&host.window);
  button->setGeometry(10, 10, 30, 30);
  button->SetIcons(artwork::kIconOpen, artwork::kIconOpenDisabled);
  int clicks = 0;
  QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
  host.Show();

  const QRgb face = button->palette().color(QPalette::Button).rgb();
  const QRgb light = button->palette().color(QPalette::Light).rgb();
  const QRgb dark = button->palette().color(QPalette::Dark).rgb();
  // Draws the button afresh on each call, so a colour always belongs to the state at that moment.
  auto look = [&](QPoint p) { return button->grab().toImage().pixelColor(p).rgb(); };

  EXPECT_EQ(look({0, 0}), face);
  QTest::mouseMove(button, QPoint(15, 15));
  EXPECT_EQ(button->State(), CHoverButton::kOver);
  EXPECT_EQ(look({0, 0}), light);
  EXPECT_EQ(look({0, 20}), light);
  EXPECT_EQ(look({29, 29}), face);  // the bottom and right lines fall outside
  SaveScreenshot(*button, QStringLiteral("hover-button-over"));

  QTest::mousePress(button, Qt::LeftButton, {}, QPoint(15, 15));
  EXPECT_EQ(button->State(), CHoverButton::kPressed);
  EXPECT_EQ(look({0, 0}), dark);
  EXPECT_EQ(look({20, 0}), dark);
  SaveScreenshot(*button, QStringLiteral("hover-button-pressed"));
  QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(15, 15));
  // The pointer is still inside after the release, so the button goes back to its over look and
  // not to the normal one.
  EXPECT_EQ(button->State(), CHoverButton::kOver);
  EXPECT_EQ(look({0, 0}), light);
  EXPECT_EQ(clicks, 1);

  // Entering the neighbour is what makes the pointer leave the button.
  QTest::mouseMove(host.neighbour, QPoint(40, 40));
  EXPECT_EQ(button->State(), CHoverButton::kNormal);
  EXPECT_EQ(look({0, 0}), face);
  SaveScreenshot(*button, QStringLiteral("hover-button-normal"));
}

// Tab stops on the icon buttons: the focused one shows a dotted frame inside its edge,
// which goes when the focus moves on.
TEST(HoverButton, FocusShowsAFrame) {
  Host host;
  auto* button = new CHoverButton(&host.window);
  button->setGeometry(10, 10, 30, 30);
  button->SetIcons(artwork::kIconOpen, artwork::kIconOpenDisabled);
  button->setFocusPolicy(Qt::StrongFocus);
  host.neighbour->setFocusPolicy(Qt::StrongFocus);
  host.Show();
  // A widget has the keyboard focus only while its window is the active one, which the hasFocus
  // check below depends on.
  host.window.activateWindow();
  const QRgb ink = button->palette().color(QPalette::WindowText).rgb();
  // Counts the text-coloured pixels in row 2 from x = 2 to 27. A frame with every second of these
  // 26 pixels set gives 13, so asking for at least 8 leaves room for another dot pattern.
  auto framed = [&] {
    const QImage look = button->grab().toImage();
    int dots = 0;
    for (int x = 2; x < 28; ++x) dots += look.pixelColor(x, 2).rgb() == ink;
    return dots;
  };
  // Puts the focus elsewhere first, so that the count of 0 is taken from a button known not to
  // have it.
  host.neighbour->setFocus();
  EXPECT_EQ(framed(), 0);
  button->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(button->hasFocus());
  EXPECT_GE(framed(), 8);
  SaveScreenshot(*button, QStringLiteral("hover-button-focus"));
  host.neighbour->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(framed(), 0);
}

TEST(HoverButton, DisabledShowsItsGreyIconAndNoEdge) {
  Host host;
  auto* button = new CHoverButton(&host.window);
  button->setGeometry(10, 10, 30, 30);
  button->SetIcons(artwork::kIconZoomIn, artwork::kIconZoomInDisabled);
  button->setEnabled(false);
  host.Show();
  // The pointer is put over the button on purpose: an enabled one would now show its light edge.
  QTest::mouseMove(button, QPoint(15, 15));
  const QImage look = button->grab().toImage();
  EXPECT_EQ(look.pixelColor(0, 0).rgb(), button->palette().color(QPalette::Button).rgb());
  // Every pixel of the icon is grey.
  bool inked = false;
  // 3 to 26 is the middle 24 by 24 pixels of the 30 by 30 button, the size of the icon.
  for (int y = 3; y < 27; ++y)
    for (int x = 3; x < 27; ++x) {
      const QColor c = look.pixelColor(x, y);
      // Grey means nearly equal channels. Red 120, green 122 and blue 118 differ by 2 + 2 = 4 and
      // pass; 120, 120 and 128 give 8 and fail.
      EXPECT_LE(std::abs(c.red() - c.blue()) + std::abs(c.red() - c.green()), 6) << x << "," << y;
      inked |= c.rgb() != button->palette().color(QPalette::Button).rgb();
    }
  // Without this an empty button would pass, since a grey background meets the test for grey as
  // well.
  EXPECT_TRUE(inked);
  SaveScreenshot(*button, QStringLiteral("hover-button-disabled"));

  CHoverButton bare(&host.window);  // no icons at all: only the background
  bare.SetIcons(0, 0);
  bare.setGeometry(50, 10, 30, 30);
  // A child added to a window that is already visible stays hidden until it is shown itself.
  bare.show();
  EXPECT_EQ(bare.grab().toImage().pixelColor(15, 15).rgb(), bare.palette().color(QPalette::Button).rgb());
}

TEST(HyperLink, OnlyTheTextOpensAndTheFirstMoveLeavesTheCursor) {
  Host host;
  auto* link = new CHyperLink(&host.window);
  link->setGeometry(5, 5, 110, 20);
  link->SetText("guide");
  link->SetTarget("file:///guide.html");
  std::vector<std::string> opened;
  // Takes the place of really opening the address and notes what would have been opened.
  link->SetOpener([&](const std::string& target) { opened.push_back(target); });
  host.Show();
  const QFontMetrics metrics(link->font());
  const int textWidth = metrics.horizontalAdvance(QStringLiteral("guide"));
  // The points at textWidth + 8 below must lie beyond the text but still inside the 110 pixel wide
  // link.
  ASSERT_LT(textWidth + 10, 110);

  QTest::mouseMove(link, QPoint(2, 5));
  EXPECT_TRUE(link->IsTracking());
  EXPECT_EQ(link->cursor().shape(), Qt::ArrowCursor);  // first move: left alone
  QTest::mouseMove(link, QPoint(3, 5));
  EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseMove(link, QPoint(textWidth + 8, 5));
  EXPECT_EQ(link->cursor().shape(), Qt::ArrowCursor);

  // The empty part of the widget takes the click but opens nothing; only the text counts as the
  // link.
  QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(textWidth + 8, 5));
  EXPECT_TRUE(opened.empty());
  QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(2, 5));
  EXPECT_EQ(opened, (std::vector<std::string>{"file:///guide.html"}));

  QTest::mouseMove(host.neighbour, QPoint(40, 40));
  EXPECT_FALSE(link->IsTracking());
  EXPECT_TRUE(link->font().underline() == false);  // the widget's own font is left alone

  // Painted underlined and blue.
  const QImage look = link->grab().toImage();
  bool blue = false;
  // One pure blue pixel is enough, as smoothed letter edges are mixed with the background.
  for (int y = 0; y < look.height(); ++y)
    for (int x = 0; x < textWidth; ++x) blue |= look.pixelColor(x, y) == QColor(0, 0, 255);
  EXPECT_TRUE(blue);
}

TEST(HyperLink, AShortenedAddressShowsWhollyAsItsTooltip) {
  Host host;
  auto* link = new CHyperLink(&host.window);
  link->setGeometry(5, 5, 110, 20);
  link->SetText("guide");
  host.Show();
  // Sent straight to the link, so this part does not depend on how long Qt waits before it shows a
  // tooltip. The same event is used again for the long address.
  QHelpEvent hover(QEvent::ToolTip, QPoint(3, 5), link->mapToGlobal(QPoint(3, 5)));
  QApplication::sendEvent(link, &hover);
  EXPECT_TRUE(link->ToolTipText().isEmpty());  // shown whole: no tooltip
  EXPECT_FALSE(QToolTip::isVisible());

  const std::string address = "file:///usr/local/lib/liborvmorvandel.html";
  // Too long for 110 pixels, so the link shows it shortened and offers the whole of it as the
  // tooltip.
  link->SetText(address);
  EXPECT_EQ(link->ToolTipText().toStdString(), address);
  QApplication::sendEvent(link, &hover);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text().toStdString(), address);
  QToolTip::hideText();
  // Hiding can take a moment. The tooltip must be gone before the mouse moves, or the old one
  // would pass for a new one.
  ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
  // The pointer resting on the link brings it up too: the moves are the link's own, not
  // handed on to the window, where the tooltip would be looked for.
  QTest::mouseMove(link, QPoint(3, 5));
  QTest::mouseMove(link, QPoint(4, 6));
  EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 3000));
  EXPECT_EQ(QToolTip::text().toStdString(), address);
  QToolTip::hideText();
  link->resize(600, 20);  // wide enough again
  // Whether the text fits depends on the present width: widening the link empties the tooltip text
  // although SetText was not called again.
  EXPECT_TRUE(link->ToolTipText().isEmpty());
}

}  // namespace

namespace {

TEST(Artwork, TwelveButtonIconsWindowIconLogoAndCursors) {
  // The two lists are matched by position, not by number: 3100 goes with 3111 and 3101 with 3109.
  // Keep them in step, as each pair shares a column of the sheet.
  const int enabled[] = {3103, 3098, 3099, 3100, 3101, 3102};
  const int disabled[] = {3106, 3107, 3108, 3111, 3109, 3112};
  QImage sheet(6 * 100, 2 * 100, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(QColor(236, 236, 236));
  QPainter sheetPainter(&sheet);
  for (int i = 0; i < 6; ++i) {
    for (int row = 0; row < 2; ++row) {
      const QImage icon = artwork::Icon(row == 0 ? enabled[i] : disabled[i]);
      ASSERT_EQ(icon.size(), QSize(24, 24));
      ASSERT_TRUE(icon.hasAlphaChannel());
      EXPECT_EQ(qAlpha(icon.pixel(0, 0)) == 0 || qAlpha(icon.pixel(23, 0)) == 0, true);
      // Each icon is enlarged four times, 24 to 96 pixels, in a cell of 100 with 2 pixels free on
      // each side.
      sheetPainter.drawImage(QRect(i * 100 + 2, row * 100 + 2, 96, 96), icon);
    }
  }
  // Painting has to be finished before the sheet is turned into a pixmap.
  sheetPainter.end();
  QLabel shown;
  shown.setPixmap(QPixmap::fromImage(sheet));
  shown.resize(sheet.size());
  SaveScreenshot(shown, QStringLiteral("icons-enabled-and-disabled"));

  EXPECT_EQ(artwork::Icon(3093).size(), QSize(16, 16));
  // An unknown number gives an empty image, which callers can test for.
  EXPECT_TRUE(artwork::Icon(1234).isNull());
  EXPECT_EQ(artwork::Bitmap(3113).size(), QSize(100, 63));
  const QCursor hand = artwork::Cursor(artwork::kOpenHandCursor);
  EXPECT_EQ(hand.hotSpot(), QPoint(0, 0));
  EXPECT_EQ(hand.bitmap().size(), QSize(32, 32));
  const QCursor hidden = artwork::Cursor(artwork::kTransparentCursor);
  // No bit of the mask is set (set bits read as black): no pixel shows.
  const QImage mask = hidden.mask().toImage();
  ASSERT_EQ(mask.size(), QSize(32, 32));
  int visible = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) visible += qGray(mask.pixel(x, y)) < 128;
  EXPECT_EQ(visible, 0);
}

}  // namespace
