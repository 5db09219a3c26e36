/*
 * Edits the four corners of the outline over a photograph and pans or scrolls the view beneath
 * them. The press and move handlers record pointer_, then give the event either to view_ for
 * panning or to editor_ for the corners; painting reads the outline back from the owner. Two
 * timers serve a drag: one limits preview requests, the other scrolls while the pointer rests near
 * an edge. SetOwner must come before mouse input has an effect, since it creates the editor.
 */
#include "ui/qt/CSourceView.h"

#include <QMouseEvent>

#include "image/DibImage.h"
#include "platform/qt/QtDeviceContext.h"
#include "ui/CTextureDlg.h"
#include "ui/qt/resources/Artwork.h"

namespace {

constexpr platform::Colour kRed{255, 0, 0};
constexpr platform::Colour kWhite{255, 255, 255};
constexpr platform::Colour kBlack{0, 0, 0};
constexpr platform::Colour kCross{0, 200, 255};

platform::PixelRect Square(Point centre, int r) {
  return {centre.x - r, centre.y - r, centre.x + r, centre.y + r};
}

}  // namespace

// About one frame of a 60 Hz screen.
constexpr int kFrameMs = 16;
// The band along the client area's edges where a held corner scrolls the view, and the
// most it scrolls a frame, in screen pixels.
constexpr int kScrollBand = 16;
constexpr int kScrollStep = 24;

CSourceView::CSourceView(QWidget* parent) : ZoomViewWidget(parent) {
  previewTimer_.setSingleShot(true);
  previewTimer_.setInterval(kFrameMs);
  connect(&previewTimer_, &QTimer::timeout, this, [this] {
    if (owner_ != nullptr && Holding()) owner_->PreviewWhileDragging();
  });
  scrollTimer_.setInterval(kFrameMs);
  connect(&scrollTimer_, &QTimer::timeout, this, [this] { AutoScroll(); });
}

void CSourceView::SchedulePreview() {
  // A timer already running is left alone: restarting it on each move would put the preview off
  // until the pointer paused.
  if (owner_ != nullptr && owner_->Outline().cornerCount == 4 && !previewTimer_.isActive())
    previewTimer_.start();
}

namespace {

// How far into the band a coordinate lies, as a signed step: 0 outside the band.
int BandStep(int v, int size) {
  // In a view of 32 pixels or less the two bands would meet or overlap, so it never scrolls.
  if (size <= 2 * kScrollBand) return 0;
  if (v < kScrollBand) return -((kScrollBand - v) * kScrollStep / kScrollBand + 1);
  // The + 1 keeps the band's innermost pixel from giving 0. With size 100, v 84 gives 1 and v 99
  // gives 15 * 24 / 16 + 1 = 23.
  if (v >= size - kScrollBand) return (v - (size - kScrollBand)) * kScrollStep / kScrollBand + 1;
  return 0;
}

}  // namespace

void CSourceView::AutoScroll() {
  const QRect area = ClientArea();
  const int dx = BandStep(pointer_.x, area.width());
  const int dy = BandStep(pointer_.y, area.height());
  // ScrollBy stands last so that the view moves only once the other conditions hold. When it
  // returns false the timer stops too, and a later move inside the band starts it again.
  if (!Holding() || !pointerInside_ || (dx == 0 && dy == 0) || !view_.ScrollBy(dx, dy)) {
    scrollTimer_.stop();
    return;
  }
  ShowBarPositions();
  // The pointer rests while the photograph moves under it, so the same position is applied again
  // to carry the corner along.
  editor_->Move(pointer_);
  SchedulePreview();
  update();
}

void CSourceView::SetOwner(CTextureDlg* owner) {
  owner_ = owner;
  editor_ = owner != nullptr ? std::make_unique<CornerEditor>(*owner, view_) : nullptr;
}

void CSourceView::ShowEmpty(bool withNotice) {
  // Set before Empty() because PaintEmpty decides on the notice by it.
  loadFailed_ = withNotice;
  Empty();
}

bool CSourceView::Holding() const { return editor_ != nullptr && editor_->Holding(); }

QCursor CSourceView::CurrentCursor() const {
  if (view_.Panning()) return artwork::Cursor(artwork::kOpenHandCursor);
  if (Holding()) return artwork::Cursor(artwork::kTransparentCursor);
  return QCursor(Qt::ArrowCursor);
}

void CSourceView::mousePressEvent(QMouseEvent* event) {
  if (!loaded_ || editor_ == nullptr) return;
  const Point p = ToClient(event->position());
  pointer_ = p;
  pointerInside_ = InClient(p);
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  if (event->button() == Qt::RightButton || (event->button() == Qt::LeftButton && shift)) {
    view_.StartPan(p);
  } else if (event->button() == Qt::LeftButton) {
    view_.EndPan();
    if (editor_->Press(p)) update();
  }
  UpdateCursor();
}

void CSourceView::mouseMoveEvent(QMouseEvent* event) {
  if (!loaded_ || editor_ == nullptr) return;
  const Point p = ToClient(event->position());
  if (LeftClient(p)) return;
  pointer_ = p;
  pointerInside_ = true;
  owner_->SetCoordinateText(editor_->CoordinateText(p));
  if (!PanMove(*event, p)) {
    view_.EndPan();
    // While a corner is held the view is redrawn even if Move reports nothing, since the loupe is
    // planned from pointer_.
    if (editor_->Move(p) || Holding()) update();
    if (Holding()) {
      SchedulePreview();
      const QRect area = ClientArea();
      if ((BandStep(p.x, area.width()) != 0 || BandStep(p.y, area.height()) != 0) &&
          !scrollTimer_.isActive())
        scrollTimer_.start();
    }
  }
  UpdateCursor();
}

