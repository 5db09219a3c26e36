/*
 * Draws lines, frames, circles, text and images on a picture by opening a new memory device
 * context for each call, so no pen or other context state carries over to the next. Shapes go
 * through two conversions first: DeviceColour for the colour and FlipY for the vertical position.
 * When no context can be opened, the call ends without drawing.
 */
#include "image/DibPainter.h"

#include <utility>
#include <vector>

// The context stores blue first, so an Rgb image needs red and blue exchanged beforehand: red
// (255, 0, 0) is passed as blue and lands as bytes 255, 0, 0, which is red in Rgb order.
platform::Colour DibPainter::DeviceColour(PixelFormat format, PixelRgb c) {
  switch (format) {
    case Bgr:
      return {c.r, c.g, c.b};
    case Rgb:
      return {c.b, c.g, c.r};
    case Gray:
      return {c.r, c.r, c.r};
    default:
      return {};
  }
}

// On a BottomUp image 100 rows high, y = 10 becomes 90 and y = 100 becomes 0, the top row.
int DibPainter::FlipY(int y) const {
  return image_->Order() == BottomUp ? image_->Height() - y : y;
}

void DibPainter::DrawLine(platform::PixelPoint from, platform::PixelPoint to, PixelRgb colour) {
  DrawLine(from.x, from.y, to.x, to.y, colour);
}

void DibPainter::DrawLine(int x1, int y1, int x2, int y2, PixelRgb colour) {
  auto dc = image_->OpenDC();
  if (dc == nullptr) return;
  dc->SetPen(DeviceColour(image_->Format(), colour));
  dc->MoveTo(x1, FlipY(y1));
  dc->LineTo(x2, FlipY(y2));
}

void DibPainter::DrawRectangle(platform::PixelPoint corner1, platform::PixelPoint corner2,
                               PixelRgb colour) {
  DrawRectangle(platform::PixelRect{corner1.x, corner1.y, corner2.x, corner2.y}, colour);
}

void DibPainter::DrawRectangle(const platform::PixelRect& rect, PixelRgb colour) {
  auto dc = image_->OpenDC();
  if (dc == nullptr) return;
  platform::PixelRect r = rect;
  // Flipping turns the lower edge into the upper one, hence the exchange: at height 100, top 10
  // and bottom 30 become 70 and 90, and top stays above bottom.
  if (image_->Order() == BottomUp) {
    r.top = FlipY(rect.bottom);
    r.bottom = FlipY(rect.top);
  }
  dc->Frame(r, DeviceColour(image_->Format(), colour));
}

void DibPainter::DrawCircle(platform::PixelPoint centre, int radius, PixelRgb colour) {
  DrawCircle(centre.x, centre.y, radius, colour);
}

void DibPainter::DrawCircle(int x, int y, int r, PixelRgb colour) {
  auto dc = image_->OpenDC();
  if (dc == nullptr) return;
  dc->SetPen(DeviceColour(image_->Format(), colour));
  // Only the centre is flipped; the circle is symmetric, so its bounding square is built around
  // the flipped centre.
  const int cy = FlipY(y);
  dc->Arc({x - r, cy - r, x + r, cy + r});
}

void DibPainter::DrawChain(const platform::PixelPoint* points, int count, PixelRgb colour) {
  if (points == nullptr || count < 1) return;
  auto dc = image_->OpenDC();
  if (dc == nullptr) return;
  // The caller's points are const, so the flip works on a copy.
  std::vector<platform::PixelPoint> flipped(points, points + count);
  for (platform::PixelPoint& p : flipped) p.y = FlipY(p.y);
  dc->SetPen(DeviceColour(image_->Format(), colour));
  dc->Polyline(flipped.data(), count);
}

void DibPainter::DrawPolyline(const platform::PixelPoint* points, int count, PixelRgb colour) {
  DrawChain(points, count, colour);
}

void DibPainter::DrawPointChain(const platform::PixelPoint* points, int count,
                                PixelRgb colour) {
  DrawChain(points, count, colour);
}

// The length counts bytes, so the text needs no terminator but must hold at least that many.
void DibPainter::DrawText(const char* text, int length, int x, int y) {
  if (text == nullptr || length <= 0) return;
  auto dc = image_->OpenDC();
  if (dc == nullptr) return;
  dc->DrawText(x, y, std::string(text, static_cast<size_t>(length)));
}

platform::TextExtent DibPainter::TextExtent(const char* text, int length) {
  if (text == nullptr || length <= 0) return {};
  auto dc = image_->OpenDC();
  if (dc == nullptr) return {};
  return dc->MeasureText(std::string(text, static_cast<size_t>(length)));
}

// The target position is not flipped: xd and yd count from the top-left corner in either row
// order.
void DibPainter::DrawImage(const DibImage& source, int xd, int yd, int x0, int y0, int x1,
                           int y1, int wd, int hd) {
  auto dc = image_->OpenDC();
  if (dc == nullptr) return;
  source.DrawClipped(*dc, xd, yd, x0, y0, x1, y1, wd, hd);
}
