/*
 * Joins a ZoomView, which holds the zoom, scroll and bar numbers, to a Qt frame with two scroll
 * bars. Zooming, resizing and panning change view_ first; its results are then copied to the bars,
 * and a repaint asks view_ for the part to draw. Bar actions run the other way: the bar reports,
 * view_ decides the position, and the bar is set to it. The client area is derived from which bars
 * are hidden, so view_ and the bars have to be brought into step before anything measures it
 * again. SetImage alone neither lays out nor repaints; SetZoom has to follow.
 */
#include "ui/qt/ZoomViewWidget.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include "image/DibImage.h"
#include "platform/qt/QtDeviceContext.h"
#include "ui/qt/resources/Artwork.h"

namespace {

constexpr platform::Colour kWhite{255, 255, 255};

int BarThickness(const QWidget& widget) {
  return widget.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &widget);
}

}  // namespace

ZoomViewWidget::ZoomViewWidget(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setLineWidth(1);
  setMouseTracking(true);
  // Qt no longer clears the background before a paint, so paintEvent has to cover the whole widget
  // itself: frame, bar corner, white and picture.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  horizontal_ = new QScrollBar(Qt::Horizontal, this);
  vertical_ = new QScrollBar(Qt::Vertical, this);
  for (QScrollBar* bar : {horizontal_, vertical_}) {
    bar->hide();
    // A child without a cursor of its own shows its parent's, so the panning hand would otherwise
    // appear over the bars too.
    bar->setCursor(Qt::ArrowCursor);
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setSingleStep(ZoomView::kLineStep);
    bar->installEventFilter(this);
  }
  connect(horizontal_, &QAbstractSlider::actionTriggered, this,
          [this](int action) { OnBarAction(ScrollAxis::Horizontal, action); });
  connect(vertical_, &QAbstractSlider::actionTriggered, this,
          [this](int action) { OnBarAction(ScrollAxis::Vertical, action); });
  setCursor(Qt::ArrowCursor);
}

// Tests isHidden rather than isVisible, because a bar that is to be shown still counts as not
// visible until the window itself is on screen.
QRect ZoomViewWidget::ClientArea() const {
  QRect area = contentsRect();
  if (!horizontal_->isHidden()) area.setHeight(area.height() - horizontal_->height());
  if (!vertical_->isHidden()) area.setWidth(area.width() - vertical_->width());
  return area;
}

Point ZoomViewWidget::ToClient(const QPointF& position) const {
  const QPoint p = position.toPoint() - contentsRect().topLeft();
  return {p.x(), p.y()};
}

bool ZoomViewWidget::InClient(Point p) const {
  const QRect area = ClientArea();
  return p.x >= 0 && p.y >= 0 && p.x < area.width() && p.y < area.height();
}

// left_ lets OnLeave run once for each departure, however many moves follow outside; a move back
// inside rearms it. eventFilter shares the flag, so going out over a bar is not reported twice.
bool ZoomViewWidget::LeftClient(Point client) {
  if (InClient(client)) {
    left_ = false;
    return false;
  }
  if (!left_) {
    left_ = true;
    OnLeave();
  }
  return true;
}

bool ZoomViewWidget::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Enter && !left_ && (watched == horizontal_ || watched == vertical_)) {
    left_ = true;
    OnLeave();
  }
  return QFrame::eventFilter(watched, event);
}

// Only the address is kept, but the pyramid is built from the pixels as they are now, so a picture
// changed in place has to be handed over again.
void ZoomViewWidget::SetImage(const DibImage& image) {
  image_ = &image;
  loaded_ = true;
  pyramid_.Build(image);
  view_.SetImageSize(image.Width(), image.Height());
}

void ZoomViewWidget::Empty() {
  loaded_ = false;
  image_ = nullptr;
  pyramid_.Clear();
  horizontal_->hide();
  vertical_->hide();
  update();
}

void ZoomViewWidget::SetZoom(double factor) {
  Layout(factor);
  update();
}

void ZoomViewWidget::SetZoomAbout(double factor, Point client) {
  const QRect area = ClientArea();
  view_.SetZoomAbout(factor, client, area.width(), area.height(), BarThickness(*this));
  ApplyBars();
  update();
}

// Does not ask for a repaint, since a resize brings one anyway; SetZoom adds its own.
void ZoomViewWidget::Layout(double factor) {
  const QRect client = ClientArea();
  view_.SetZoom(factor, client.width(), client.height(), BarThickness(*this));
  ApplyBars();
}

void ZoomViewWidget::ApplyBars() {
  const QRect contents = contentsRect();
  const ScrollBarState& h = view_.HorizontalBar();
  const ScrollBarState& v = view_.VerticalBar();
  const int thickness = view_.Thickness();
  const int clientW = contents.width() - (v.shown ? thickness : 0);
  const int clientH = contents.height() - (h.shown ? thickness : 0);
  auto set = [](QScrollBar* bar, const ScrollBarState& state, const QRect& where) {
    if (!state.shown) {
      bar->hide();
      return;
    }
    const QSignalBlocker quiet(bar);
    // The state's maximum is the last unit covered, Qt's is the last position the bar can take.
    // With maximum 999 and page 400 the range ends at 600, where the page covers 600 to 999. The
    // range is set before the value because Qt clamps a value to the current range.
    bar->setRange(0, std::max(0, state.maximum + 1 - state.page));
    bar->setPageStep(state.page);
    bar->setValue(state.position);
    bar->setGeometry(where);
    bar->show();
  };
  set(horizontal_, h, QRect(contents.left(), contents.top() + clientH, clientW, thickness));
  set(vertical_, v, QRect(contents.left() + clientW, contents.top(), thickness, clientH));
}