void CSourceView::mouseReleaseEvent(QMouseEvent* event) {
  if (!loaded_ || editor_ == nullptr) return;
  if (event->button() == Qt::LeftButton) {
    view_.EndPan();
    previewTimer_.stop();
    scrollTimer_.stop();
    if (editor_->Release()) update();
  } else if (event->button() == Qt::RightButton) {
    // Just the pan ends; a held corner is left to the left button's release.
    view_.EndPan();
  }
  UpdateCursor();
}

void CSourceView::leaveEvent(QEvent* event) {
  if (!HasLeft()) OnLeave();
  ClearLeft();
  ZoomViewWidget::leaveEvent(event);
}

void CSourceView::OnLeave() {
  // Cleared before the early return, so that the flag is right without an image too.
  pointerInside_ = false;
  if (!loaded_ || editor_ == nullptr) return;
  view_.EndPan();
  previewTimer_.stop();
  scrollTimer_.stop();
  editor_->Leave();
  update();
  UpdateCursor();
}

void CSourceView::PaintEmpty(platform::qt::QtDeviceContext& dc) {
  loupe_ = {};
  if (!loadFailed_) return;
  const QRect client = ClientArea();
  dc.SetTextColour(kBlack);
  dc.DrawTextCentred({0, 0, client.width(), client.height()}, "Image loading failed.");
}

void CSourceView::PaintOverlay(platform::qt::QtDeviceContext& dc) {
  // Cleared on each paint so that Loupe() does not report a loupe from an earlier one.
  loupe_ = {};
  if (owner_ == nullptr) return;
  const Quadrangle& q = owner_->Outline();
  const int count = std::min(q.cornerCount, 4);
  dc.SetPen(kRed);
  if (count > 1) {
    // Four corners and the first repeated, which closes the outline; with two or three corners the
    // line stays open.
    platform::PixelPoint points[5];
    for (int i = 0; i < count; ++i) {
      const Point s = view_.ImageToScreen(q.corners[i]);
      points[i] = {s.x, s.y};
    }
    int n = count;
    if (count == 4) points[n++] = points[0];
    dc.Polyline(points, n);
  }
  const int r = CornerEditor::kMarkerRadius;
  for (int i = 0; i < count; ++i) {
    const Point s = view_.ImageToScreen(q.corners[i]);
    if (i == q.activeCorner && q.editState == 1) {
      dc.MoveTo(s.x - r, s.y);
      dc.LineTo(s.x + r, s.y);
      dc.MoveTo(s.x, s.y - r);
      dc.LineTo(s.x, s.y + r);
    } else if (i == q.activeCorner && q.editState == 0) {
      dc.Arc(Square(s, r));
    } else {
      dc.Ellipse(Square(s, r), kWhite);
    }
  }
  if (q.editState == 1 && pointerInside_) PaintLoupe(dc);
}

void CSourceView::PaintLoupe(platform::qt::QtDeviceContext& dc) {
  const Quadrangle& q = owner_->Outline();
  loupe_ = PlanLoupe(view_, pointer_, q.corners, std::min(q.cornerCount, 4), q.activeCorner);
  if (!loupe_.shown) return;
  const Rect& inset = loupe_.inset;
  dc.FillSolid({inset.left, inset.top, inset.right, inset.bottom}, kWhite);
  const PaintPlan& px = loupe_.pixels;
  // The pixel bounds are inclusive: x0 equal to x1 is one column, and x1 below x0 means nothing to
  // draw.
  if (px.x1 >= px.x0 && px.y1 >= px.y0) {
    const Rect& d = px.destination;
    image_->DrawClipped(dc, d.left, d.top, px.x0, px.y0, px.x1, px.y1, d.Width(), d.Height());
  }
  // The cross: arms from the inset's edges up to the corner's pixel, which stays visible
  // inside a thin frame.
  const Rect& cell = loupe_.cell;
  const Point c = loupe_.centre;
  dc.SetPen(kCross);
  dc.MoveTo(inset.left, c.y);
  // With cell.left at 50 this arm is drawn to 48, clear of the frame whose left edge is 49.
  dc.LineTo(cell.left - 2, c.y);
  dc.MoveTo(cell.right + 1, c.y);
  dc.LineTo(inset.right - 1, c.y);
  dc.MoveTo(c.x, inset.top);
  dc.LineTo(c.x, cell.top - 2);
  dc.MoveTo(c.x, cell.bottom + 1);
  dc.LineTo(c.x, inset.bottom - 1);
  // The outline's edges over the cross, then the corner's pixel over both.
  dc.SetPen(kRed);
  // Edges come as pairs of end points; testing i + 1 against size() passes over an empty list or
  // an unpaired last point.
  for (size_t i = 0; i + 1 < loupe_.edges.size(); i += 2) {
    dc.MoveTo(loupe_.edges[i].x, loupe_.edges[i].y);
    dc.LineTo(loupe_.edges[i + 1].x, loupe_.edges[i + 1].y);
  }
  const Point corner = q.corners[q.activeCorner];
  image_->DrawClipped(dc, cell.left, cell.top, corner.x, corner.y, corner.x, corner.y,
                      cell.Width(), cell.Height());
  dc.Frame({cell.left - 1, cell.top - 1, cell.right + 1, cell.bottom + 1}, kCross);
  dc.Frame({inset.left, inset.top, inset.right, inset.bottom}, kBlack);
}
