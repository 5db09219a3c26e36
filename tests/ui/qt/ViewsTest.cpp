// The two views on the real widgets, hosted in a small window that stands in for the main
// dialog, driven by real mouse events: the corner-editing walk, painting read back,
// scroll bars, panning, cursors, the loupe and the preview's readout.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include <QScrollBar>
#include <QTest>

#include "../DialogScript.h"
#include "Screenshot.h"
#include "SamplePhoto.h"
#include "ui/qt/CPreviewView.h"
#include "ui/qt/CSourceView.h"
#include "ui/qt/ViewPyramid.h"
#include "ui/qt/resources/Artwork.h"

namespace {

// The dialog's window side with the two real views in it; everything else as headless.
class ViewHost : public ScriptedWindow {
 public:
  ViewHost() {
    window.resize(900, 420);
    source = new CSourceView(&window);
    preview = new CPreviewView(&window);
    neighbour = new QWidget(&window);
    neighbour->setGeometry(0, 380, 900, 40);
  }
  // Places the views so that their client areas are exactly w x h.
  void Size(int w, int h) {
    const int frame = source->frameWidth();
    source->setGeometry(5, 5, w + 2 * frame, h + 2 * frame);
    preview->setGeometry(15 + w + 2 * frame, 5, 300 + 2 * frame, 200 + 2 * frame);
  }
  void SetViewImage(DialogView view, const DibImage& image) override {
    ScriptedWindow::SetViewImage(view, image);
    if (view == DialogView::Source) {
      source->SetImage(image);
    } else {
      preview->SetImage(image);
      ++previewsHanded;
    }
  }
  void ShowViewEmpty(DialogView view, bool notice) override {
    ScriptedWindow::ShowViewEmpty(view, notice);
    if (view == DialogView::Source) {
      source->ShowEmpty(notice);
    } else {
      preview->ShowEmpty();
    }
  }
  void RedrawView(DialogView view) override {
    ScriptedWindow::RedrawView(view);
    (view == DialogView::Source ? static_cast<ZoomViewWidget*>(source) : preview)->Redraw();
  }
  void SetViewZoom(DialogView view, double factor) override {
    ScriptedWindow::SetViewZoom(view, factor);
    (view == DialogView::Source ? static_cast<ZoomViewWidget*>(source) : preview)->SetZoom(factor);
  }
  void ViewportSize(DialogView view, int& width, int& height) const override {
    const Rect r = (view == DialogView::Source ? static_cast<ZoomViewWidget*>(source) : preview)
                       ->ViewportRect();
    width = r.Width();
    height = r.Height();
  }

  QWidget window;
  CSourceView* source;
  CPreviewView* preview;
  QWidget* neighbour;
  int previewsHanded = 0;
};

class ViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder.Path().empty());
    photoPath = folder.File("wall.bmp");
    ASSERT_TRUE(WritePatternPhoto(photoPath, 400, 300));
    host.Size(400, 300);
    host.source->SetOwner(&dlg);
    host.preview->SetOwner(&dlg);
    dlg.SetFaceSize(4, 3);
    dlg.AttachWindow(&host);
    dlg.StartRun();
    host.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.window));
  }
  void TearDown() override { dlg.AttachWindow(nullptr); }

  void Open(const std::string& path) {
    dlg.OpenImage(path);
    QApplication::processEvents();
  }
  // Widget position of a client point of the source view.
  QPoint At(Point client) const {
    return host.source->contentsRect().topLeft() + QPoint(client.x, client.y);
  }
  void Click(Point client, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseMove(host.source, At(client));
    QTest::mouseClick(host.source, Qt::LeftButton, modifiers, At(client));
  }
  QColor SourcePixel(Point client) {
    return host.source->grab().toImage().pixelColor(At(client));
  }
  // The photograph's pixel as the view shows it (stored blue, green, red).
  QColor PhotoPixel(Point image) const {
    const uint8_t* p = dlg.SourceImage().PictureRow(image.y) + 3 * image.x;
    return QColor(p[2], p[1], p[0]);
  }
  void PlaceRectangle() {
    for (const Point& corner : kRectangle) Click(corner);
  }

  ScratchFolder folder;
  std::string photoPath;
  ScriptedPrompts prompts;
  ViewHost host;
  CTextureDlg dlg{prompts};
};

