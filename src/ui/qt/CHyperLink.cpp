#include "ui/qt/CHyperLink.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include "platform/ModuleServices.h"

CHyperLink::CHyperLink(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  opener_ = [](const std::string& target) { platform::OpenWebAddress(target); };
}

void CHyperLink::SetText(const std::string& text) {
  text_ = text;
  extentKnown_ = false;
  update();
}

void CHyperLink::BuildFont() {
  const QWidget* parent = parentWidget();
  underlined_ = parent != nullptr ? parent->font() : font();
  underlined_.setUnderline(true);
  fontReady_ = true;
  extentKnown_ = false;
}

QString CHyperLink::Shown() const {
  // An address longer than the control is shortened in the middle, so that both its
  // beginning and its file name stay readable.
  return QFontMetrics(underlined_).elidedText(QString::fromStdString(text_), Qt::ElideMiddle,
                                              width());
}

void CHyperLink::Measure() {
  if (extentKnown_ || !fontReady_) return;
  const QSize size = QFontMetrics(underlined_).size(Qt::TextSingleLine, Shown());
  textWidth_ = size.width();
  textHeight_ = size.height();
  extentKnown_ = true;
}

bool CHyperLink::HitTest(QPoint p) const {
  return extentKnown_ && p.x() >= 0 && p.x() < textWidth_ && p.y() >= 0 && p.y() < textHeight_;
}

QString CHyperLink::ToolTipText() {
  if (!fontReady_) BuildFont();
  const QString whole = QString::fromStdString(text_);
  return Shown() == whole ? QString() : whole;
}

bool CHyperLink::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const QString tip = ToolTipText();
    if (tip.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
    return true;
  }
  return QWidget::event(event);
}

void CHyperLink::paintEvent(QPaintEvent*) {
  if (!fontReady_) BuildFont();
  QPainter p(this);
  p.setFont(underlined_);
  p.setPen(QColor(0, 0, 255));
  p.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, Shown());
}

void CHyperLink::mouseMoveEvent(QMouseEvent* event) {
  if (!tracking_) {
    // The first move only starts watching for the leave; the cursor stays as it is.
    tracking_ = true;
  } else {
    Measure();
    setCursor(HitTest(event->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
  // Kept here rather than passed on to the dialog, so that the tooltip is the link's own.
  event->accept();
}

void CHyperLink::leaveEvent(QEvent* event) {
  tracking_ = false;
  setCursor(Qt::ArrowCursor);
  QWidget::leaveEvent(event);
}

void CHyperLink::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    Measure();
    if (HitTest(event->position().toPoint()) && opener_ && !target_.empty()) opener_(target_);
  }
  QWidget::mousePressEvent(event);
}

void CHyperLink::resizeEvent(QResizeEvent* event) {
  extentKnown_ = false;  // the shortened text depends on the width
  QWidget::resizeEvent(event);
}
