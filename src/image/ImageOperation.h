#pragma once
#include "image/RasterImage.h"

// A change of channel layout or sample type. Each default is written in terms of the
// other, so every kind overrides at least one.
class ImageOperation {
 public:
  virtual ~ImageOperation() = default;
  // Default: ApplyTo a temporary MemoryImage, then assign it back.
  virtual void ApplyInPlace(RasterImage& image);
  // Default: assign source to destination, then ApplyInPlace on the destination.
  virtual void ApplyTo(const RasterImage& source, RasterImage& destination);

 protected:
  static void SetFormat(RasterImage& image, PixelFormat format) { image.SetFormatField(format); }
};

// Three channels to one: Bgr by 0.299 R + 0.587 G + 0.114 B, others by the Rec. 709 weights.
class GrayConversion : public ImageOperation {
 public:
  void ApplyTo(const RasterImage& source, RasterImage& destination) override;
};

// One channel to three equal Rgb channels.
class GrayToColor : public ImageOperation {
 public:
  void ApplyTo(const RasterImage& source, RasterImage& destination) override;
};

// Exchanges the first and third samples of every pixel; the format field is left alone.
class RedBlueSwap : public ImageOperation {
 public:
  void ApplyInPlace(RasterImage& image) override;
};

// Every sample times scale into the target depth; integer targets clamp (or wrap) and truncate.
class DepthConversion : public ImageOperation {
 public:
  DepthConversion(ChannelDepth target, double scale, bool clamp)
      : target_(target), scale_(scale), clamp_(clamp) {}
  void ApplyTo(const RasterImage& source, RasterImage& destination) override;

 private:
  ChannelDepth target_;
  double scale_;
  bool clamp_;
};
