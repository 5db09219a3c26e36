/*
 * Draws and reads pixels through a QPainter that is either borrowed from the caller or begun on a
 * QImage laid over a pixel block's memory. Callers work in picture coordinates, y growing
 * downwards; for a block stored bottom first, flipHeight_ holds its height and y is converted on
 * the way to the painter. Nothing is drawn unless IsOpen() holds. Colours and the line position
 * wait in members until a draw uses them.
 */
#include "platform/qt/QtDeviceContext.h"

#include <algorithm>
#include <cstring>

namespace platform::qt {

namespace {

QColor ToQColor(Colour c) { return QColor(c.red, c.green, c.blue); }

QImage::Format FormatOf(PixelKind kind) {
  return kind == PixelKind::Gray8 ? QImage::Format_Grayscale8 : QImage::Format_BGR888;
}

QString ToQString(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// A negative stride puts the last picture row at the lowest address, so the image starts there and
// steps forward by the positive stride. An invalid block gives a null image.
QImage WrapBlock(const PixelBlock& block) {
  if (!block.IsValid()) return QImage();
  const bool bottomFirst = block.stride < 0;
  uchar* first = bottomFirst ? block.Row(block.height - 1) : block.top;
  const qsizetype stride = bottomFirst ? -block.stride : block.stride;
  return QImage(first, block.width, block.height, stride, FormatOf(block.kind));
}

QtDeviceContext::QtDeviceContext(QPainter& painter) : painter_(&painter) { Prepare(); }

QtDeviceContext::QtDeviceContext(const PixelBlock& block) {
  // The image uses the block's memory directly, so that memory must outlive this context. If the
  // image is null or begin fails, painter_ stays null and IsOpen() reports it.
  memory_ = WrapBlock(block);
  if (memory_.isNull()) return;
  if (block.stride < 0) flipHeight_ = block.height;
  if (own_.begin(&memory_)) {
    painter_ = &own_;
    Prepare();
  }
}

QtDeviceContext::~QtDeviceContext() {
  // A borrowed painter is left active for its owner.
  if (own_.isActive()) own_.end();
}

void QtDeviceContext::Prepare() {
  painter_->setRenderHint(QPainter::Antialiasing, false);
  painter_->setRenderHint(QPainter::SmoothPixmapTransform, false);
  // Source mode makes fills and copies replace what is there instead of blending with it.
  painter_->setCompositionMode(QPainter::CompositionMode_Source);
}

QRect QtDeviceContext::Area(const PixelRect& r) const {
  // The exclusive bottom becomes the top edge: with flipHeight_ 100, a rectangle from 10 to 30
  // starts at image row 70 and covers 70..89, the rows FlipY gives for 29..10.
  if (flipHeight_ > 0) return QRect(r.left, flipHeight_ - r.bottom, r.Width(), r.Height());
  return QRect(r.left, r.top, r.Width(), r.Height());
}

void QtDeviceContext::StretchCopy(const PixelRect& destination, const PixelBlock& source,
                                  const PixelRect& sourceRect) {
  if (!IsOpen() || !source.IsValid()) return;
  if (destination.Width() <= 0 || destination.Height() <= 0) return;
  if (sourceRect.Width() <= 0 || sourceRect.Height() <= 0) return;
  // Keep the part of the source rectangle inside the block, and the destination part it
  // maps to.
  const PixelRect inside{std::max(sourceRect.left, 0), std::max(sourceRect.top, 0),
                         std::min(sourceRect.right, source.width),
                         std::min(sourceRect.bottom, source.height)};
  if (inside.Width() <= 0 || inside.Height() <= 0) return;
  const double sx = double(destination.Width()) / sourceRect.Width();
  const double sy = double(destination.Height()) / sourceRect.Height();
  // Source columns -10..40 stretched onto 0..100 give sx 2; the ten columns outside the block are
  // dropped, so the target starts at 20 and is 80 wide, and the scale is unchanged.
  const QRectF target(destination.left + (inside.left - sourceRect.left) * sx,
                      destination.top + (inside.top - sourceRect.top) * sy,
                      inside.Width() * sx, inside.Height() * sy);

  // Only the rows that are drawn are wrapped, so nothing else of the block is touched.
  PixelBlock rows = source;
  rows.top = source.Row(inside.top);
  rows.height = inside.Height();
  const QImage image = WrapBlock(rows);
  // The wrapped image begins at the first kept row, so y starts at 0 here and not at inside.top.
  const QRectF from(inside.left, 0, inside.Width(), inside.Height());

  // A block stored bottom first, or a target drawn upside down, is mirrored about the
  // target rectangle's middle; both together cancel.
  const bool mirror = (source.stride < 0) != (flipHeight_ > 0);
  QRectF to = target;
  if (flipHeight_ > 0) to.moveTop(flipHeight_ - target.bottom());
  if (!mirror) {
    painter_->drawImage(to, image, from);
    return;
  }
  painter_->save();
  // Maps y to top + bottom - y, so a target from 10 to 30 swaps its edges and stays in place.
  // Passing true combines this with the painter's existing transform instead of replacing it.
  painter_->setTransform(QTransform(1, 0, 0, -1, 0, to.top() + to.bottom()), true);
  painter_->drawImage(to, image, from);
  painter_->restore();
}

bool QtDeviceContext::ReadPixels(int x, int y, const PixelBlock& destination) {
  if (!IsOpen() || !destination.IsValid()) return false;
  QPaintDevice* device = painter_->device();
  // Only an image can be read back; a context over another device answers false. The check also
  // makes the cast below valid.
  if (device == nullptr || device->devType() != QInternal::Image) return false;
  const QImage& all = *static_cast<QImage*>(device);
  // With flipHeight_ 100, y 10 and height 20 the copy starts at image row 70; the mirroring below
  // then restores picture order.
  const int top = flipHeight_ > 0 ? flipHeight_ - y - destination.height : y;
  QImage part = all.copy(x, top, destination.width, destination.height)
                    .convertToFormat(FormatOf(destination.kind));
  if (part.isNull()) return false;
  if (flipHeight_ > 0) part = part.mirrored(false, true);
  // Rows are copied one at a time because QImage pads its lines to four bytes, while the
  // destination has its own stride.
  const size_t bytes = size_t(destination.width) * destination.BytesPerPixel();
  for (int row = 0; row < destination.height; ++row) {
    std::memcpy(destination.Row(row), part.constScanLine(row), bytes);
  }
  return true;
}

void QtDeviceContext::FillSolid(const PixelRect& rect, Colour colour) {
  if (!IsOpen() || rect.Width() <= 0 || rect.Height() <= 0) return;
  painter_->fillRect(Area(rect), ToQColor(colour));
}

void QtDeviceContext::Frame(const PixelRect& r, Colour colour) {
  if (!IsOpen() || r.Width() <= 0 || r.Height() <= 0) return;
  // Right and bottom are exclusive, so the far strips start one pixel before them.
  FillSolid({r.left, r.top, r.right, r.top + 1}, colour);
  FillSolid({r.left, r.bottom - 1, r.right, r.bottom}, colour);
  FillSolid({r.left, r.top, r.left + 1, r.bottom}, colour);
  FillSolid({r.right - 1, r.top, r.right, r.bottom}, colour);
}

void QtDeviceContext::SetPen(Colour colour) { pen_ = ToQColor(colour); }

void QtDeviceContext::MoveTo(int x, int y) { position_ = QPoint(x, y); }

void QtDeviceContext::LineTo(int x, int y) {
  if (IsOpen()) {
    // A pen of width 0 is cosmetic: one pixel wide whatever the transform.
    painter_->setPen(QPen(pen_, 0));
    painter_->drawLine(QPoint(position_.x(), FlipY(position_.y())), QPoint(x, FlipY(y)));
  }
  position_ = QPoint(x, y);
}

void QtDeviceContext::Polyline(const PixelPoint* points, int count) {
  if (!IsOpen() || points == nullptr || count < 2) return;
  QPolygon polygon(count);
  for (int i = 0; i < count; ++i) polygon.setPoint(i, points[i].x, FlipY(points[i].y));
  painter_->setPen(QPen(pen_, 0));
  painter_->drawPolyline(polygon);
}

void QtDeviceContext::Ellipse(const PixelRect& box, Colour fill) {
  if (!IsOpen() || box.Width() < 1 || box.Height() < 1) return;
  // The outline runs through the box's outer pixels: a pen path over a rectangle one
  // pixel smaller covers exactly the box.
  const QRect area = Area(box);
  painter_->setPen(QPen(pen_, 0));
  painter_->setBrush(ToQColor(fill));
  painter_->drawEllipse(area.adjusted(0, 0, -1, -1));
  painter_->setBrush(Qt::NoBrush);
}

void QtDeviceContext::Arc(const PixelRect& box) {
  if (!IsOpen() || box.Width() < 1 || box.Height() < 1) return;
  painter_->setPen(QPen(pen_, 0));
  painter_->setBrush(Qt::NoBrush);
  painter_->drawEllipse(Area(box).adjusted(0, 0, -1, -1));
}

void QtDeviceContext::SetTextColour(Colour colour) { text_ = ToQColor(colour); }

void QtDeviceContext::DrawText(int x, int y, const std::string& text) {
  if (!IsOpen() || text.empty()) return;
  const TextExtent extent = MeasureText(text);
  // The rectangle has exactly the measured size, so centring in it puts the text's top left corner
  // at x, y.
  DrawTextCentred({x, y, x + extent.width, y + extent.height}, text);
}

void QtDeviceContext::DrawTextCentred(const PixelRect& rect, const std::string& text) {
  if (!IsOpen() || text.empty()) return;
  painter_->save();
  painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter_->setPen(text_);
  // Kept in picture coordinates, not passed through Area(), because the transform below does the
  // flip; using both would flip twice.
  QRect area(rect.left, rect.top, rect.Width(), rect.Height());
  if (flipHeight_ > 0) {
    // Glyphs upright in the picture: the text is drawn through the same mirror.
    painter_->setTransform(QTransform(1, 0, 0, -1, 0, flipHeight_), true);
  }
  painter_->drawText(area, Qt::AlignCenter | Qt::TextSingleLine, ToQString(text));
  painter_->restore();
}

TextExtent QtDeviceContext::MeasureText(const std::string& text) {
  if (painter_ == nullptr) return {};
  const QSize size = painter_->fontMetrics().size(Qt::TextSingleLine, ToQString(text));
  return {size.width(), size.height()};
}

void InstallDrawing() {
  InstallMemoryDCFactory([](const PixelBlock& block) -> std::unique_ptr<DeviceContext> {
    auto context = std::make_unique<QtDeviceContext>(block);
    // A null result tells the caller that the block could not be drawn on.
    if (!context->IsOpen()) return nullptr;
    return context;
  });
}

}  // namespace platform::qt
