#pragma once
#include <QAbstractButton>
#include <QPixmap>

// A flat icon push button: a light line along its top and left while the mouse is over it,
// a dark one while it is pressed, none otherwise; a disabled button (or one without an
// enabled icon) shows its disabled icon and no edge.
//
// The main dialog gets it from its template (kind IconButton, by number), calls SetIcons
// with the pair of icon numbers at every run start, and receives its clicks as commands of
// the button's number. Keyboard clicks (Space) work as on any button; the button with the
// keyboard focus shows a dotted frame inside its edge.
class CHoverButton : public QAbstractButton {
 public:
  static constexpr int kNormal = 0;
  static constexpr int kOver = 1;
  static constexpr int kPressed = 2;

  explicit CHoverButton(QWidget* parent = nullptr);

  // The icons by resource number; a number that is no icon leaves that icon empty.
  void SetIcons(int enabledIcon, int disabledIcon);
  int State() const { return state_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  int state_ = kNormal;
  QPixmap enabledIcon_;
  QPixmap disabledIcon_;
};
