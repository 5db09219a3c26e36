#pragma once
#include "image/RasterImage.h"

// Pixels in one unpadded heap block; entry i of the row table is data + i x RowStride.
class MemoryImage : public RasterImage {
 public:
  MemoryImage();  // a valid 1 x 1 Rgb Depth8u BottomUp image
  MemoryImage(const MemoryImage& other);
  MemoryImage& operator=(const MemoryImage& other);
  // Moves hand the pixel block over without copying; the moved-from image is invalid
  // until it is created again.
  MemoryImage(MemoryImage&& other) noexcept;
  MemoryImage& operator=(MemoryImage&& other) noexcept;
  using RasterImage::operator=;
  ~MemoryImage() override;

  int64_t MemoryFootprint() const override;
  int RowStride() const override;
  int64_t DataSize() const;

 protected:
  bool Allocate(int width, int height, PixelFormat format, ChannelDepth depth,
                RowOrder order) override;
  void Release() override;
  bool BuildRowTable() override;
  void ReorderRows(RowOrder order) override;
  void ResetStorage();

 private:
  uint8_t* data_ = nullptr;
};