TEST_F(ViewsTest, FourClicksGrabAtFivePixelsDragAndAFifthClick) {
  Open(photoPath);
  ASSERT_EQ(host.source->Mechanics().Zoom(), 1.0);
  const int historyStart = dlg.History().Count();
  Click(kRectangle[0]);
  Click(kRectangle[1]);
  Click(kRectangle[2]);
  EXPECT_EQ(dlg.Outline().cornerCount, 3);
  EXPECT_EQ(host.previewsHanded, 0);
  Click(kRectangle[3]);
  const Quadrangle& q = dlg.Outline();
  EXPECT_EQ(q.cornerCount, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(q.corners[i], kRectangle[i]) << i;
  EXPECT_EQ(q.editState, 0);  // resting on the corner just released
  EXPECT_EQ(dlg.History().Count(), historyStart + 4);
  EXPECT_EQ(host.previewsHanded, 1);  // handed over once
  EXPECT_EQ(dlg.TextureState(), CTextureDlg::kPresent);
  EXPECT_EQ(host.StatusText(kStepPane).rfind(" Adjust texture ratio", 0), 0u);
  SaveScreenshot(host.window, QStringLiteral("views-outline-complete"));

  // A press exactly 5 pixels from corner 2 grabs it and moves it to the press; a drag
  // carries it along.
  const Point grab{kRectangle[2].x - 3, kRectangle[2].y - 4};
  QTest::mouseMove(host.source, At(grab));
  QTest::mousePress(host.source, Qt::LeftButton, {}, At(grab));
  EXPECT_EQ(q.activeCorner, 2);
  EXPECT_EQ(q.editState, 1);
  EXPECT_EQ(q.corners[2], grab);
  EXPECT_EQ(host.source->cursor().shape(), Qt::BitmapCursor);  // the transparent one
  QTest::mouseMove(host.source, At({330, 250}));
  EXPECT_EQ(q.corners[2], (Point{330, 250}));
  EXPECT_EQ(host.StatusText(kCoordinatePane), " [330; 250]");
  QTest::mouseRelease(host.source, Qt::LeftButton, {}, At({330, 250}));
  EXPECT_EQ(q.corners[2], (Point{330, 250}));
  EXPECT_EQ(host.previewsHanded, 2);
  EXPECT_EQ(dlg.History().Count(), historyStart + 5);
  EXPECT_EQ(host.source->cursor().shape(), Qt::ArrowCursor);

  // Six pixels away is no grab: the fifth click starts a new outline at the click.
  Click({kRectangle[0].x + 6, kRectangle[0].y});
  EXPECT_EQ(q.cornerCount, 1);
  EXPECT_EQ(q.corners[0], (Point{kRectangle[0].x + 6, kRectangle[0].y}));
  EXPECT_FALSE(host.ViewOf(DialogView::Preview).hasImage);
  EXPECT_EQ(dlg.History().Count(), historyStart + 6);
}

TEST_F(ViewsTest, LeavingWhileDraggingHandsTheOutlineOverOnce) {
  Open(photoPath);
  Click(kRectangle[0]);
  Click(kRectangle[1]);
  Click(kRectangle[2]);
  // The fourth corner is held and dragged out of the view.
  QTest::mouseMove(host.source, At(kRectangle[3]));
  QTest::mousePress(host.source, Qt::LeftButton, {}, At(kRectangle[3]));
  QTest::mouseMove(host.source, At({60, 280}));
  const int history = dlg.History().Count();
  QTest::mouseMove(host.source, At({60, 330}));  // below the view
  EXPECT_EQ(dlg.Outline().editState, -1);
  EXPECT_EQ(dlg.Outline().corners[3], (Point{60, 280}));  // where it last was inside
  EXPECT_EQ(host.previewsHanded, 1);
  EXPECT_EQ(dlg.History().Count(), history + 1);
  EXPECT_EQ(host.StatusText(kCoordinatePane), "");
  QTest::mouseMove(host.source, At({60, 340}));
  QTest::mouseRelease(host.source, Qt::LeftButton, {}, At({60, 340}));
  EXPECT_EQ(host.previewsHanded, 1);
  EXPECT_EQ(dlg.History().Count(), history + 1);
}

TEST_F(ViewsTest, ShiftClickNeverPlacesACornerAndAFittingPictureDoesNotPan) {
  Open(photoPath);
  Click({100, 100}, Qt::ShiftModifier);
  EXPECT_EQ(dlg.Outline().cornerCount, 0);
  EXPECT_FALSE(host.source->Mechanics().Panning());
  QTest::mousePress(host.source, Qt::RightButton, {}, At({100, 100}));
  EXPECT_FALSE(host.source->Mechanics().Panning());
  QTest::mouseRelease(host.source, Qt::RightButton, {}, At({100, 100}));
}

TEST_F(ViewsTest, PaintShowsOutlineMarkersAndWhiteMargins) {
  Open(photoPath);
  PlaceRectangle();
  QTest::mouseMove(host.source, At({200, 150}));  // rest nowhere near a corner
  EXPECT_EQ(dlg.Outline().editState, -1);
  const QImage look = host.source->grab().toImage();
  auto px = [&](Point p) { return look.pixelColor(At(p)); };
  EXPECT_EQ(px({200, 40}), QColor(255, 0, 0));   // top edge
  EXPECT_EQ(px({50, 150}), QColor(255, 0, 0));   // left edge, closed back to corner 0
  EXPECT_EQ(px({200, 41}), PhotoPixel({200, 41}));
  // A placed corner is a filled circle: red ring, white inside.
  EXPECT_EQ(px({350, 40 - 5}), QColor(255, 0, 0));
  EXPECT_EQ(px({350 + 2, 40 + 2}), QColor(255, 255, 255));

  // Resting on a corner shows it as a ring only.
  QTest::mouseMove(host.source, At({352, 42}));
  EXPECT_EQ(dlg.Outline().editState, 0);
  EXPECT_EQ(SourcePixel({352, 42}), PhotoPixel({352, 42}));

  // A small picture is centred on white.
  const std::string small = folder.File("small.bmp");
  ASSERT_TRUE(WritePatternPhoto(small, 100, 80));
  Open(small);
  dlg.SetSourceZoom(1.0, 1);
  QApplication::processEvents();
  EXPECT_EQ(host.source->Mechanics().OffsetX(), 150);
  EXPECT_EQ(host.source->Mechanics().OffsetY(), 110);
  EXPECT_EQ(SourcePixel({149, 150}), QColor(255, 255, 255));
  EXPECT_EQ(SourcePixel({150, 110}), PhotoPixel({0, 0}));
  EXPECT_EQ(SourcePixel({249, 189}), PhotoPixel({99, 79}));
  EXPECT_EQ(SourcePixel({250, 189}), QColor(255, 255, 255));
  SaveScreenshot(*host.source, QStringLiteral("source-centred-small-picture"));
}

TEST_F(ViewsTest, FailedLoadShowsTheNoticeOnWhite) {
  Open(folder.File("missing.jpg"));
  EXPECT_TRUE(host.source->LoadFailed());
  const QImage look = host.source->grab().toImage();
  int ink = 0;
  for (int x = 120; x < 280; ++x)
    for (int y = 130; y < 170; ++y) ink += qGray(look.pixel(At({x, y}))) < 100;
  EXPECT_GT(ink, 30);
  EXPECT_EQ(look.pixelColor(At({10, 10})), QColor(255, 255, 255));
  SaveScreenshot(*host.source, QStringLiteral("source-load-failed"));
  // It ignores the mouse.
  Click({200, 150});
  EXPECT_EQ(dlg.Outline().cornerCount, 0);
}

TEST_F(ViewsTest, ScrollBarArrowsMoveOnePixelAndThePageAreaTwenty) {
  Open(photoPath);
  dlg.SetSourceZoom(4.0, 1);
  QApplication::processEvents();
  const ZoomView& m = host.source->Mechanics();
  ASSERT_TRUE(m.HorizontalBar().shown);
  ASSERT_TRUE(m.VerticalBar().shown);
  QScrollBar* bar = nullptr;
  for (QScrollBar* b : host.source->findChildren<QScrollBar*>())
    if (b->orientation() == Qt::Horizontal) bar = b;
  ASSERT_NE(bar, nullptr);
  const int start = m.ScrollX();
  EXPECT_EQ(start, (1600 - m.Viewport().Width()) / 2);  // zoomed in from the fit: centred
  const int arrow = bar->height() / 2;
  // Moving onto a bar leaves the picture: the readout empties.
  QTest::mouseMove(host.source, At({100, 100}));
  EXPECT_NE(host.StatusText(kCoordinatePane), "");
  QTest::mouseMove(bar, QPoint(bar->width() / 2, arrow));
  EXPECT_EQ(host.StatusText(kCoordinatePane), "");
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - arrow, arrow));
  EXPECT_EQ(m.ScrollX(), start + 1);
  EXPECT_EQ(bar->value(), start + 1);
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(arrow, arrow));
  EXPECT_EQ(m.ScrollX(), start);
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 3 * arrow - 4, arrow));
  EXPECT_EQ(m.ScrollX(), start + 20);
  SaveScreenshot(*host.source, QStringLiteral("source-zoom-400-scroll-bars"));

  // The right button pans, within the picture.
  const Point from{200, 150};
  QTest::mouseMove(host.source, At(from));
  QTest::mousePress(host.source, Qt::RightButton, {}, At(from));
  EXPECT_TRUE(m.Panning());
  EXPECT_EQ(host.source->cursor().hotSpot(), QPoint(0, 0));
  EXPECT_EQ(host.source->cursor().shape(), Qt::BitmapCursor);
  const int x = m.ScrollX(), y = m.ScrollY();
  QTest::mouseMove(host.source, At({150, 120}));
  EXPECT_EQ(m.ScrollX(), x + 50);
  EXPECT_EQ(m.ScrollY(), y + 30);
  EXPECT_EQ(bar->value(), x + 50);
  QTest::mouseRelease(host.source, Qt::RightButton, {}, At({150, 120}));
  EXPECT_FALSE(m.Panning());
  EXPECT_EQ(host.source->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ViewsTest, LoupeShowsTheCornersOwnPixelAwayFromThePointer) {
  Open(photoPath);
  Click(kRectangle[0]);
  const Point held{53, 43};  // within 5 pixels of corner 0
  QTest::mouseMove(host.source, At(held));
  QTest::mousePress(host.source, Qt::LeftButton, {}, At(held));
  QTest::mouseMove(host.source, At({54, 47}));
  const QImage look = host.source->grab().toImage();
  const LoupePlan& loupe = host.source->Loupe();
  ASSERT_TRUE(loupe.shown);
  const Rect& port = host.source->Mechanics().Viewport();
  EXPECT_EQ(loupe.inset.right, port.right - kLoupeMargin);  // far from the top-left pointer
  EXPECT_EQ(loupe.inset.bottom, port.bottom - kLoupeMargin);
  EXPECT_EQ(loupe.factor, 4);
  // Every screen pixel of the corner's cell shows the corner's photograph pixel.
  for (int y = loupe.cell.top; y < loupe.cell.bottom; ++y)
    for (int x = loupe.cell.left; x < loupe.cell.right; ++x)
      EXPECT_EQ(look.pixelColor(At({x, y})), PhotoPixel({54, 47})) << x << "," << y;
  // Its neighbour to the right is the next photograph pixel.
  EXPECT_EQ(look.pixelColor(At({loupe.cell.right + 1, loupe.cell.top + 1})), PhotoPixel({55, 47}));
  SaveScreenshot(host.window, QStringLiteral("source-corner-held-with-loupe"));
  QTest::mouseRelease(host.source, Qt::LeftButton, {}, At({54, 47}));
  QApplication::processEvents();
  host.source->grab();
  EXPECT_FALSE(host.source->Loupe().shown);
  EXPECT_EQ(dlg.Outline().corners[0], (Point{54, 47}));
}

