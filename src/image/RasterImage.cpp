#include "image/RasterImage.h"

#include <climits>
#include <cstring>
#include <new>
#include <utility>

#include "image/ImageOperation.h"

int64_t ImageByteCount(int width, int height, int bytesPerPixel) {
  if (width <= 0 || height <= 0 || bytesPerPixel <= 0) return -1;
  // A row must be addressable by an int stride (with room for padding to 4 bytes), and the
  // whole block by a signed 64-bit count; both bounds are checked before multiplying.
  const int64_t row = static_cast<int64_t>(width) * bytesPerPixel;
  if (row > INT_MAX - 3) return -1;
  if (static_cast<int64_t>(height) > (INT64_MAX / 2) / (row + 3)) return -1;
  return row * height;
}

RasterImage::~RasterImage() = default;

bool RasterImage::Create(int width, int height, PixelFormat format, ChannelDepth depth,
                         RowOrder order) {
  if (valid_ && width == width_ && height == height_ && format == format_ && depth == depth_ &&
      order == order_) {
    return true;
  }
  if (valid_) Release();
  valid_ = Allocate(width, height, format, depth, order);
  return valid_;
}

void RasterImage::Lock(int, int) { ++lockCount_; }
void RasterImage::Unlock() { --lockCount_; }

int RasterImage::BytesPerPixel() const { return ChannelBytes(depth_) * ChannelCount(format_); }

void RasterImage::StoreLayout(int width, int height, PixelFormat format, ChannelDepth depth,
                              RowOrder order) {
  width_ = width;
  height_ = height;
  format_ = format;
  depth_ = depth;
  order_ = order;
}

void RasterImage::TakeLayout(RasterImage& other) {
  width_ = other.width_;
  height_ = other.height_;
  valid_ = other.valid_;
  format_ = other.format_;
  depth_ = other.depth_;
  order_ = other.order_;
  rows_ = std::move(other.rows_);
  other.valid_ = false;
}

bool RasterImage::AllocateRowTable() {
  rows_.reset(new (std::nothrow) uint8_t*[height_ > 0 ? height_ : 1]);
  return rows_ != nullptr;
}

void RasterImage::CopyFrom(const RasterImage& source) {
  if (&source == this) return;  // the pixels are already there
  if (!source.valid_) {
    Release();  // an invalid image holds no storage
    valid_ = false;
    return;
  }
  const bool sameShape = valid_ && source.width_ == width_ && source.height_ == height_ &&
                         source.format_ == format_ && source.depth_ == depth_ &&
                         source.order_ == order_;
  if (!sameShape) {
    Release();
    valid_ = false;
    if (!Allocate(source.width_, source.height_, source.format_, source.depth_, source.order_)) {
      return;
    }
  }
  Lock(0, 1);
  const size_t rowBytes = static_cast<size_t>(width_) * BytesPerPixel();
  for (int i = 0; i < height_; ++i) std::memcpy(rows_[i], source.rows_[i], rowBytes);
  valid_ = true;
  Unlock();
}

RasterImage& RasterImage::operator=(const RasterImage& source) {
  CopyFrom(source);
  return *this;
}

bool RasterImage::SetRowOrder(RowOrder order) {
  if (order != order_) ReorderRows(order);
  return order_ == order;
}

bool RasterImage::ConvertFormat(PixelFormat target) {
  if (format_ == target) return true;
  if (format_ == FourChannel || target == FourChannel) return false;
  if (ChannelCount(format_) < 0 || ChannelCount(target) < 0) return false;
  if ((format_ == Rgb && target == Bgr) || (format_ == Bgr && target == Rgb)) {
    RedBlueSwap swap;
    swap.ApplyInPlace(*this);
  } else if (format_ == Gray) {
    GrayToColor toColor;
    toColor.ApplyInPlace(*this);
    if (format_ != Rgb) return false;  // the colour image could not be allocated
    if (target == Bgr) {
      RedBlueSwap swap;
      swap.ApplyInPlace(*this);
    }
  } else {  // to Gray from Rgb or Bgr
    const PixelFormat from = format_;
    RedBlueSwap swap;
    if (from == Rgb) {
      // Blue first now, so the conversion weighs each channel by its own weight.
      swap.ApplyInPlace(*this);
      format_ = Bgr;
    }
    GrayConversion toGray;
    toGray.ApplyInPlace(*this);
    if (format_ != Gray) {  // the gray image could not be allocated: put the samples back
      if (from == Rgb && valid_) {
        swap.ApplyInPlace(*this);
        format_ = Rgb;
      }
      return false;
    }
  }
  if (!valid_) return false;  // this image could not be reallocated
  format_ = target;
  return true;
}

bool RasterImage::ConvertDepth(ChannelDepth target) {
  if (depth_ != target) {
    DepthConversion conversion(target, 1.0, true);
    conversion.ApplyInPlace(*this);
  }
  return depth_ == target;
}

void RasterImage::ApplyOperation(ImageOperation& operation) { operation.ApplyInPlace(*this); }
