#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// A colour as red, green and blue.
struct Colour {
  uint8_t red = 0, green = 0, blue = 0;
  friend bool operator==(const Colour&, const Colour&) = default;
};

struct PixelPoint {
  int x = 0, y = 0;
};

// Left, top inclusive; right, bottom exclusive.
struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct TextExtent {
  int width = 0, height = 0;
};

// How the bytes of a pixel block are read: one grey level a pixel, or blue, green, red.
enum class PixelKind { Gray8, Bgr24 };

// Pixels in memory, addressed in picture order: row 0 is the top row and starts at `top`;
// `stride` bytes lead from one picture row to the next (negative for rows stored bottom
// first). The memory belongs to whoever made the block.
struct PixelBlock {
  uint8_t* top = nullptr;
  ptrdiff_t stride = 0;
  int width = 0;
  int height = 0;
  PixelKind kind = PixelKind::Bgr24;

  bool IsValid() const { return top != nullptr && width > 0 && height > 0; }
  int BytesPerPixel() const { return kind == PixelKind::Gray8 ? 1 : 3; }
  uint8_t* Row(int y) const { return top + stride * y; }
};

// The drawing operations the display bitmap and the views use: copies of pixel blocks
// (stretched with nearest-pixel sampling: rows and columns are repeated or dropped, never
// averaged), solid fills, a one-pixel pen for lines, polylines, ellipses, arcs and frames,
// and text. Coordinates are pixels of the target, y growing downwards. Only plain copy
// exists as a raster operation.
class DeviceContext {
 public:
  virtual ~DeviceContext() = default;

  // Copies the source rectangle of the block onto the destination rectangle, stretched.
  // Parts of the source rectangle outside the block are left out, with the part of the
  // destination they would have covered.
  virtual void StretchCopy(const PixelRect& destination, const PixelBlock& source,
                           const PixelRect& sourceRect) = 0;
  // Copies cx x cy pixels from (xs, ys) of the block to (x, y).
  void Copy(int x, int y, int cx, int cy, const PixelBlock& source, int xs, int ys) {
    StretchCopy({x, y, x + cx, y + cy}, source, {xs, ys, xs + cx, ys + cy});
  }
  // Copies the target's pixels at (x, y) into the whole block (as grey or blue, green,
  // red); false when the target's pixels cannot be read.
  virtual bool ReadPixels(int x, int y, const PixelBlock& destination) = 0;

  virtual void FillSolid(const PixelRect& rect, Colour colour) = 0;
  // A one-pixel frame along the inside of the rectangle; nothing inside is filled.
  virtual void Frame(const PixelRect& rect, Colour colour) = 0;

  // The solid one-pixel pen of the line, polyline, ellipse and arc operations.
  virtual void SetPen(Colour colour) = 0;
  // The line from the current position to (x, y), both ends drawn; (x, y) becomes the
  // current position.
  virtual void MoveTo(int x, int y) = 0;
  virtual void LineTo(int x, int y) = 0;
  // Lines through the points in order; the chain stays open.
  virtual void Polyline(const PixelPoint* points, int count) = 0;
  // The ellipse inscribed in the box, outlined with the pen and filled with `fill`.
  virtual void Ellipse(const PixelRect& box, Colour fill) = 0;
  // The whole outline of the ellipse inscribed in the box, with the pen.
  virtual void Arc(const PixelRect& box) = 0;

  // Text in the context's font, its top-left corner at (x, y), on a transparent background.
  virtual void SetTextColour(Colour colour) = 0;
  virtual void DrawText(int x, int y, const std::string& text) = 0;
  // One line centred horizontally and vertically in the rectangle.
  virtual void DrawTextCentred(const PixelRect& rect, const std::string& text) = 0;
  virtual TextExtent MeasureText(const std::string& text) = 0;
};

// A device context that draws into the block's memory (a memory device context), from the
// drawing backend installed; null when none is installed or the block is invalid. The
// block must outlive the context.
std::unique_ptr<DeviceContext> OpenMemoryDC(const PixelBlock& block);

using MemoryDCFactory = std::unique_ptr<DeviceContext> (*)(const PixelBlock& block);
// Installs the drawing backend's memory device contexts (the window side does, at start).
void InstallMemoryDCFactory(MemoryDCFactory factory);

}  // namespace platform