TEST_F(ViewsTest, PreviewReadsTexturePixelsAndOnlyPans) {
  Open(photoPath);
  PlaceRectangle();
  ASSERT_TRUE(host.preview->ImageLoaded());
  SaveScreenshot(*host.preview, QStringLiteral("preview-fitted"));
  dlg.SetPreviewZoom(4.0, 1);
  QApplication::processEvents();
  const ZoomView& m = host.preview->Mechanics();
  QScrollBar* bar = host.preview->findChildren<QScrollBar*>().front();
  const QSignalBlocker quiet(bar);
  // Scroll to the origin by panning to the far corner.
  QTest::mouseMove(host.preview, host.preview->contentsRect().topLeft() + QPoint(5, 5));
  QTest::mousePress(host.preview, Qt::LeftButton, Qt::ShiftModifier,
                    host.preview->contentsRect().topLeft() + QPoint(5, 5));
  ASSERT_TRUE(m.Panning());
  QTest::mouseMove(host.preview, host.preview->contentsRect().topLeft() + QPoint(270, 170));
  QTest::mouseMove(host.preview, host.preview->contentsRect().topLeft() + QPoint(270, 170));
  QTest::mouseRelease(host.preview, Qt::LeftButton, Qt::ShiftModifier,
                      host.preview->contentsRect().topLeft() + QPoint(270, 170));
  for (int i = 0; i < 40 && (m.ScrollX() > 0 || m.ScrollY() > 0); ++i) {
    QTest::mousePress(host.preview, Qt::RightButton, {}, host.preview->contentsRect().topLeft() + QPoint(5, 5));
    QTest::mouseMove(host.preview, host.preview->contentsRect().topLeft() + QPoint(270, 170));
    QTest::mouseRelease(host.preview, Qt::RightButton, {}, host.preview->contentsRect().topLeft() + QPoint(270, 170));
  }
  ASSERT_EQ(m.ScrollX(), 0);
  ASSERT_EQ(m.ScrollY(), 0);
  QTest::mouseMove(host.preview, host.preview->contentsRect().topLeft() + QPoint(9, 13));
  EXPECT_EQ(host.StatusText(kCoordinatePane), " [2; 3]");
  const Quadrangle before = dlg.Outline();
  QTest::mouseClick(host.preview, Qt::LeftButton, {}, host.preview->contentsRect().topLeft() + QPoint(9, 13));
  EXPECT_EQ(dlg.Outline().cornerCount, before.cornerCount);
  EXPECT_FALSE(m.Panning());
  SaveScreenshot(*host.preview, QStringLiteral("preview-zoom-400"));

  // An empty preview ignores the mouse and leaves the pane alone.
  dlg.OnClear();
  EXPECT_FALSE(host.preview->ImageLoaded());
  QTest::mouseMove(host.preview, host.preview->contentsRect().topLeft() + QPoint(20, 20));
  EXPECT_EQ(host.StatusText(kCoordinatePane), " [2; 3]");
  EXPECT_EQ(host.preview->grab().toImage().pixelColor(host.preview->contentsRect().topLeft() + QPoint(20, 20)),
            QColor(255, 255, 255));
}

}  // namespace

