/*
 * Draws an icon button whose edge follows the mouse. The mouse handlers record the situation in
 * state_ and request a repaint, and paintEvent picks the icon and edge colours from it. Each
 * handler then passes its event on to QAbstractButton, which does the real click handling; state_
 * affects only the drawing.
 */
#include "ui/qt/CHoverButton.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include "ui/qt/resources/Artwork.h"

namespace {

QPixmap IconPixmap(int number) {
  const QImage image = artwork::Icon(number);
  return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

}  // namespace

CHoverButton::CHoverButton(QWidget* parent) : QAbstractButton(parent) {
  // Without tracking, Qt reports moves only while a mouse button is held, and the edge would not
  // appear on mere pointing.
  setMouseTracking(true);
  // Qt no longer clears the background before painting, so paintEvent has to cover every pixel
  // itself; its filled canvas does.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CHoverButton::SetIcons(int enabledIcon, int disabledIcon) {
  enabledIcon_ = IconPixmap(enabledIcon);
  disabledIcon_ = IconPixmap(disabledIcon);
  update();
}

QSize CHoverButton::sizeHint() const { return QSize(30, 30); }

void CHoverButton::paintEvent(QPaintEvent*) {
  // Composed off screen over the client area plus one pixel to the right and below, so the
  // edge's bottom and right lines fall outside what is shown.
  const QSize r(width() + 1, height() + 1);
  QPixmap canvas(r);
  canvas.fill(palette().color(QPalette::Button));
  {
    // The enclosing block ends this painter before the canvas is drawn onto the widget.
    QPainter p(&canvas);
    if (isEnabled() && !enabledIcon_.isNull()) {
      p.drawPixmap(3, 3, enabledIcon_);
      if (state_ == kOver || state_ == kPressed) {
        const QColor light = palette().color(QPalette::Light);
        const QColor dark = palette().color(QPalette::Dark);
        const QColor topLeft = state_ == kOver ? light : dark;
        const QColor bottomRight = state_ == kOver ? dark : light;
        p.fillRect(0, 0, r.width(), 1, topLeft);
        p.fillRect(0, 0, 1, r.height(), topLeft);
        p.fillRect(0, r.height() - 1, r.width(), 1, bottomRight);
        p.fillRect(r.width() - 1, 0, 1, r.height(), bottomRight);
      }
    } else if (!disabledIcon_.isNull()) {
      p.drawPixmap(3, 3, disabledIcon_);
    }
    if (hasFocus()) {
      // A dotted frame inside the edge, so that Space is seen to act on this button.
      QPen dots(palette().color(QPalette::WindowText), 1, Qt::DotLine);
      p.setPen(dots);
      // A one-pixel outline covers one pixel more than the size given: on a 30 x 30 button it runs
      // from 2 to 27, leaving two pixels free on every side.
      p.drawRect(2, 2, width() - 5, height() - 5);
    }
  }
  QPainter(this).drawPixmap(0, 0, canvas);
}

void CHoverButton::mouseMoveEvent(QMouseEvent* event) {
  // Only the normal state changes, so moving with the left button held keeps the pressed edge.
  if (state_ == kNormal) {
    state_ = kOver;
    update();
  }
  QAbstractButton::mouseMoveEvent(event);
}

void CHoverButton::leaveEvent(QEvent* event) {
  state_ = kNormal;
  update();
  QAbstractButton::leaveEvent(event);
}

void CHoverButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    state_ = kPressed;
    update();
  }
  QAbstractButton::mousePressEvent(event);
}

void CHoverButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    state_ = kOver;
    update();
  }
  QAbstractButton::mouseReleaseEvent(event);
}

void CHoverButton::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange ||
      event->type() == QEvent::StyleChange) {
    update();
  }
}
