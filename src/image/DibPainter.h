#pragma once
#include "image/DibImage.h"
#include "image/ImagePainter.h"

// Draws on a DibImage through its memory device context, with a one-pixel pen. Colours
// are turned into the bytes of the image's own order (Bgr as given, Rgb with red and blue
// exchanged, Gray from the red component). On a BottomUp image every y of a line, circle,
// polyline or rectangle counts from the bottom: y becomes height - y (a rectangle's top and
// bottom are exchanged after it); text is never flipped. The painter does not own the image
// and must not outlive it; without a drawing backend it draws nothing.
class DibPainter : public ImagePainter {
 public:
  explicit DibPainter(DibImage* image) : image_(image) {}

  void DrawLine(platform::PixelPoint from, platform::PixelPoint to, PixelRgb colour) override;
  void DrawLine(int x1, int y1, int x2, int y2, PixelRgb colour) override;
  void DrawRectangle(platform::PixelPoint corner1, platform::PixelPoint corner2,
                     PixelRgb colour) override;
  void DrawRectangle(const platform::PixelRect& rect, PixelRgb colour) override;
  void DrawCircle(platform::PixelPoint centre, int radius, PixelRgb colour) override;
  void DrawCircle(int x, int y, int radius, PixelRgb colour) override;
  void DrawPolyline(const platform::PixelPoint* points, int count, PixelRgb colour) override;
  void DrawPointChain(const platform::PixelPoint* points, int count, PixelRgb colour) override;
  void DrawText(const char* text, int length, int x, int y) override;
  // The size of the text in the memory device context's font; 0 x 0 without one.
  platform::TextExtent TextExtent(const char* text, int length);
  // DrawClipped of the source into this painter's image.
  void DrawImage(const DibImage& source, int xd, int yd, int x0, int y0, int x1, int y1, int wd,
                 int hd);

  // The device colour for a painter colour on an image of this format; black for formats
  // a display bitmap cannot hold.
  static platform::Colour DeviceColour(PixelFormat format, PixelRgb colour);

 private:
  int FlipY(int y) const;
  void DrawChain(const platform::PixelPoint* points, int count, PixelRgb colour);

  DibImage* image_;
};