namespace {

// The views as a person sees them, on the sample facade: saved under the build folder.
TEST_F(ViewsTest, ScreenshotsOfTheFacade) {
  const std::string facade = folder.File("facade.jpg");
  Point wall[4];
  ASSERT_TRUE(WriteSamplePhoto(facade, wall));
  host.Size(560, 420);
  host.preview->setGeometry(host.source->geometry().right() + 10, 5, 322, 242);
  host.window.resize(host.preview->geometry().right() + 10, 440);
  QApplication::processEvents();
  Open(facade);
  ASSERT_EQ(dlg.SourceState(), CTextureDlg::kPresent);
  SaveScreenshot(host.window, QStringLiteral("facade-opened"));

  const ZoomView& m = host.source->Mechanics();
  for (const Point& corner : wall) Click(m.ImageToScreen(corner));
  ASSERT_EQ(dlg.Outline().cornerCount, 4);
  QTest::mouseMove(host.source, At({5, 5}));
  SaveScreenshot(host.window, QStringLiteral("facade-outline-and-preview"));

  // Holding the top-right corner: cross marker, hidden pointer, loupe.
  const Point topRight = m.ImageToScreen(dlg.Outline().corners[1]);
  QTest::mouseMove(host.source, At(topRight));
  QTest::mousePress(host.source, Qt::LeftButton, {}, At(topRight));
  QTest::mouseMove(host.source, At({topRight.x - 1, topRight.y + 1}));
  ASSERT_TRUE(host.source->grab().isNull() == false);
  EXPECT_TRUE(host.source->Loupe().shown);
  SaveScreenshot(*host.source, QStringLiteral("facade-corner-held-loupe"));
  QTest::mouseRelease(host.source, Qt::LeftButton, {}, At({topRight.x - 1, topRight.y + 1}));

  dlg.SetSourceZoom(2.0, 1);
  QApplication::processEvents();
  SaveScreenshot(host.window, QStringLiteral("facade-source-zoom-200"));
}

// Below 100 % the view shows the picture filtered from its pyramid: a one-pixel checkerboard
// reduced to half is an even grey, not the black or white a nearest pixel would give; at
// 100 % every pixel is the photograph's own.
TEST_F(ViewsTest, ReductionsAreFilteredAndFullSizeIsNearestPixel) {
  const std::string path = folder.File("checks.bmp");
  {
    MemoryImage checks;
    ASSERT_TRUE(checks.Create(400, 300, Bgr, Depth8u, TopDown));
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x)
        std::memset(checks.PictureRow(y) + 3 * x, ((x + y) & 1) ? 255 : 0, 3);
    CImageFile file;
    ASSERT_TRUE(file.Save(path, checks, FormatBmp, 100, 0));
  }
  Open(path);
  EXPECT_GE(host.source->Pyramid().LevelCount(), 5);
  dlg.SetSourceZoom(0.5, 1);
  QApplication::processEvents();
  const QImage half = host.source->grab().toImage();
  for (Point p : {Point{150, 120}, Point{200, 151}, Point{250, 180}}) {  // inside the centred picture
    const QColor c = half.pixelColor(At(p));
    EXPECT_NEAR(c.red(), 128, 2) << p.x << "," << p.y;
    EXPECT_NEAR(c.green(), 128, 2) << p.x << "," << p.y;
  }
  dlg.SetSourceZoom(0.27, 1);
  QApplication::processEvents();
  const QImage fitted = host.source->grab().toImage();
  EXPECT_NEAR(fitted.pixelColor(At({200, 150})).red(), 128, 16);
  SaveScreenshot(*host.source, QStringLiteral("checks-at-27-smooth"));
  dlg.SetSourceZoom(1.0, 1);
  QApplication::processEvents();
  for (Point p : {Point{10, 10}, Point{11, 10}}) EXPECT_EQ(SourcePixel(p), PhotoPixel(host.source->Mechanics().ScreenToImage(p)));
}

