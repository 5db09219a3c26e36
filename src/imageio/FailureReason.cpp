/*
 * Builds the phrases that explain a failure, from errno or from a pixel layout, and creates a
 * reader's image, using a second, tiny creation to tell a refused layout from a lack of memory.
 */
#include "imageio/FailureReason.h"

#include <cerrno>
#include <cstring>

#include "image/DibImage.h"

bool FailWithErrno(std::string& reason, std::string_view what) {
  // Saved before the assignment below, which may allocate and so change errno.
  const int error = errno;
  reason.assign(what);
  if (error != 0) {
    reason += " (";
    reason += std::strerror(error);
    reason += ')';
  }
  return false;
}

std::string LayoutName(PixelFormat format, ChannelDepth depth) {
  std::string name;
  // Each depth ends in a space so the format can follow: Depth32f with FourChannel gives "32-bit
  // float 4-channel". An unlisted depth adds nothing.
  switch (depth) {
    case Depth8u: name = "8-bit "; break;
    case Depth16u: name = "16-bit "; break;
    case Depth32: name = "32-bit "; break;
    case Depth32f: name = "32-bit float "; break;
    case Depth64f: name = "64-bit float "; break;
  }
  switch (format) {
    case Gray: return name + "gray";
    case Rgb: return name + "RGB";
    case Bgr: return name + "BGR";
    case FourChannel: return name + "4-channel";
  }
  return name + "unknown layout";
}

bool CreateImage(RasterImage& image, int width, int height, PixelFormat format,
                 ChannelDepth depth, RowOrder order, std::string& reason) {
  if (image.Create(width, height, format, depth, order) && image.IsValid()) return true;
  // A kind that refuses the layout refuses it at any size; the failed image may be reused.
  if (!image.Create(1, 1, format, depth, order)) {
    const std::string layout = LayoutName(format, depth);
    if (dynamic_cast<const DibImage*>(&image) != nullptr) {
      return Fail(reason, layout + " images cannot be displayed (8-bit gray or colour only)");
    }
    return Fail(reason, layout + " images are not supported here");
  }
  // The 1 x 1 attempt succeeded, so the size was at fault; the image now has that tiny size, not
  // the requested one.
  return Fail(reason, "not enough memory for a " + std::to_string(width) + " x " +
                          std::to_string(height) + " image");
}
