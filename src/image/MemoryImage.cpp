/*
 * Keeps the pixels in a single heap block that the base class reaches through a table of row
 * pointers. The base's Create and CopyFrom call Allocate, which obtains the block, stores the
 * layout and builds the table; Release undoes this and marks the image invalid. Block and table
 * must change together, since the table entries are addresses inside the block.
 */
#include "image/MemoryImage.h"

#include <cstring>
#include <new>
#include <utility>

#include "image/PixelStorage.h"

MemoryImage::MemoryImage() { (void)Create(1, 1, Rgb, Depth8u, BottomUp); }

MemoryImage::MemoryImage(const MemoryImage& other) : RasterImage() {
  // CopyFrom would leave this image without storage for an invalid source, so that case gets the
  // default 1 x 1 image instead.
  if (other.IsValid()) {
    CopyFrom(other);
  } else {
    (void)Create(1, 1, Rgb, Depth8u, BottomUp);
  }
}

MemoryImage& MemoryImage::operator=(const MemoryImage& other) {
  RasterImage::operator=(other);
  return *this;
}

MemoryImage::MemoryImage(MemoryImage&& other) noexcept : RasterImage() {
  *this = std::move(other);
}

MemoryImage& MemoryImage::operator=(MemoryImage&& other) noexcept {
  if (&other == this) return *this;
  Release();
  TakeLayout(other);
  data_ = other.data_;
  // Without this both objects would free the same block. The row pointers taken over stay right
  // because the block does not move.
  other.ResetStorage();
  return *this;
}

MemoryImage::~MemoryImage() { Release(); }

int64_t MemoryImage::MemoryFootprint() const { return DataSize() + 96; }

int MemoryImage::RowStride() const { return Width() * BytesPerPixel(); }

int64_t MemoryImage::DataSize() const {
  return static_cast<int64_t>(Width()) * Height() * BytesPerPixel();
}

bool MemoryImage::Allocate(int width, int height, PixelFormat format, ChannelDepth depth,
                           RowOrder order) {
  const int bytesPerPixel = ChannelBytes(depth) * ChannelCount(format);
  const int64_t bytes = ImageByteCount(width, height, bytesPerPixel);
  if (bytes < 0 || (order != TopDown && order != BottomUp)) return false;
  data_ = AllocatePixelStorage(static_cast<size_t>(bytes));
  if (data_ == nullptr) return false;
  // The layout goes in first because BuildRowTable reads the height and stride from it.
  StoreLayout(width, height, format, depth, order);
  if (!BuildRowTable()) {
    Release();
    return false;
  }
  return true;
}

void MemoryImage::Release() {
  FreePixelStorage(data_);
  data_ = nullptr;
  FreeRowTable();
  SetValid(false);
}

bool MemoryImage::BuildRowTable() {
  if (!AllocateRowTable()) return false;
  uint8_t** rows = MutableRows();
  const size_t stride = static_cast<size_t>(RowStride());
  for (int i = 0; i < Height(); ++i) rows[i] = data_ + i * stride;
  return true;
}

void MemoryImage::ReorderRows(RowOrder order) {
  if (order == Order() || (order != TopDown && order != BottomUp)) return;
  uint8_t* const* rows = Rows();
  const size_t stride = static_cast<size_t>(RowStride());
  if (rows != nullptr) {
    // Bytes are exchanged while the pointers stay put: of 5 rows, 0 and 4 then 1 and 3 trade
    // places, and row 2 stays.
    for (int i = 0; i < Height() / 2; ++i) {
      uint8_t* a = rows[i];
      uint8_t* b = rows[Height() - 1 - i];
      for (size_t k = 0; k < stride; ++k) {
        const uint8_t t = a[k];
        a[k] = b[k];
        b[k] = t;
      }
    }
  }
  SetOrderField(order);
}

void MemoryImage::ResetStorage() { data_ = nullptr; }
