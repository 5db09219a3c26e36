#include <cstdio>

#include "imageio/CImageFile.h"
#include "imageio/FailureReason.h"
#include "imageio/JpegBandWriter.h"
#include "imageio/JpegCodec.h"
#include "imageio/JpegSupport.h"

namespace {

// Everything the library touches lives here, trivially destructible, so a jump back to the
// recovery point skips no destructor.
struct JpegWriteContext {
  jpeg_compress_struct info;
  JpegErrorManager errors;
  std::FILE* file;
};

// The recovery point and every library call that can jump back to it. Holds no object
// with a destructor.
bool Encode(JpegWriteContext& context, const RasterImage& image, int quality,
            const uint8_t* app1, size_t app1Length, EncodeRows* pending, std::string& reason) {
  jpeg_compress_struct& info = context.info;
  info.err = InstallJpegErrorManager(context.errors);
  if (setjmp(context.errors.recovery) != 0) {
    return Fail(reason, context.errors.message);
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, context.file);
  info.image_width = static_cast<JDIMENSION>(image.Width());
  info.image_height = static_cast<JDIMENSION>(image.Height());
  info.input_components = 3;
  // The extended colour space takes blue-green-red rows as they are; the file is the same.
  info.in_color_space = image.Format() == Bgr ? JCS_EXT_BGR : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  if (app1Length > 0) {
    // The library refuses a block longer than one marker can carry.
    jpeg_write_marker(&info, kApp1Marker, app1, static_cast<unsigned int>(app1Length));
  }
  // The file always starts with the top of the picture; rows still being made are waited
  // for as the library reaches them.
  int ready = pending != nullptr ? 0 : image.Height();
  while (info.next_scanline < info.image_height) {
    if (static_cast<int>(info.next_scanline) >= ready) {
      ready = pending->WaitForRows(static_cast<int>(info.next_scanline) + 1);
      if (ready < 0) return Fail(reason, "the image to write was not made");
    }
    // The library takes writable rows but only reads them.
    JSAMPROW row = const_cast<JSAMPROW>(image.PictureRow(static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  return true;
}

}  // namespace

bool JpegWrites(PixelFormat format, ChannelDepth depth) {
  return (format == Rgb || format == Bgr) && depth == Depth8u;
}

bool WriteJpeg(const std::string& path, const RasterImage& image, int quality,
               const CImageFile& file, bool writeApp1, std::string& reason,
               const TaskSplitter* split) {
  if (quality < 0) {
    quality = 0;
  } else if (quality > 100) {
    quality = 100;
  }
  if (!image.IsValid()) {
    return Fail(reason, "no image to write");
  }
  if (!JpegWrites(image.Format(), image.Depth())) {
    return Fail(reason, "JPEG cannot hold " + LayoutName(image.Format(), image.Depth()) +
                            " images");
  }
  const std::vector<uint8_t>& block = file.App1Block();
  const bool withApp1 = writeApp1 && !block.empty();

  JpegWriteContext context{};
  context.file = std::fopen(path.c_str(), "wb");
  if (context.file == nullptr) {
    return FailWithErrno(reason, "cannot create the file");
  }
  const uint8_t* app1 = withApp1 ? block.data() : nullptr;
  const size_t app1Length = withApp1 ? block.size() : 0;
  // A picture the format cannot hold gets the library's refusal from the one-pass encode.
  const bool inBands = split != nullptr && *split && image.Width() <= JPEG_MAX_DIMENSION &&
                       image.Height() <= JPEG_MAX_DIMENSION;
  bool written = inBands ? EncodeJpegInBands(context.file, image, quality, app1, app1Length,
                                             *split, file.RowsToEncode(), reason)
                         : Encode(context, image, quality, app1, app1Length,
                                  file.RowsToEncode(), reason);
  jpeg_destroy_compress(&context.info);
  if (std::fclose(context.file) != 0 && written) {
    written = FailWithErrno(reason, "writing the file failed");
  }
  if (!written) {
    std::remove(path.c_str());
  }
  return written;
}
