/*
 * Turns mouse events into panning and coordinate text while an image is loaded. Positions pass
 * through ToClient before view_ or the owner's coordinate pane uses them, and the press, move and
 * release handlers finish with UpdateCursor, so the cursor follows the panning state. Without an
 * owner, panning still works.
 */
#include "ui/qt/CPreviewView.h"

#include <QMouseEvent>

#include "ui/CTextureDlg.h"
#include "ui/CornerEditor.h"

CPreviewView::CPreviewView(QWidget* parent) : ZoomViewWidget(parent) {}

void CPreviewView::mousePressEvent(QMouseEvent* event) {
  if (!loaded_) return;
  const Point p = ToClient(event->position());
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  if (event->button() == Qt::RightButton || (event->button() == Qt::LeftButton && shift)) {
    view_.StartPan(p);
  } else if (event->button() == Qt::LeftButton) {
    view_.EndPan();
  }
  UpdateCursor();
}

void CPreviewView::mouseMoveEvent(QMouseEvent* event) {
  if (!loaded_) return;
  const Point p = ToClient(event->position());
  if (LeftClient(p)) return;
  if (owner_ != nullptr) {
    owner_->SetCoordinateText(view_.InsideImage(p) ? CoordinateText(view_.ScreenToImage(p))
                                                   : std::string());
  }
  PanMove(*event, p);  // any other move leaves the panning flag as it is
  UpdateCursor();
}

void CPreviewView::mouseReleaseEvent(QMouseEvent* event) {
  if (!loaded_) return;
  if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) view_.EndPan();
  UpdateCursor();
}

void CPreviewView::leaveEvent(QEvent* event) {
  // OnLeave is skipped when HasLeft() already reports the leave, and ClearLeft then resets that
  // mark for the pointer's next visit.
  if (!HasLeft()) OnLeave();
  ClearLeft();
  ZoomViewWidget::leaveEvent(event);
}

void CPreviewView::OnLeave() {
  if (!loaded_) return;
  if (owner_ != nullptr) owner_->SetCoordinateText("");
  view_.EndPan();
  UpdateCursor();
}