// Every instruction set the filter may use gives the plain code's bytes: odd sizes, each kind
// of scale (exact halves only widen; others blend rows and columns), parts at the edges.
TEST(ViewPyramidFilter, EveryVectorPathGivesThePlainBytes) {
  using Paths = ViewPyramid::VectorPaths;
  std::mt19937 random(7);
  const int lw = 203, lh = 61;
  const std::ptrdiff_t stride = 3 * lw + 5;
  std::vector<uint8_t> picture(size_t(stride) * lh);
  for (uint8_t& byte : picture) byte = static_cast<uint8_t>(random());
  for (int y = 0; y < 12; ++y) std::memset(&picture[size_t(y) * stride], y % 2 ? 0 : 255, 3 * lw);
  const ViewPyramid::Level level{picture.data(), stride, lw, lh};
  const struct {
    double scale;
    int x, y, w, h;
  } cases[] = {{1.0, 0, 0, 203, 61}, {1.0, 7, 3, 61, 9}, {0.73, 0, 0, 148, 44},
               {0.73, 101, 30, 47, 14}, {0.5001, 3, 1, 97, 29}, {0.999, 0, 0, 202, 60},
               {0.27, 0, 0, 55, 17}, {0.61, 120, 35, 3, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << " at " << c.x << "," << c.y);
    std::vector<uint8_t> plain(4 * size_t(c.w) * c.h);
    ViewPyramid::LimitVectorPaths(Paths::Plain);
    ViewPyramid::Filter(level, c.scale, c.x, c.y, c.w, c.h, plain.data(), 4 * c.w);
    for (Paths most : {Paths::Sse2, Paths::Ssse3, Paths::Avx2}) {
      std::vector<uint8_t> vector(plain.size());
      ViewPyramid::LimitVectorPaths(most);
      ViewPyramid::Filter(level, c.scale, c.x, c.y, c.w, c.h, vector.data(), 4 * c.w);
      EXPECT_EQ(vector, plain) << "paths up to " << static_cast<int>(most);
    }
  }
  ViewPyramid::LimitVectorPaths(Paths::Avx2);
}

