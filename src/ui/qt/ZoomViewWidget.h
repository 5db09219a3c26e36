#pragma once
#include <QFrame>

#include "ui/ZoomView.h"
#include "ui/qt/ViewPyramid.h"

class CTextureDlg;
class DibImage;
class QMouseEvent;
class QScrollBar;
namespace platform::qt {
class QtDeviceContext;
}

// The window side both image views share: a framed child window with its own two scroll
// bars, whose zoom, scroll and pan rules are ZoomView's. It shows the dialog's image
// without copying it (the dialog hands it over again after every change) and paints, over
// a white client area, the part the viewport shows.
//
// How the main dialog drives a view: create it as a child over its frame control, SetOwner
// with the CTextureDlg, then SetImage (no redraw) followed by SetZoom(factor) with the
// factor the dialog's zoom logic chose; ShowEmpty drops the image; ViewportRect() is the
// area a picture could use without scroll bars, for the fit factor; Redraw() repaints.
class ZoomViewWidget : public QFrame {
 public:
  explicit ZoomViewWidget(QWidget* parent);

  void SetOwner(CTextureDlg* owner) { owner_ = owner; }
  // Shows the image from the next SetZoom on; the image must stay alive until the next
  // SetImage or ShowEmpty.
  void SetImage(const DibImage& image);
  void SetZoom(double factor);
  // SetZoom keeping the picture's point under a client point there.
  void SetZoomAbout(double factor, Point client);
  Rect ViewportRect() const;
  void Redraw() { update(); }

  bool ImageLoaded() const { return loaded_; }
  const ZoomView& Mechanics() const { return view_; }
  const ViewPyramid& Pyramid() const { return pyramid_; }
  // The client area (without frame and scroll bars) in widget coordinates.
  QRect ClientArea() const;
  // The cursor the view shows now.
  virtual QCursor CurrentCursor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // The right button pans here: the dialog's context menu is not offered over a view.
  void contextMenuEvent(QContextMenuEvent* event) override;
  // The pointer moving onto a scroll bar leaves the client area.
  bool eventFilter(QObject* watched, QEvent* event) override;

  // Drops the image: the view paints white (and what PaintEmpty adds).
  void Empty();
  Point ToClient(const QPointF& widgetPosition) const;
  bool InClient(Point client) const;
  void ShowBarPositions();
  // A move while panning with the right button, or Shift and the left, held: the picture
  // follows the pointer. False for any other move, which it leaves alone.
  bool PanMove(const QMouseEvent& event, Point client);
  void UpdateCursor() { setCursor(CurrentCursor()); }
  // While the button is held Qt keeps sending the moves outside; leaving the client area
  // then counts as the pointer leaving the view. True for a move that is such a leave, or
  // one that comes after it.
  bool LeftClient(Point client);
  bool HasLeft() const { return left_; }
  void ClearLeft() { left_ = false; }

  virtual void PaintOverlay(platform::qt::QtDeviceContext& /*dc*/) {}
  virtual void PaintEmpty(platform::qt::QtDeviceContext& /*dc*/) {}
  virtual void OnLeave() {}

  CTextureDlg* owner_ = nullptr;
  const DibImage* image_ = nullptr;
  bool loaded_ = false;
  ZoomView view_;

 private:
  void Layout(double factor);
  void ApplyBars();
  void OnBarAction(ScrollAxis axis, int action);

  QScrollBar* horizontal_;
  QScrollBar* vertical_;
  ViewPyramid pyramid_;
  bool left_ = false;
};
