// One paint of each view beside the least Qt code that shows the same visible part: a
// QPainter::drawImage of those rows of the picture, wrapped in place. The source view
// carries a complete outline, and in the "held" rows a dragged corner with its loupe.
// Photograph 6000 x 4000 blue-green-red bottom-up (as the dialog holds it), texture
// 2048 x 2048, views of 1000 x 700, at the fit zoom, 50 %, 100 % and 800 %; below 100 % the
// views filter from their pyramid while the peer stays a plain drawImage. "fresh" says what
// came before each paint: 0 nothing (a repaint of the same part), 1 a zoom change (the
// zoom alternates with one a millionth smaller, so that nothing filtered before is of use),
// 2 a scroll by a page step (20 pixels) both ways, back and forth. And the pyramid's build
// for the photograph.
#include <stdlib.h>

#include <utility>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <benchmark/benchmark.h>

#include "image/DibImage.h"
#include "BenchPrompts.h"
#include "platform/qt/QtDeviceContext.h"
#include "ui/CTextureDlg.h"
#include "ui/RecordingWindow.h"
#include "ui/qt/CPreviewView.h"
#include "ui/qt/CSourceView.h"
#include "ui/qt/ViewPyramid.h"

namespace {

constexpr int kViewWidth = 1000;
constexpr int kViewHeight = 700;

DibImage MakePicture(int width, int height) {
  DibImage image;
  if (!image.Create(width, height, Bgr, Depth8u, BottomUp)) abort();
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.PictureRow(y);
    for (int x = 0; x < 3 * width; ++x) row[x] = static_cast<uint8_t>(x * 7 + y * 3);
  }
  return image;
}

const DibImage& Photo() {
  static const DibImage photo = MakePicture(6000, 4000);
  return photo;
}
const DibImage& Texture() {
  static const DibImage texture = MakePicture(2048, 2048);
  return texture;
}

double ZoomOf(int which, const DibImage& image) {
  if (which == 0) {
    return std::min(double(kViewWidth) / image.Width(), double(kViewHeight) / image.Height());
  }
  if (which == 3) return 0.5;
  return which == 1 ? 1.0 : 8.0;
}

// The dialog's side of the views: the outline lives in the dialog.
struct Scene {
  BenchPrompts prompts;
  RecordingWindow window;
  CTextureDlg dialog{prompts};
  QWidget host;
  CSourceView* source = new CSourceView(&host);
  CPreviewView* preview = new CPreviewView(&host);
  QImage target{kViewWidth + 40, kViewHeight + 40, QImage::Format_RGB32};

  Scene() {
    dialog.AttachWindow(&window);
    host.resize(2 * kViewWidth + 100, kViewHeight + 100);
    const int frame = source->frameWidth();
    source->setGeometry(0, 0, kViewWidth + 2 * frame, kViewHeight + 2 * frame);
    preview->setGeometry(kViewWidth + 50, 0, kViewWidth + 2 * frame, kViewHeight + 2 * frame);
    source->SetOwner(&dialog);
    preview->SetOwner(&dialog);
    host.show();
    if (!QTest::qWaitForWindowExposed(&host)) abort();
  }
  // A complete outline around the middle of what the view shows.
  void Outline(const ZoomView& view) {
    Quadrangle& q = dialog.Outline();
    const Point c = view.ScreenToImage({kViewWidth / 2, kViewHeight / 2});
    const int dx = std::max(2, int(300 / view.Zoom()));
    const int dy = std::max(2, int(200 / view.Zoom()));
    q.corners[0] = {c.x - dx, c.y - dy};
    q.corners[1] = {c.x + dx, c.y - dy / 2};
    q.corners[2] = {c.x + dx, c.y + dy};
    q.corners[3] = {c.x - dx, c.y + dy / 2};
    q.cornerCount = 4;
    q.editState = -1;
  }
};

Scene& TheScene() {
  static Scene* scene = new Scene;
  return *scene;
}

void Paint(QWidget& view, QImage& target) {
  view.render(&target, QPoint(), QRegion(), QWidget::RenderFlags());
}

// What comes before each paint of a view, as "fresh" says.
class Freshener {
 public:
  Freshener(ZoomViewWidget& view, double zoom, int fresh) : view_(view), zoom_(zoom), fresh_(fresh) {}
  void Step() {
    ++turn_;
    if (fresh_ == 1) {
      view_.SetZoom((turn_ & 1) ? zoom_ * (1 - 1e-6) : zoom_);
    } else if (fresh_ == 2) {
      const auto action = (turn_ & 1) ? QAbstractSlider::SliderPageStepAdd : QAbstractSlider::SliderPageStepSub;
      for (QScrollBar* bar : view_.findChildren<QScrollBar*>()) bar->triggerAction(action);
    }
  }

 private:
  ZoomViewWidget& view_;
  double zoom_;
  int fresh_;
  int turn_ = 0;
};

