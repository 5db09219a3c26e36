#pragma once
#include <cstdint>
#include <string>

#include "platform/DeviceContext.h"

// A colour handed to a painter: red, green, blue.
struct PixelRgb {
  uint8_t r = 0, g = 0, b = 0;
};

// Drawing on an image in the image's own terms. Points are pixels; a rectangle is left,
// top, right, bottom with right and bottom outside it.
class ImagePainter {
 public:
  virtual ~ImagePainter() = default;
  virtual void DrawLine(platform::PixelPoint from, platform::PixelPoint to, PixelRgb colour) = 0;
  virtual void DrawLine(int x1, int y1, int x2, int y2, PixelRgb colour) = 0;
  virtual void DrawRectangle(platform::PixelPoint corner1, platform::PixelPoint corner2,
                             PixelRgb colour) = 0;
  // A one-pixel frame, nothing filled.
  virtual void DrawRectangle(const platform::PixelRect& rect, PixelRgb colour) = 0;
  virtual void DrawCircle(platform::PixelPoint centre, int radius, PixelRgb colour) = 0;
  virtual void DrawCircle(int x, int y, int radius, PixelRgb colour) = 0;
  // Open chains of lines through the points.
  virtual void DrawPolyline(const platform::PixelPoint* points, int count, PixelRgb colour) = 0;
  virtual void DrawPointChain(const platform::PixelPoint* points, int count, PixelRgb colour) = 0;
  virtual void DrawText(const char* text, int length, int x, int y) = 0;
};
