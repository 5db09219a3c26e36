#pragma once
#include <cstdint>
#include <string>

#include "image/RasterImage.h"
#include "imageio/ImageFormat.h"

using FormatCallback = void (*)(ImageFormat format, void* context);

// The interface every image file entry point offers.
class ImageCodec {
 public:
  virtual ~ImageCodec() = default;

  // True when both the format and the depth are in the accepted masks.
  bool AcceptsLayout(PixelFormat format, ChannelDepth depth) const {
    return (static_cast<uint32_t>(format) & formatMask_) != 0 &&
           (static_cast<uint32_t>(depth) & depthMask_) != 0;
  }

  virtual bool EnumerateFormats(FormatCallback callback, void* context) = 0;
  virtual bool ReservedHook(void* argument) = 0;
  virtual ImageFormat FormatFromExtension(const std::string& path) const = 0;
  // True when the file was read into the image. After false the image may have been
  // re-created and partly filled; it must not be used.
  [[nodiscard]] virtual bool Load(const std::string& path, RasterImage& image, ImageFormat format,
                                  int flags) = 0;
  // True when the file was written; a writer that fails leaves no file behind.
  [[nodiscard]] virtual bool Save(const std::string& path, const RasterImage& image,
                                  ImageFormat format, int quality, int flags) = 0;

 private:
  [[maybe_unused]] int32_t reserved0_ = 0;
  [[maybe_unused]] int32_t reserved1_ = 0;
  uint32_t formatMask_ = 0xFFFFFFFFu;
  uint32_t depthMask_ = 0xFFFFFFFFu;
};
