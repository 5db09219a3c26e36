#pragma once
#include <QImage>
#include <QPainter>

#include "platform/DeviceContext.h"

namespace platform::qt {

// The device context over a QPainter: a widget's paint, or a memory device context over a
// pixel block (a QImage on the block's own memory). No antialiasing and no smoothing, so
// what is drawn covers whole pixels as the operations describe.
class QtDeviceContext : public DeviceContext {
 public:
  // Draws with the painter, which must stay active for the context's life.
  explicit QtDeviceContext(QPainter& painter);
  // A memory device context drawing into the block's pixels (picture order whatever the
  // block's stride); IsOpen() is false when the painter could not start.
  explicit QtDeviceContext(const PixelBlock& block);
  ~QtDeviceContext() override;

  bool IsOpen() const { return painter_ != nullptr && painter_->isActive(); }
  QPainter& Painter() { return *painter_; }

  void StretchCopy(const PixelRect& destination, const PixelBlock& source,
                   const PixelRect& sourceRect) override;
  bool ReadPixels(int x, int y, const PixelBlock& destination) override;
  void FillSolid(const PixelRect& rect, Colour colour) override;
  void Frame(const PixelRect& rect, Colour colour) override;
  void SetPen(Colour colour) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void Polyline(const PixelPoint* points, int count) override;
  void Ellipse(const PixelRect& box, Colour fill) override;
  void Arc(const PixelRect& box) override;
  void SetTextColour(Colour colour) override;
  void DrawText(int x, int y, const std::string& text) override;
  void DrawTextCentred(const PixelRect& rect, const std::string& text) override;
  TextExtent MeasureText(const std::string& text) override;

 private:
  // A memory context over rows stored bottom first draws on the rows as stored, upside
  // down: picture row y is image row flipHeight_ - 1 - y.
  int FlipY(int y) const { return flipHeight_ > 0 ? flipHeight_ - 1 - y : y; }
  QRect Area(const PixelRect& rect) const;
  void Prepare();

  QImage memory_;  // the block's pixels, for a memory context
  QPainter own_;
  QPainter* painter_ = nullptr;
  int flipHeight_ = 0;
  QPoint position_;
  QColor pen_ = Qt::black;
  QColor text_ = Qt::black;
};

// A QImage over the block's memory in its stored order (no copy): Grayscale8 or BGR888.
// Rows stored bottom first come out upside down.
QImage WrapBlock(const PixelBlock& block);

// Makes OpenMemoryDC give QtDeviceContexts. Needs a QGuiApplication for text.
void InstallDrawing();

}  // namespace platform::qt