void BM_SourceView(benchmark::State& state) {
  Scene& s = TheScene();
  const DibImage& photo = Photo();
  const double zoom = ZoomOf(int(state.range(0)), photo);
  s.source->SetImage(photo);
  s.source->SetZoom(zoom);
  s.Outline(s.source->Mechanics());
  Freshener fresh(*s.source, zoom, int(state.range(2)));
  const bool held = state.range(1) != 0;
  if (held) {
    // Grab corner 1 and keep it held: the pointer is hidden and the loupe shows.
    const Point corner = s.source->Mechanics().ImageToScreen(s.dialog.Outline().corners[1]);
    const QPoint at = s.source->contentsRect().topLeft() + QPoint(corner.x, corner.y);
    QTest::mouseMove(s.source, at);
    QTest::mousePress(s.source, Qt::LeftButton, {}, at);
    QTest::mouseMove(s.source, at + QPoint(1, 1));
  }
  for (auto _ : state) {
    fresh.Step();
    Paint(*s.source, s.target);
  }
  if (held) {
    if (!s.source->Loupe().shown) state.SkipWithError("the loupe did not show");
    s.dialog.Outline().editState = -1;  // let go without completing anything
    QTest::mouseRelease(s.source, Qt::LeftButton, {}, QPoint(1, 1));
  }
}

void BM_PreviewView(benchmark::State& state) {
  Scene& s = TheScene();
  const DibImage& texture = Texture();
  const double zoom = ZoomOf(int(state.range(0)), texture);
  s.preview->SetImage(texture);
  s.preview->SetZoom(zoom);
  Freshener fresh(*s.preview, zoom, int(state.range(1)));
  for (auto _ : state) {
    fresh.Step();
    Paint(*s.preview, s.target);
  }
}

// The peer: the visible rows of the picture wrapped where they lie, drawn with drawImage
// onto the view's area, mirrored for the bottom-up rows.
void PeerPaint(const DibImage& image, const ZoomView& view, QImage& target) {
  const PaintPlan plan = view.Plan();
  const int rows = plan.y1 - plan.y0 + 1;
  const uint8_t* lowest = image.PictureRow(plan.y1);  // bottom-up: the last row is lowest
  const QImage part(lowest, image.Width(), rows, image.RowStride(), QImage::Format_BGR888);
  QPainter painter(&target);
  const QRectF to(plan.destination.left, plan.destination.top, plan.destination.Width(),
                  plan.destination.Height());
  painter.setTransform(QTransform(1, 0, 0, -1, 0, to.top() + to.bottom()));
  painter.drawImage(to, part, QRectF(plan.x0, 0, plan.x1 - plan.x0 + 1, rows));
}

void BM_Peer(benchmark::State& state) {
  Scene& s = TheScene();
  const bool photo = state.range(1) == 0;
  const DibImage& image = photo ? Photo() : Texture();
  ZoomView view;
  view.SetImageSize(image.Width(), image.Height());
  view.SetZoom(ZoomOf(int(state.range(0)), image), kViewWidth, kViewHeight, 17);
  int turn = 0;
  for (auto _ : state) {
    // Scrolled as the views are, where the picture does not fit.
    const int d = (++turn & 1) ? ZoomView::kPageStep : -ZoomView::kPageStep;
    view.Scroll(ScrollAxis::Horizontal, d > 0 ? ScrollAction::PageForward : ScrollAction::PageBack, 0);
    view.Scroll(ScrollAxis::Vertical, d > 0 ? ScrollAction::PageForward : ScrollAction::PageBack, 0);
    PeerPaint(image, view, s.target);
  }
}

// The reductions both views draw from below 100 %, made once for each picture they are
// given; the goal is at most 0.3 of the photograph's decode (bench_dialog's BM_BareDecode).
void BM_PyramidBuild(benchmark::State& state) {
  const DibImage& photo = Photo();
  ViewPyramid pyramid;
  for (auto _ : state) {
    pyramid.Build(photo);
    benchmark::DoNotOptimize(pyramid.LevelCount());
  }
}
BENCHMARK(BM_PyramidBuild)->Unit(benchmark::kMillisecond);

const char* const kZoomNames[] = {"fit", "100", "800", "50"};

void SourceArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"zoom", "held", "fresh"});
  for (int zoom = 0; zoom < 4; ++zoom)
    for (const auto& [held, fresh] : {std::pair{0, 0}, {1, 0}, {0, 1}, {0, 2}})
      b->Args({zoom, held, fresh});
}

void PreviewArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"zoom", "fresh"});
  for (int zoom = 0; zoom < 4; ++zoom)
    for (int fresh = 0; fresh < 3; ++fresh) b->Args({zoom, fresh});
}

void PeerArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"zoom", "texture"});
  for (int zoom = 0; zoom < 4; ++zoom)
    for (int texture = 0; texture < 2; ++texture) b->Args({zoom, texture});
}

BENCHMARK(BM_SourceView)->Apply(SourceArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreviewView)->Apply(PreviewArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Peer)->Apply(PeerArgs)->Unit(benchmark::kMicrosecond);

}  // namespace
