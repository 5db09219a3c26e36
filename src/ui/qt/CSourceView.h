#pragma once
#include <memory>

#include <QTimer>

#include "ui/CornerEditor.h"
#include "ui/Loupe.h"
#include "ui/qt/ZoomViewWidget.h"

// The left pane of the main dialog: the photograph at the dialog's source zoom, with the
// outline of the wall over it. Left clicks place and drag the four corners (the dialog's
// outline and history, its quadrangle-complete step, step text, Clear button and
// coordinate pane are reached through the CTextureDlg given to SetOwner); the right
// button, or Shift with the left, pans. While a corner is held the pointer is hidden and a
// loupe shows the photograph's own pixels around it; the preview follows a corner of a
// complete outline as it is dragged, and a corner held near the view's edge scrolls the view.
//
// The main dialog creates it over frame 3019, calls SetOwner once, SetImage with the
// dialog's photograph after every load followed by SetZoom(factor) (the fit or a zoom
// step, from the dialog's zoom logic), ShowEmpty(true) after a failed load and
// ShowEmpty(false) to drop the photograph; ViewportRect() feeds the fit factor.
class CSourceView : public ZoomViewWidget {
 public:
  explicit CSourceView(QWidget* parent = nullptr);

  void SetOwner(CTextureDlg* owner);
  // No image; with the notice "Image loading failed." in the middle of the white area.
  void ShowEmpty(bool withNotice);
  bool LoadFailed() const { return loadFailed_; }
  // The loupe as the last paint drew it (not shown while no corner is held).
  const LoupePlan& Loupe() const { return loupe_; }
  QCursor CurrentCursor() const override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void PaintOverlay(platform::qt::QtDeviceContext& dc) override;
  void PaintEmpty(platform::qt::QtDeviceContext& dc) override;
  void OnLeave() override;

 private:
  void PaintLoupe(platform::qt::QtDeviceContext& dc);
  bool Holding() const;

  // Asks for the preview of the outline being dragged; called at most once a frame.
  void SchedulePreview();
  // While a held corner rests in the band along the client area's edge, the view scrolls
  // towards that edge and the corner follows the pointer over the photograph.
  void AutoScroll();

  std::unique_ptr<CornerEditor> editor_;
  QTimer previewTimer_;
  QTimer scrollTimer_;
  bool loadFailed_ = false;
  Point pointer_;
  bool pointerInside_ = false;
  LoupePlan loupe_;
};
