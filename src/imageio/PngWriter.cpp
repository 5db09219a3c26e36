/*
 * Writes an image as a non-interlaced PNG of 8 or 16 bits a channel. WritePng maps the layout to
 * libpng's colour type and bit depth, opens the file, creates the two libpng structures and passes
 * them to Encode, which sends the header, the rows and the end. An error inside those calls goes
 * to KeepPngError, which fills the context's text and jumps back into Encode. After any failure
 * once the file is open, the file is removed.
 */
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>

#include "imageio/FailureReason.h"
#include "imageio/PngCodec.h"
#include "imageio/PngSupport.h"

namespace {

// Trivially destructible, so a jump back to the library's recovery point skips no
// destructor.
struct PngWriteContext {
  png_structp png;
  png_infop info;
  std::FILE* file;
  PngMessage error;  // the library's text for the error that ended the write
};

bool ColorTypeOf(PixelFormat format, int& colorType) {
  switch (format) {
    case Gray:
      colorType = PNG_COLOR_TYPE_GRAY;
      return true;
    case Rgb:
      colorType = PNG_COLOR_TYPE_RGB;
      return true;
    case FourChannel:
      colorType = PNG_COLOR_TYPE_RGB_ALPHA;
      return true;
    default:
      return false;
  }
}

bool BitDepthOf(ChannelDepth depth, int& bitDepth) {
  switch (depth) {
    case Depth8u:
      bitDepth = 8;
      return true;
    case Depth16u:
      bitDepth = 16;
      return true;
    default:
      return false;
  }
}

// The recovery point (in the write structure) and every library call that can jump back
// to it. Holds no object with a destructor.
bool Encode(PngWriteContext& context, const RasterImage& image, int colorType, int bitDepth,
            std::string& reason) {
  png_structp png = context.png;
  png_infop info = context.info;
  // Returns 0 when first called, and nonzero when KeepPngError jumps back here with the text
  // already stored. `png` and `info` are not changed after this point, so they keep their values
  // across the jump.
  if (setjmp(png_jmpbuf(png)) != 0) {
    return Fail(reason, context.error.text);
  }
  png_init_io(png, context.file);
  png_set_compression_level(png, 9);
  png_set_compression_mem_level(png, 8);
  png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
  png_set_compression_window_bits(png, 15);
  png_set_compression_method(png, 8);
  png_set_compression_buffer_size(png, 8192);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width()),
               static_cast<png_uint_32>(image.Height()), bitDepth, colorType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Has to come before png_set_swap, which takes effect only once the write structure knows the
  // depth is 16, and writing the header is what tells it.
  png_write_info(png, info);
  // 16-bit samples are held little-endian; PNG stores them big-endian.
  png_set_swap(png);
  for (int y = 0; y < image.Height(); ++y) {
    png_write_row(png, image.PictureRow(y));
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

bool PngWrites(PixelFormat format, ChannelDepth depth) {
  int colorType = 0;
  int bitDepth = 0;
  return ColorTypeOf(format, colorType) && BitDepthOf(depth, bitDepth);
}

bool WritePng(const std::string& path, const RasterImage& image, std::string& reason) {
  int colorType = 0;
  int bitDepth = 0;
  if (!image.IsValid()) {
    return Fail(reason, "no image to write");
  }
  // Tested before fopen, whose "wb" mode would empty a file already at the path.
  if (!ColorTypeOf(image.Format(), colorType) || !BitDepthOf(image.Depth(), bitDepth)) {
    return Fail(reason, "PNG cannot hold " + LayoutName(image.Format(), image.Depth()) +
                            " images");
  }
  PngWriteContext context{};
  context.file = std::fopen(path.c_str(), "wb");
  if (context.file == nullptr) {
    return FailWithErrno(reason, "cannot create the file");
  }
  bool written = Fail(reason, "not enough memory");  // until both structures exist
  context.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context.error, KeepPngError,
                                        IgnorePngWarning);
  if (context.png != nullptr) {
    context.info = png_create_info_struct(context.png);
    if (context.info != nullptr) {
      written = Encode(context, image, colorType, bitDepth, reason);
    }
    png_destroy_write_struct(&context.png, &context.info);
  }
  // Buffered bytes may reach the disk only here, so a failed close fails the write. `written` is
  // tested second: the file is closed in either case, and an earlier reason is not overwritten.
  if (std::fclose(context.file) != 0 && written) {
    written = FailWithErrno(reason, "writing the file failed");
  }
  if (!written) {
    std::remove(path.c_str());
  }
  return written;
}
