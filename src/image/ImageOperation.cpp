#include "image/ImageOperation.h"

#include <cstring>

#include "image/MemoryImage.h"

namespace {

// Samples of the interpreted depths, read and written in native byte order.
template <typename T>
T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
void Store(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

bool IsInterpretedDepth(ChannelDepth depth) {
  return depth == Depth8u || depth == Depth16u || depth == Depth32f || depth == Depth64f;
}

double LoadSample(ChannelDepth depth, const uint8_t* p) {
  switch (depth) {
    case Depth8u: return *p;
    case Depth16u: return Load<uint16_t>(p);
    case Depth32f: return Load<float>(p);
    case Depth64f: return Load<double>(p);
    default: return 0;
  }
}

// Truncation toward zero into an unsigned integer sample; with clamp the value is first
// limited to the sample's range, without it the low bits of the truncated value are kept.
template <typename T>
T ToInteger(double value, double maximum, bool clamp) {
  if (clamp) {
    if (!(value > 0)) value = 0;  // NaN too: it has no defined conversion
    if (value > maximum) value = maximum;
    return static_cast<T>(value);
  }
  // Out-of-range and non-finite values have no defined conversion; wrap through int64.
  if (!(value > -9.2e18 && value < 9.2e18)) return 0;
  return static_cast<T>(static_cast<int64_t>(value));
}

void StoreSample(ChannelDepth depth, uint8_t* p, double value, bool clamp) {
  switch (depth) {
    case Depth8u: *p = ToInteger<uint8_t>(value, 255.0, clamp); break;
    case Depth16u: Store(p, ToInteger<uint16_t>(value, 65535.0, clamp)); break;
    case Depth32f: Store(p, static_cast<float>(value)); break;
    case Depth64f: Store(p, value); break;
    default: break;
  }
}

void ZeroPixels(RasterImage& image) {
  if (!image.IsValid()) return;
  const size_t rowBytes = static_cast<size_t>(image.Width()) * image.BytesPerPixel();
  for (int i = 0; i < image.Height(); ++i) std::memset(image.Rows()[i], 0, rowBytes);
}

// Makes the destination of a conversion with the source's size and order. True when its
// samples are to be computed; false when it could not be made, or when a depth is one no
// operation interprets (or the source has no pixels), and its samples are then zero.
bool CreateDestination(const RasterImage& source, RasterImage& destination, PixelFormat format,
                       ChannelDepth depth) {
  if (!destination.Create(source.Width(), source.Height(), format, depth, source.Order())) {
    return false;
  }
  if (IsInterpretedDepth(source.Depth()) && IsInterpretedDepth(depth) && source.IsValid()) {
    return true;
  }
  ZeroPixels(destination);
  return false;
}

}  // namespace

void ImageOperation::ApplyInPlace(RasterImage& image) {
  if (!image.IsValid()) return;  // nothing to convert; the result would be made-up zeros
  MemoryImage temporary;
  ApplyTo(image, temporary);
  // An invalid result means its allocation failed: the image stays as it was.
  if (temporary.IsValid()) image = temporary;
}

void ImageOperation::ApplyTo(const RasterImage& source, RasterImage& destination) {
  destination = source;
  ApplyInPlace(destination);
}

void GrayConversion::ApplyTo(const RasterImage& source, RasterImage& destination) {
  const ChannelDepth depth = source.Depth();
  if (!CreateDestination(source, destination, Gray, depth)) return;
  const int sampleBytes = ChannelBytes(depth);
  const int channels = ChannelCount(source.Format());
  const int pixelBytes = source.BytesPerPixel();
  // A source with fewer than three samples repeats its last one rather than reading on.
  const int second = channels > 1 ? sampleBytes : 0;
  const int third = channels > 2 ? 2 * sampleBytes : second;
  const bool bgr = source.Format() == Bgr;
  for (int i = 0; i < source.Height(); ++i) {
    const uint8_t* in = source.Rows()[i];
    uint8_t* out = destination.Rows()[i];
    for (int x = 0; x < source.Width(); ++x, in += pixelBytes, out += sampleBytes) {
      const double c0 = LoadSample(depth, in);
      const double c1 = LoadSample(depth, in + second);
      const double c2 = LoadSample(depth, in + third);
      const double gray = bgr ? 0.299 * c2 + 0.587 * c1 + 0.114 * c0
                              : 0.212671 * c0 + 0.71516 * c1 + 0.072169 * c2;
      StoreSample(depth, out, gray, false);
    }
  }
}

void GrayToColor::ApplyTo(const RasterImage& source, RasterImage& destination) {
  const ChannelDepth depth = source.Depth();
  if (!CreateDestination(source, destination, Rgb, depth)) return;
  const int sampleBytes = ChannelBytes(depth);
  const int sourcePixel = source.BytesPerPixel();
  for (int i = 0; i < source.Height(); ++i) {
    const uint8_t* in = source.Rows()[i];
    uint8_t* out = destination.Rows()[i];
    for (int x = 0; x < source.Width(); ++x, in += sourcePixel) {
      for (int c = 0; c < 3; ++c, out += sampleBytes) std::memcpy(out, in, sampleBytes);
    }
  }
}

void RedBlueSwap::ApplyInPlace(RasterImage& image) {
  if (!image.IsValid() || !IsInterpretedDepth(image.Depth())) return;
  if (ChannelCount(image.Format()) < 3) return;
  const int sampleBytes = ChannelBytes(image.Depth());
  const int pixelBytes = image.BytesPerPixel();
  uint8_t scratch[8];
  for (int i = 0; i < image.Height(); ++i) {
    uint8_t* p = image.Rows()[i];
    for (int x = 0; x < image.Width(); ++x, p += pixelBytes) {
      std::memcpy(scratch, p, sampleBytes);
      std::memmove(p, p + 2 * sampleBytes, sampleBytes);
      std::memcpy(p + 2 * sampleBytes, scratch, sampleBytes);
    }
  }
}

void DepthConversion::ApplyTo(const RasterImage& source, RasterImage& destination) {
  if (!CreateDestination(source, destination, source.Format(), target_)) return;
  const ChannelDepth from = source.Depth();
  const int inBytes = ChannelBytes(from);
  const int outBytes = ChannelBytes(target_);
  const int samples = source.Width() * ChannelCount(source.Format());
  for (int i = 0; i < source.Height(); ++i) {
    const uint8_t* in = source.Rows()[i];
    uint8_t* out = destination.Rows()[i];
    for (int k = 0; k < samples; ++k, in += inBytes, out += outBytes) {
      StoreSample(target_, out, scale_ * LoadSample(from, in), clamp_);
    }
  }
}
