#include "ui/qt/resources/Artwork.h"

#include <QBitmap>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace artwork {

namespace {

constexpr int kIconSize = 24;

QImage Blank(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

void Smooth(QPainter& p) { p.setRenderHint(QPainter::Antialiasing, true); }

// An arrow along the middle row: a shaft and a triangular head, pointing left or right.
QImage Arrow(bool right) {
  QImage image = Blank(kIconSize, kIconSize);
  QPainter p(&image);
  Smooth(p);
  QPainterPath path;
  path.moveTo(3, 12);
  path.lineTo(12, 3);
  path.lineTo(12, 8);
  path.lineTo(21, 8);
  path.lineTo(21, 16);
  path.lineTo(12, 16);
  path.lineTo(12, 21);
  path.closeSubpath();
  if (right) {
    p.translate(kIconSize, 0);
    p.scale(-1, 1);
  }
  QLinearGradient fill(0, 3, 0, 21);
  fill.setColorAt(0, QColor(90, 160, 235));
  fill.setColorAt(1, QColor(20, 80, 170));
  p.setPen(QPen(QColor(15, 55, 120), 1.2));
  p.setBrush(fill);
  p.drawPath(path);
  return image;
}

// Undo's arrow: a half circle from the right that ends in a head pointing left; mirrored
// for redo.
QImage TurnArrow(bool redo) {
  QImage image = Blank(kIconSize, kIconSize);
  QPainter p(&image);
  Smooth(p);
  if (redo) {
    p.translate(kIconSize, 0);
    p.scale(-1, 1);
  }
  QPainterPath bow;
  bow.moveTo(9, 9);
  bow.cubicTo(20, 7, 23, 19, 12, 20);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(15, 55, 120), 4.5, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(bow);
  p.setPen(QPen(QColor(60, 130, 220), 2.5, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(bow);
  QPainterPath head;
  head.moveTo(2, 9);
  head.lineTo(10, 3);
  head.lineTo(10, 15);
  head.closeSubpath();
  p.setPen(QPen(QColor(15, 55, 120), 1.2));
  p.setBrush(QColor(60, 130, 220));
  p.drawPath(head);
  return image;
}

// A magnifier: a round glass at the top left with a sign in it, the handle to the bottom
// right. sign: '-', '+' or '='.
QImage Magnifier(char sign) {
  QImage image = Blank(kIconSize, kIconSize);
  QPainter p(&image);
  Smooth(p);
  p.setPen(QPen(QColor(90, 60, 30), 3.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(15, 15), QPointF(21.5, 21.5));
  QRadialGradient glass(QPointF(8, 8), 9);
  glass.setColorAt(0, QColor(255, 255, 255));
  glass.setColorAt(1, QColor(185, 215, 240));
  p.setPen(QPen(QColor(60, 60, 70), 1.8));
  p.setBrush(glass);
  p.drawEllipse(QPointF(10, 10), 7.5, 7.5);
  p.setPen(QPen(QColor(30, 30, 30), 2.0, Qt::SolidLine, Qt::FlatCap));
  if (sign == '=') {
    p.drawLine(QPointF(6.5, 8), QPointF(13.5, 8));
    p.drawLine(QPointF(6.5, 12), QPointF(13.5, 12));
  } else {
    p.drawLine(QPointF(6, 10), QPointF(14, 10));
    if (sign == '+') p.drawLine(QPointF(10, 6), QPointF(10, 14));
  }
  return image;
}

// An open folder with a green arrow rising out of it.
QImage OpenFolder() {
  QImage image = Blank(kIconSize, kIconSize);
  QPainter p(&image);
  Smooth(p);
  const QColor edge(140, 100, 20);
  // Back of the folder with its tab.
  QPainterPath back;
  back.moveTo(1.5, 8.5);
  back.lineTo(1.5, 21.5);
  back.lineTo(19.5, 21.5);
  back.lineTo(19.5, 10.5);
  back.lineTo(9.5, 10.5);
  back.lineTo(7.5, 8.5);
  back.closeSubpath();
  p.setPen(QPen(edge, 1));
  p.setBrush(QColor(230, 185, 70));
  p.drawPath(back);
  // The open front flap, tilted.
  QPainterPath front;
  front.moveTo(1.5, 21.5);
  front.lineTo(5.5, 13.5);
  front.lineTo(23, 13.5);
  front.lineTo(19.5, 21.5);
  front.closeSubpath();
  QLinearGradient flap(0, 13, 0, 22);
  flap.setColorAt(0, QColor(255, 225, 120));
  flap.setColorAt(1, QColor(240, 190, 60));
  p.setBrush(flap);
  p.drawPath(front);
  // The arrow going up.
  QPainterPath arrow;
  arrow.moveTo(15, 1.5);
  arrow.lineTo(21, 7.5);
  arrow.lineTo(17.5, 7.5);
  arrow.lineTo(17.5, 12);
  arrow.lineTo(12.5, 12);
  arrow.lineTo(12.5, 7.5);
  arrow.lineTo(9, 7.5);
  arrow.closeSubpath();
  p.setPen(QPen(QColor(20, 100, 30), 1));
  p.setBrush(QColor(60, 180, 70));
  p.drawPath(arrow);
  return image;
}

// The disabled look: grey from the luminance, lightened and a little faded; alpha kept.
QImage Greyed(const QImage& source) {
  QImage image = source.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int alpha = qAlpha(row[x]);
      const int grey = 128 + qGray(row[x]) / 2;
      row[x] = qRgba(grey, grey, grey, alpha * 3 / 4);
    }
  }
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A wall in perspective with its red outline: the window icon's picture.
QImage WindowIconImage() {
  QImage image = Blank(16, 16);
  QPainter p(&image);
  Smooth(p);
  const QPolygonF wall({QPointF(2, 3), QPointF(14, 1), QPointF(14, 15), QPointF(2, 13)});
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(196, 110, 72));
  p.drawPolygon(wall);
  p.setPen(QPen(QColor(235, 220, 200), 0.8));
  for (double y : {6.0, 9.5}) p.drawLine(QPointF(2, y), QPointF(14, y - 1.5));
  p.setPen(QPen(QColor(255, 0, 0), 1.4));
  p.setBrush(Qt::NoBrush);
  p.drawPolygon(wall);
  return image;
}

// The logo: a facade in perspective with the outline of one wall, beside the name.
QPixmap Logo() {
  QImage image(100, 63, QImage::Format_RGB32);
  image.fill(QColor(250, 248, 240));
  QPainter p(&image);
  Smooth(p);
  QLinearGradient sky(0, 0, 0, 63);
  sky.setColorAt(0, QColor(170, 205, 240));
  sky.setColorAt(1, QColor(240, 245, 250));
  p.fillRect(0, 0, 100, 63, sky);
  const QPolygonF wall({QPointF(8, 12), QPointF(46, 4), QPointF(46, 54), QPointF(8, 48)});
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(190, 100, 65));
  p.drawPolygon(wall);
  // Mortar courses converging to the right, and two windows.
  p.setPen(QPen(QColor(225, 200, 180), 0.7));
  for (int i = 1; i < 9; ++i) {
    const double t = i / 9.0;
    p.drawLine(QPointF(8, 12 + t * 36), QPointF(46, 4 + t * 50));
  }
  p.setPen(QPen(QColor(60, 60, 70), 0.8));
  p.setBrush(QColor(120, 160, 200));
  p.drawPolygon(QPolygonF({QPointF(14, 18), QPointF(22, 16.5), QPointF(22, 28), QPointF(14, 28.5)}));
  p.drawPolygon(QPolygonF({QPointF(30, 15), QPointF(39, 13), QPointF(39, 26), QPointF(30, 27)}));
  p.setPen(QPen(QColor(255, 0, 0), 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawPolygon(wall);
  p.setBrush(Qt::white);
  for (const QPointF& corner : wall) p.drawEllipse(corner, 2.2, 2.2);
  QFont font = p.font();
  font.setBold(true);
  // The largest size at which the longer word fits beside the wall.
  for (int size = 13; size > 6; --size) {
    font.setPixelSize(size);
    if (QFontMetrics(font).horizontalAdvance(QStringLiteral("Morvandel")) <= 50) break;
  }
  p.setFont(font);
  p.setPen(QColor(40, 40, 60));
  p.drawText(QRectF(50, 12, 50, 20), Qt::AlignCenter, QStringLiteral("Orv"));
  p.drawText(QRectF(48, 30, 52, 20), Qt::AlignCenter, QStringLiteral("Morvandel"));
  return QPixmap::fromImage(image);
}

// Cursor masks: a bit set in the mask shows the pixel, the bitmap picks black (set) or
// white.
QCursor TransparentCursor() {
  QBitmap bits(32, 32);
  bits.fill(Qt::color0);
  QBitmap mask(32, 32);
  mask.fill(Qt::color0);
  return QCursor(bits, mask, 0, 0);
}

// An open hand with spread fingers, outlined in black and filled white, its hot spot at
// the top left.
QCursor OpenHandCursor() {
  QPainterPath hand;
  // Palm and thumb.
  hand.addRoundedRect(QRectF(6, 12, 14, 13), 4, 4);
  // Four fingers.
  for (int i = 0; i < 4; ++i) hand.addRoundedRect(QRectF(6 + i * 3.5, 3 + (i == 0 || i == 3 ? 2 : 0), 3.5, 13), 1.7, 1.7);
  // The thumb.
  QPainterPath thumb;
  thumb.addRoundedRect(QRectF(-5, -1.75, 10, 3.5), 1.7, 1.7);
  QTransform tilt;
  tilt.translate(5, 17);
  tilt.rotate(-40);
  hand = hand.united(tilt.map(thumb)).simplified();

  QImage shape(32, 32, QImage::Format_ARGB32_Premultiplied);
  shape.fill(Qt::transparent);
  {
    QPainter p(&shape);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPath(hand);
  }
  QBitmap bits(32, 32);
  QBitmap mask(32, 32);
  bits.fill(Qt::color0);
  mask.fill(Qt::color0);
  {
    QPainter pb(&bits);
    QPainter pm(&mask);
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const QRgb px = shape.pixel(x, y);
        if (qAlpha(px) < 128) continue;
        pm.setPen(Qt::color1);
        pm.drawPoint(x, y);
        pb.setPen(qGray(px) < 128 ? Qt::color1 : Qt::color0);
        pb.drawPoint(x, y);
      }
    }
  }
  return QCursor(bits, mask, 0, 0);
}

}  // namespace

QImage Icon(int number) {
  switch (number) {
    case kWindowIcon: return WindowIconImage();
    case kIconPrevious: return Arrow(false);
    case kIconNext: return Arrow(true);
    case kIconZoomOut: return Magnifier('-');
    case kIconZoomIn: return Magnifier('+');
    case kIconFit: return Magnifier('=');
    case kIconOpen: return OpenFolder();
    case kIconOpenDisabled: return Greyed(OpenFolder());
    case kIconPreviousDisabled: return Greyed(Arrow(false));
    case kIconNextDisabled: return Greyed(Arrow(true));
    case kIconZoomInDisabled: return Greyed(Magnifier('+'));
    case kIconZoomOutDisabled: return Greyed(Magnifier('-'));
    case kIconFitDisabled: return Greyed(Magnifier('='));
    case kIconUndo: return TurnArrow(false);
    case kIconRedo: return TurnArrow(true);
    case kIconUndoDisabled: return Greyed(TurnArrow(false));
    case kIconRedoDisabled: return Greyed(TurnArrow(true));
    default: return QImage();
  }
}

QIcon WindowIcon() { return QIcon(QPixmap::fromImage(Icon(kWindowIcon))); }

QPixmap Bitmap(int number) { return number == kLogo ? Logo() : QPixmap(); }

QCursor Cursor(int number) {
  switch (number) {
    case kTransparentCursor: return TransparentCursor();
    case kOpenHandCursor: return OpenHandCursor();
    default: return QCursor(Qt::ArrowCursor);
  }
}

}  // namespace artwork
