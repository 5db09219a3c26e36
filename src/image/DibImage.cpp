#include "image/DibImage.h"

#include <cstring>
#include <new>
#include <utility>

int DibRowBytes(int width, PixelFormat format) {
  const int channels = format == Gray ? 1 : (format == Rgb || format == Bgr) ? 3 : 0;
  if (channels == 0 || width <= 0) return 0;
  const int64_t bytes = ImageByteCount(width, 1, channels);
  if (bytes < 0) return 0;
  return static_cast<int>((bytes + 3) & ~int64_t{3});
}

DibImage::DibImage() {
  ResetStorage();
  (void)Create(1, 1, Rgb, Depth8u, BottomUp);
}

DibImage::DibImage(const DibImage& other) : RasterImage() {
  ResetStorage();
  if (other.IsValid()) {
    CopyFrom(other);
  } else {
    (void)Create(1, 1, Rgb, Depth8u, BottomUp);
  }
}

DibImage& DibImage::operator=(const DibImage& other) {
  RasterImage::operator=(other);
  return *this;
}

DibImage::DibImage(DibImage&& other) noexcept : RasterImage() {
  ResetStorage();
  *this = std::move(other);
}

DibImage& DibImage::operator=(DibImage&& other) noexcept {
  if (&other == this) return *this;
  Release();
  TakeLayout(other);
  bits_ = other.bits_;
  stride_ = other.stride_;
  other.ResetStorage();
  return *this;
}

DibImage::~DibImage() { Release(); }

int64_t DibImage::MemoryFootprint() const {
  return static_cast<int64_t>(sizeof(DibImage)) +
         static_cast<int64_t>(sizeof(uint8_t*)) * Height() + DataSize();
}

int64_t DibImage::DataSize() const {
  return static_cast<int64_t>(DibRowBytes(Width(), Format())) * Height();
}

bool DibImage::Allocate(int width, int height, PixelFormat format, ChannelDepth depth,
                        RowOrder order) {
  if (width < 1 || height < 1) return false;
  if (format != Gray && format != Rgb && format != Bgr) return false;
  if (order != TopDown && order != BottomUp) return false;
  if (depth != Depth8u) return false;
  const int stride = DibRowBytes(width, format);
  if (stride <= 0 || ImageByteCount(stride, height, 1) < 0) return false;
  bits_ = new (std::nothrow) uint8_t[static_cast<size_t>(stride) * height];
  if (bits_ == nullptr) return false;
  StoreLayout(width, height, format, depth, order);
  if (!BuildRowTable()) {
    Release();
    return false;
  }
  // Row padding belongs to no pixel and nobody writes it; keep it zero as a fresh bitmap
  // section has it. The pixels themselves are left for their writer.
  const size_t pixelBytes = static_cast<size_t>(width) * ChannelCount(format);
  if (pixelBytes < static_cast<size_t>(stride)) {
    for (int i = 0; i < height; ++i) std::memset(Rows()[i] + pixelBytes, 0, stride - pixelBytes);
  }
  return true;
}

void DibImage::Release() {
  delete[] bits_;
  bits_ = nullptr;
  stride_ = 0;
  FreeRowTable();
  SetValid(false);
}

bool DibImage::BuildRowTable() {
  stride_ = DibRowBytes(Width(), Format());
  if (!AllocateRowTable()) return false;
  uint8_t** rows = MutableRows();
  for (int i = 0; i < Height(); ++i) rows[i] = bits_ + static_cast<size_t>(i) * stride_;
  return true;
}

void DibImage::ReorderRows(RowOrder order) {
  if (order == Order() || (order != TopDown && order != BottomUp)) return;
  const size_t stride = static_cast<size_t>(stride_);
  uint8_t* fresh = new (std::nothrow) uint8_t[stride * Height()];
  if (fresh == nullptr) return;  // keeps the old storage
  uint8_t* const* rows = Rows();
  for (int i = Height() - 1, k = 0; i >= 0; --i, ++k) {
    std::memcpy(fresh + k * stride, rows[i], stride);
  }
  delete[] bits_;
  bits_ = fresh;
  if (!BuildRowTable()) {
    Release();
    return;
  }
  SetOrderField(order);
}

void DibImage::ResetStorage() {
  bits_ = nullptr;
  stride_ = 0;
}
