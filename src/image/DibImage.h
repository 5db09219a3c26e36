#pragma once
#include <memory>

#include "image/RasterImage.h"
#include "platform/DeviceContext.h"

class ImagePainter;

// Bytes of a stored row of a display bitmap: 4-byte aligned; 0 for formats it cannot hold.
int DibRowBytes(int width, PixelFormat format);

// The display image every picture of the dialog is held in: 8-bit Gray, Rgb or Bgr only,
// rows padded to 4 bytes, as a device-independent bitmap lays them out.
//
// Drawing: the image is drawn onto a device context by nearest-pixel copies of its pixel
// block, and drawn on through a memory device context over that block. Source coordinates
// are picture coordinates (y down from the top row whatever the row order). Three-channel
// pixels are shown as blue, green, red whatever the format says, so a Bgr image shows its
// true colours and an Rgb one with red and blue exchanged. Nothing is converted or copied
// to draw: only the part drawn is read.
class DibImage : public RasterImage {
 public:
  DibImage();  // a valid 1 x 1 Rgb Depth8u BottomUp image, stride 4
  DibImage(const DibImage& other);
  DibImage& operator=(const DibImage& other);
  // Moves hand the pixel block over without copying; the moved-from image is invalid
  // until it is created again.
  DibImage(DibImage&& other) noexcept;
  DibImage& operator=(DibImage&& other) noexcept;
  using RasterImage::operator=;
  ~DibImage() override;

  int64_t MemoryFootprint() const override;
  int RowStride() const override { return stride_; }
  int64_t DataSize() const;
  // The pixel block: stored row 0 first, RowStride() bytes a row.
  const uint8_t* Bits() const { return bits_; }
  // The pixels in picture order for a device context to draw into; invalid while the image
  // is.
  platform::PixelBlock Block();
  // The same block as a source a device context only reads (copies and stretches).
  platform::PixelBlock SourceBlock() const;
  // A memory device context drawing into the pixels; null while the image is invalid or no
  // drawing backend is installed. It must not outlive the image's storage (the next Create
  // with other values, a copy of another shape, a format change or the destruction).
  std::unique_ptr<platform::DeviceContext> OpenDC();
  // A new DibPainter on this image, owned by the caller.
  std::unique_ptr<ImagePainter> CreatePainter();

  // Copies the source rectangle (xs, ys, ws, hs) stretched onto (xd, yd, wd, hd); nothing
  // while the image is invalid.
  void Draw(platform::DeviceContext& dc, int xd, int yd, int wd, int hd, int xs, int ys, int ws,
            int hs) const;
  void DrawWhole(platform::DeviceContext& dc) const;
  void DrawAt(platform::DeviceContext& dc, int x, int y) const;
  void DrawStretched(platform::DeviceContext& dc, int x, int y, int wd, int hd) const;
  // The source given by inclusive corners, limited to the picture: x0, y0 below 0 become 0,
  // x1, y1 at or beyond the size become the last column or row.
  void DrawClipped(platform::DeviceContext& dc, int xd, int yd, int x0, int y0, int x1, int y1,
                   int wd, int hd) const;
  // An unscaled copy of cx x cy pixels from (xs, ys), limited to the picture, to (x, y).
  void BlitTo(platform::DeviceContext& dc, int x, int y, int cx, int cy, int xs, int ys) const;
  // Makes destination a copy of this image stretched to width x height (each at least 1),
  // same layout; false when it could not be made or drawn.
  bool StretchCopyTo(int width, int height, DibImage& destination) const;
  // StretchCopyTo of the size times factor, truncated toward zero.
  bool ScaledCopyTo(double factor, DibImage& destination) const;
  // Becomes a width x height Bgr TopDown copy of the context's pixels from (0, 0); false
  // when it could not be made or the context's pixels cannot be read.
  bool GrabFromDC(platform::DeviceContext& dc, int width, int height);
  // Draws any valid 8-bit Gray, Rgb or Bgr image stretched onto (xd, yd, wd, hd), its bytes
  // as a DibImage's would show; other images draw nothing.
  static void DrawRasterToDC(const RasterImage& image, platform::DeviceContext& dc, int xd,
                             int yd, int wd, int hd);

 protected:
  bool Allocate(int width, int height, PixelFormat format, ChannelDepth depth,
                RowOrder order) override;
  void Release() override;
  bool BuildRowTable() override;
  void ReorderRows(RowOrder order) override;
  void ResetStorage();

 private:
  uint8_t* bits_ = nullptr;
  size_t bitsBytes_ = 0;  // of the block at bits_
  int stride_ = 0;
};
