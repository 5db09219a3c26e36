#pragma once
#include <cstdint>
#include <memory>

#include "image/PixelLayout.h"

class ImageOperation;

// An in-memory picture: size, layout codes and a row table with one pointer per stored
// row. Every reader and writer of samples goes through Rows(); picture row y (y growing
// downwards) is table entry y of a TopDown image and entry height - 1 - y of a BottomUp one.
class RasterImage {
 public:
  virtual ~RasterImage();

  // Makes the image width x height of the given layout. Keeps the pixels when the image is
  // valid with exactly these values. On false the image is invalid and must not be read:
  // a size whose byte count overflows, an allocation the system refuses, or a layout the
  // kind cannot hold all end here.
  [[nodiscard]] bool Create(int width, int height, PixelFormat format, ChannelDepth depth,
                            RowOrder order);

  // Estimated bytes the image occupies.
  virtual int64_t MemoryFootprint() const = 0;
  // Bytes from one stored row to the next.
  virtual int RowStride() const = 0;
  virtual void Lock(int forRead, int forWrite);
  virtual void Unlock();

  int Width() const { return width_; }
  int Height() const { return height_; }
  PixelFormat Format() const { return format_; }
  ChannelDepth Depth() const { return depth_; }
  RowOrder Order() const { return order_; }
  bool IsValid() const { return valid_; }
  int LockCount() const { return lockCount_; }
  int BytesPerPixel() const;

  // The row table: entry i is the start of stored row i. Null while invalid. A const image
  // hands out rows to read only.
  uint8_t* const* Rows() { return rows_.get(); }
  const uint8_t* const* Rows() const { return rows_.get(); }
  // Stored row of picture row y.
  uint8_t* PictureRow(int y) { return rows_[StoredRow(y)]; }
  const uint8_t* PictureRow(int y) const { return rows_[StoredRow(y)]; }

  // Deep copy of the pixels (not of any row padding); reuses storage of the same shape.
  // An invalid source, or an allocation that fails, leaves this image invalid.
  void CopyFrom(const RasterImage& source);
  // CopyFrom, except for the same object: the image then mirrors its source, valid or not.
  RasterImage& operator=(const RasterImage& source);

  // Reorders the stored rows when the order differs; true when the order now equals it.
  bool SetRowOrder(RowOrder order);
  // In-place change of channel layout; false (and nothing changed) with FourChannel.
  bool ConvertFormat(PixelFormat target);
  // In-place change of sample type (scale 1, clamped); true when the depth now equals it.
  bool ConvertDepth(ChannelDepth target);
  void ApplyOperation(ImageOperation& operation);

 protected:
  RasterImage() = default;
  RasterImage(const RasterImage&) = delete;

  // Creates storage and, on success, stores the five values and builds the row table.
  virtual bool Allocate(int width, int height, PixelFormat format, ChannelDepth depth,
                        RowOrder order) = 0;
  // Frees storage and the row table.
  virtual void Release() = 0;
  // Allocates the row table of height entries and fills it from the storage.
  virtual bool BuildRowTable() = 0;
  // Rearranges storage so that the stored order becomes `order`, keeping the picture.
  virtual void ReorderRows(RowOrder order) = 0;

  // Takes the other image's fields and row table, leaving it invalid without storage; the
  // kinds move their storage beside it. The lock counts stay with their objects.
  void TakeLayout(RasterImage& other);

  // Helpers for the kinds' storage code.
  void StoreLayout(int width, int height, PixelFormat format, ChannelDepth depth, RowOrder order);
  bool AllocateRowTable();  // false when the system refuses
  void FreeRowTable() { rows_.reset(); }
  uint8_t** MutableRows() { return rows_.get(); }
  void SetOrderField(RowOrder order) { order_ = order; }
  void SetValid(bool valid) { valid_ = valid; }

 private:
  int width_ = 0;
  int height_ = 0;
  bool valid_ = false;
  PixelFormat format_ = Rgb;
  ChannelDepth depth_ = Depth8u;
  RowOrder order_ = BottomUp;
  std::unique_ptr<uint8_t*[]> rows_;
  int lockCount_ = 0;

  int StoredRow(int y) const { return order_ == TopDown ? y : height_ - 1 - y; }

  friend class ImageOperation;
  void SetFormatField(PixelFormat format) { format_ = format; }
};

// Byte count of width x height x bytesPerPixel, or -1 when a factor is not positive or the
// product overflows the limit every image kind shares (rows and blocks addressed by int).
int64_t ImageByteCount(int width, int height, int bytesPerPixel);