// A reduction scrolled shows what the filter makes of the whole zoomed picture at that place:
// the strips a scroll uncovers join what the last paint filtered without a seam, and any
// part filtered apart is the same as in the whole.
TEST_F(ViewsTest, ScrolledReductionsJoinTheStripsWithoutASeam) {
  Open(photoPath);
  const DibImage& photo = dlg.SourceImage();
  const std::ptrdiff_t stride = photo.PictureRow(1) - photo.PictureRow(0);
  const ViewPyramid::Level whole{photo.PictureRow(0), stride, photo.Width(), photo.Height()};
  // Parts filtered apart against the whole, at an odd scale.
  const double scale = 0.73;
  const int w = 200, h = 150;
  std::vector<uint8_t> all(4 * w * h), parts(4 * w * h);
  ViewPyramid::Filter(whole, scale, 10, 20, w, h, all.data(), 4 * w);
  for (const auto& [x, y, pw, ph] : {std::array{0, 0, 77, 150}, {77, 0, 123, 61}, {77, 61, 123, 89}})
    ViewPyramid::Filter(whole, scale, 10 + x, 20 + y, pw, ph, parts.data() + 4 * (y * w + x), 4 * w);
  EXPECT_EQ(all, parts);

  // The view at 73 % (the picture itself filtered), scrolled by page steps both ways.
  host.Size(200, 150);
  dlg.SetSourceZoom(scale, 1);
  QApplication::processEvents();
  const ZoomView& m = host.source->Mechanics();
  ASSERT_FALSE(m.FitsHorizontally());
  ASSERT_FALSE(m.FitsVertically());
  host.source->grab();
  for (const auto action : {QAbstractSlider::SliderPageStepAdd, QAbstractSlider::SliderPageStepAdd,
                            QAbstractSlider::SliderSingleStepSub}) {
    for (QScrollBar* bar : host.source->findChildren<QScrollBar*>()) bar->triggerAction(action);
    const QImage shown = host.source->grab().toImage();
    const Rect& d = m.Plan().destination;
    std::vector<uint8_t> expected(4 * size_t(d.Width()) * d.Height());
    ViewPyramid::Filter(whole, scale, d.left + m.ShiftX(), d.top + m.ShiftY(), d.Width(), d.Height(),
                        expected.data(), 4 * d.Width());
    int wrong = 0;
    for (int y = 0; y < d.Height(); ++y)
      for (int x = 0; x < d.Width(); ++x) {
        const uint8_t* e = &expected[4 * (size_t(y) * d.Width() + x)];
        const QColor c = shown.pixelColor(At({d.left + x, d.top + y}));
        wrong += c.blue() != e[0] || c.green() != e[1] || c.red() != e[2];
      }
    EXPECT_EQ(wrong, 0) << "scrolled to " << m.ScrollX() << "," << m.ScrollY();
  }
}

