#pragma once
#include "image/RasterImage.h"

// Bytes of a stored row of a display bitmap: 4-byte aligned; 0 for formats it cannot hold.
int DibRowBytes(int width, PixelFormat format);

// The display image every picture of the dialog is held in: 8-bit Gray, Rgb or Bgr only,
// rows padded to 4 bytes, as a device-independent bitmap lays them out.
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

 protected:
  bool Allocate(int width, int height, PixelFormat format, ChannelDepth depth,
                RowOrder order) override;
  void Release() override;
  bool BuildRowTable() override;
  void ReorderRows(RowOrder order) override;
  void ResetStorage();

 private:
  uint8_t* bits_ = nullptr;
  int stride_ = 0;
};
