#pragma once
#include "ui/qt/ZoomViewWidget.h"

// The right pane of the main dialog: the texture at the dialog's preview zoom. The mouse
// only pans (right button, or Shift with the left) and reads the texture pixel under the
// pointer into the dialog's coordinate pane.
//
// The main dialog creates it over frame 3018, calls SetOwner once, SetImage with the
// dialog's texture after every build followed by SetZoom(factor) from its zoom logic, and
// ShowEmpty when the texture is dropped; ViewportRect() feeds the fit factor.
class CPreviewView : public ZoomViewWidget {
 public:
  explicit CPreviewView(QWidget* parent = nullptr);
  void ShowEmpty() { Empty(); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void OnLeave() override;
};