void ZoomViewWidget::ShowBarPositions() {
  const QSignalBlocker quietH(horizontal_);
  const QSignalBlocker quietV(vertical_);
  horizontal_->setValue(view_.ScrollX());
  vertical_->setValue(view_.ScrollY());
}

bool ZoomViewWidget::PanMove(const QMouseEvent& event, Point client) {
  const Qt::MouseButtons buttons = event.buttons();
  const bool shift = event.modifiers() & Qt::ShiftModifier;
  const bool panButtons = (buttons & Qt::RightButton) || (shift && (buttons & Qt::LeftButton));
  if (!view_.Panning() || !panButtons) return false;
  if (view_.PanTo(client)) {
    ShowBarPositions();
    update();
  }
  // True means the move belonged to the pan, even if the picture could go no further.
  return true;
}

// Runs inside actionTriggered, when Qt has already moved sliderPosition but not yet the value.
// Setting the position again here therefore replaces Qt's own step, and Qt then takes it over as
// the value.
void ZoomViewWidget::OnBarAction(ScrollAxis axis, int action) {
  QScrollBar* bar = axis == ScrollAxis::Horizontal ? horizontal_ : vertical_;
  ScrollAction step;
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: step = ScrollAction::LineForward; break;
    case QAbstractSlider::SliderSingleStepSub: step = ScrollAction::LineBack; break;
    case QAbstractSlider::SliderPageStepAdd: step = ScrollAction::PageForward; break;
    case QAbstractSlider::SliderPageStepSub: step = ScrollAction::PageBack; break;
    case QAbstractSlider::SliderToMinimum: step = ScrollAction::ToStart; break;
    case QAbstractSlider::SliderToMaximum: step = ScrollAction::ToEnd; break;
    case QAbstractSlider::SliderMove: step = ScrollAction::Thumb; break;
    default: return;
  }
  if (!loaded_) return;
  const int before = axis == ScrollAxis::Horizontal ? view_.ScrollX() : view_.ScrollY();
  view_.Scroll(axis, step, bar->sliderPosition());
  const int after = axis == ScrollAxis::Horizontal ? view_.ScrollX() : view_.ScrollY();
  // The bar moves where the rule says, not by its own steps.
  bar->setSliderPosition(after);
  if (after != before) update();
}

Rect ZoomViewWidget::ViewportRect() const {
  const QRect client = ClientArea();
  return view_.ViewportRect(client.width(), client.height());
}

void ZoomViewWidget::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  if (loaded_) {
    Layout(view_.Zoom());
  } else {
    horizontal_->hide();
    vertical_->hide();
  }
}

void ZoomViewWidget::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

QCursor ZoomViewWidget::CurrentCursor() const {
  return view_.Panning() ? artwork::Cursor(artwork::kOpenHandCursor) : QCursor(Qt::ArrowCursor);
}

void ZoomViewWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(&painter);
  const QRect client = ClientArea();
  if (!horizontal_->isHidden() && !vertical_->isHidden()) {
    // The square where the two bars meet.
    painter.fillRect(QRect(client.right() + 1, client.bottom() + 1, vertical_->width(),
                           horizontal_->height()),
                     palette().color(QPalette::Window));
  }
  // The clip is set before the translation because client is in widget coordinates; from the
  // translation on, (0, 0) is the client area's top left.
  painter.setClipRect(client);
  painter.translate(client.topLeft());
  platform::qt::QtDeviceContext dc(painter);
  const platform::PixelRect all{0, 0, client.width(), client.height()};
  if (loaded_ && image_ != nullptr) {
    const PaintPlan plan = view_.Plan();
    if (plan.x1 >= plan.x0 && plan.y1 >= plan.y0) {
      // White where the picture leaves the client area uncovered, then the picture.
      const Rect& d = plan.destination;
      // The top and bottom bands span the full width, the side bands only the rows between. In a
      // 400 x 300 client with the picture at x 50 to 350, y -20 to 280, the top band is empty, the
      // bottom one covers rows 280 to 300, and the sides cover x 0 to 50 and 350 to 400 down to
      // row 280.
      const int top = std::max(d.top, 0), bottom = std::min(d.bottom, all.bottom);
      dc.FillSolid({0, 0, all.right, top}, kWhite);
      dc.FillSolid({0, bottom, all.right, all.bottom}, kWhite);
      dc.FillSolid({0, top, std::max(d.left, 0), bottom}, kWhite);
      dc.FillSolid({std::min(d.right, all.right), top, all.right, bottom}, kWhite);
      // Reductions are filtered from the pyramid, and 100 % is copied through it, which
      // keeps what it showed for repaints; enlargements stay nearest-pixel.
      if (!pyramid_.Draw(painter, *image_, view_))
        image_->DrawClipped(dc, d.left, d.top, plan.x0, plan.y0, plan.x1, plan.y1, d.Width(),
                            d.Height());
    } else {
      dc.FillSolid(all, kWhite);
    }
    // Comes after the picture so that the overlay lies on top, still clipped to the client area
    // and in its coordinates.
    PaintOverlay(dc);
  } else {
    dc.FillSolid(all, kWhite);
    PaintEmpty(dc);
  }
}