// Dragging a corner of a complete outline: the low-resolution preview follows the pointer
// (at most once a frame) before the release, and only the release makes a history step.
TEST_F(ViewsTest, PreviewFollowsTheDragAndTheReleaseAloneIsHistory) {
  Open(photoPath);
  PlaceRectangle();
  ASSERT_EQ(dlg.TextureState(), CTextureDlg::kPresent);
  const int entry = dlg.History().CurrentIndex();
  const QImage before = host.preview->grab().toImage();
  const int handed = host.previewsHanded;
  const Point corner = host.source->Mechanics().ImageToScreen(kRectangle[2]);
  QTest::mouseMove(host.source, At(corner));
  QTest::mousePress(host.source, Qt::LeftButton, {}, At(corner));
  for (int i = 1; i <= 8; ++i) QTest::mouseMove(host.source, At({corner.x - 8 * i, corner.y - 4 * i}));
  // Eight moves within a frame ask for one preview.
  EXPECT_EQ(host.previewsHanded, handed);
  QTest::qWait(60);
  EXPECT_EQ(host.previewsHanded, handed + 1);
  EXPECT_NE(host.preview->grab().toImage(), before);
  EXPECT_EQ(dlg.History().CurrentIndex(), entry);
  SaveScreenshot(host.window, QStringLiteral("drag-live-preview"));
  QTest::mouseRelease(host.source, Qt::LeftButton, {}, At({corner.x - 64, corner.y - 32}));
  EXPECT_EQ(dlg.History().CurrentIndex(), entry + 1);
  EXPECT_EQ(dlg.Outline().corners[2], (Point{kRectangle[2].x - 64, kRectangle[2].y - 32}));
}

// A corner held in the band along the view's edge scrolls the view, and the corner stays
// under the pointer.
TEST_F(ViewsTest, HeldCornerAtTheEdgeScrollsTheView) {
  Open(photoPath);
  dlg.SetSourceZoom(3.0, 1);
  QApplication::processEvents();
  const ZoomView& m = host.source->Mechanics();
  ASSERT_FALSE(m.FitsHorizontally());
  const Point start{150, 150};
  QTest::mouseMove(host.source, At(start));
  QTest::mousePress(host.source, Qt::LeftButton, {}, At(start));
  const int edge = host.source->ClientArea().width() - 3;
  const int scrolled = m.ScrollX();
  QTest::mouseMove(host.source, At({edge, 150}));
  QTest::qWait(100);
  EXPECT_GT(m.ScrollX(), scrolled);
  EXPECT_EQ(dlg.Outline().corners[0], m.ScreenToImage({edge, 150}));
  QTest::mouseRelease(host.source, Qt::LeftButton, {}, At({edge, 150}));
  const int after = m.ScrollX();
  QTest::qWait(50);
  EXPECT_EQ(m.ScrollX(), after);  // released: the scrolling stops
}

}  // namespace
