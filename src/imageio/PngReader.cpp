#include <sys/stat.h>

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "files/RegularFile.h"
#include "imageio/CodecLimits.h"
#include "imageio/DecodeThreads.h"
#include "imageio/FailureReason.h"
#include "imageio/ImageCodec.h"
#include "imageio/PngCodec.h"
#include "imageio/PngSplitDecode.h"
#include "imageio/PngSupport.h"
#include "imageio/RowProgress.h"

namespace {

// Trivially destructible, so a jump back to the library's recovery point skips no
// destructor.
struct PngReadContext {
  png_structp png;
  png_infop info;
  std::FILE* file;
  PngMessage error;  // the library's text for the error that ended the read
};

const char* ColourTypeName(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_PALETTE: return "palette";
    case PNG_COLOR_TYPE_GRAY_ALPHA: return "gray with alpha";
    default: return "unknown";
  }
}

bool LayoutOf(int colorType, int bitDepth, PixelFormat& format, ChannelDepth& depth,
              std::string& reason) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
      format = Gray;
      break;
    case PNG_COLOR_TYPE_RGB:
      format = Rgb;
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      format = FourChannel;
      break;
    default:  // palette, gray with alpha
      return Fail(reason, std::string("unsupported PNG colour type (") +
                              ColourTypeName(colorType) + ")");
  }
  switch (bitDepth) {
    case 8:
      depth = Depth8u;
      return true;
    case 16:
      depth = Depth16u;
      return true;
    default:
      return Fail(reason, "unsupported PNG bit depth " + std::to_string(bitDepth) +
                              " (8 or 16 only)");
  }
}

// The flattened layout of any colour type: 8-bit grey or colour, with whether the rows the
// library delivers carry an alpha channel to composite (a transparent colour becomes one).
void FlattenedLayout(png_structp png, png_infop info, PixelFormat& format, ChannelDepth& depth,
                     bool& alpha) {
  const int colorType = png_get_color_type(png, info);
  const bool colour = (colorType & PNG_COLOR_MASK_COLOR) != 0;
  alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
  format = colour ? Rgb : Gray;
  depth = Depth8u;
}

// The library's transformations to 8-bit grey or colour (with alpha where there is any).
void SetFlattening(png_structp png, png_infop info) {
  const int colorType = png_get_color_type(png, info);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
    png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  png_set_strip_16(png);
}

// A delivered row with alpha composited over white into its channels-only copy.
void OverWhite(const uint8_t* in, uint8_t* out, size_t pixels, int channels) {
  for (size_t i = 0; i < pixels; ++i) {
    const unsigned a = in[channels];
    for (int c = 0; c < channels; ++c)
      out[c] = static_cast<uint8_t>((in[c] * a + 255u * (255u - a) + 127u) / 255u);
    in += channels + 1;
    out += channels;
  }
}

// Rows decoded between two reports of the progress.
constexpr int kProgressRows = 16;

// The recovery point (in the read structure) and every library call that can jump back
// to it. Holds no object with a destructor.
constexpr png_uint_32 kMostPixelsPerSide = 1000000;
constexpr png_alloc_size_t kMostChunkBytes = 8000000;
constexpr png_uint_32 kMostChunks = 1000;

// Deflate turns a byte into at most 1032; a file shorter than its rows (each with its
// filter byte) at that ratio cannot hold the picture it claims.
bool FileCanHoldRows(std::FILE* file, png_uint_32 height, uint64_t rowBytes) {
  struct stat status {};
  if (fstat(fileno(file), &status) != 0) return true;  // the decoder finds out by itself
  const uint64_t rows = uint64_t{height} * (rowBytes + 1);
  return rows / 1032 <= static_cast<uint64_t>(status.st_size);
}

// `spare` (outside the jump's reach) holds a whole row where only part of it is kept.
bool Decode(PngReadContext& context, RasterImage& image, const ImageCodec& codec,
            const PngReadRequest& request, PhotoPart& part, std::vector<uint8_t>& spare,
            std::string& reason) {
  png_structp png = context.png;
  png_infop info = context.info;
  if (setjmp(png_jmpbuf(png)) != 0) {
    return Fail(reason, context.error.text);
  }
  png_init_io(png, context.file);
  // The library's own limits, independent of how it was built: a side of at most a
  // million pixels, and at most 8 MB and 1000 chunks for the ancillary chunks it keeps.
  png_set_user_limits(png, kMostPixelsPerSide, kMostPixelsPerSide);
  png_set_chunk_malloc_max(png, kMostChunkBytes);
  // Chunks the reader never uses are skipped unread: the library takes a text chunk's
  // length on trust and allocates it whole, beyond the limit above, before reading it.
  static constexpr png_byte kSkipped[] = "iCCP\0iTXt\0sPLT\0tEXt\0zTXt\0eXIf";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkipped,
                              static_cast<int>(sizeof kSkipped / 5));
  png_set_chunk_cache_max(png, kMostChunks);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  PixelFormat format = Rgb;
  ChannelDepth depth = Depth8u;
  bool alpha = false;
  if (request.flatten) {
    FlattenedLayout(png, info, format, depth, alpha);
  } else if (!LayoutOf(png_get_color_type(png, info), png_get_bit_depth(png, info), format,
                       depth, reason)) {
    return false;
  }
  if (!WithinPixelCap(width, height, reason)) {
    return false;
  }
  if (!codec.AcceptsLayout(format, depth)) {
    return Fail(reason, LayoutName(format, depth) + " images are refused");
  }
  // The rows as stored, before any transformation.
  if (!FileCanHoldRows(context.file, height, png_get_rowbytes(png, info))) {
    return Fail(reason, "PNG file too short for its " + std::to_string(width) + " x " +
                            std::to_string(height) + " pixels");
  }
  part = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
  // Passes revisit every row: an interlaced picture is read whole.
  const PhotoRegion box =
      png_get_interlace_type(png, info) != PNG_INTERLACE_NONE
          ? PhotoRegion{0, 0, part.photoWidth, part.photoHeight}
          : RegionToDecode(request.region, part.photoWidth, part.photoHeight);
  const bool bgr = request.bgr && format == Rgb && depth == Depth8u;
  if (bgr) format = Bgr;
  const int rowCount = box.Height();
  if (!CreateImage(image, box.Width(), rowCount, format, depth, BottomUp, reason)) {
    return false;
  }
  if (request.flatten) SetFlattening(png, info);
  // 16-bit samples arrive big-endian; the image holds them little-endian.
  png_set_swap(png);
  if (bgr) png_set_bgr(png);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t pixelBytes = static_cast<size_t>(image.BytesPerPixel());
  const size_t rowBytes = png_get_rowbytes(png, info);
  const size_t deliveredBytes = alpha ? pixelBytes + 1 : pixelBytes;
  if (rowBytes != static_cast<size_t>(width) * deliveredBytes) {
    return Fail(reason, "PNG rows do not match the image's layout");
  }
  uint8_t* const* rows = image.Rows();
  // Passes revisit every row: an interlaced picture's rows are final only at the end.
  DecodeProgress* const progress = passes == 1 ? request.progress : nullptr;
  const PhotoPart boxPart{box.left, box.top, part.photoWidth, part.photoHeight};
  // Rows cut from the spare row need only the columns that will be read.
  const std::vector<ColumnSpan>* kept =
      !alpha && box.Width() != part.photoWidth
          ? AskColumnsRead(progress, boxPart, box.Width(), rowCount)
          : nullptr;
  if (progress != nullptr) progress->Started(image, boxPart);
  const auto told = [progress, &box](int y) {
    if (progress != nullptr && (y + 1 - box.top) % kProgressRows == 0)
      progress->RowsDone(y + 1 - box.top);
  };
  if (alpha) {
    // The rows with alpha are decoded into the spare rows (all of them where passes revisit
    // every row), then composited over white into the kept columns.
    const bool interlaced = passes > 1;
    spare.resize(rowBytes * (interlaced ? static_cast<size_t>(part.photoHeight) : 1));
    const size_t offset = static_cast<size_t>(box.left) * deliveredBytes;
    const int channels = static_cast<int>(pixelBytes);
    for (int pass = 0; pass < passes; ++pass) {
      for (int y = 0; y < box.bottom; ++y) {
        uint8_t* row = spare.data() + (interlaced ? static_cast<size_t>(y) * rowBytes : 0);
        png_read_row(png, row, nullptr);
        if (pass == passes - 1 && y >= box.top) {
          OverWhite(row + offset, rows[rowCount - 1 - (y - box.top)],
                    static_cast<size_t>(box.Width()), channels);
          told(y);
        }
      }
    }
    if (progress != nullptr) progress->RowsDone(rowCount);
    part.left = box.left;
    part.top = box.top;
    return true;
  }
  if (box.Width() != part.photoWidth || box.Height() != part.photoHeight) {
    // The rows above the box are decoded into the spare row and dropped, those below are
    // never decoded; a row narrower than the picture is cut from the spare row.
    const bool wholeRows = box.Width() == part.photoWidth;
    spare.resize(rowBytes);
    const size_t offset = static_cast<size_t>(box.left) * pixelBytes;
    for (int y = 0; y < box.bottom; ++y) {
      uint8_t* target = y >= box.top ? rows[rowCount - 1 - (y - box.top)] : nullptr;
      png_read_row(png, target != nullptr && wholeRows ? target : spare.data(), nullptr);
      if (target != nullptr && !wholeRows) {
        const ColumnSpan span = KeptColumns(kept, y - box.top, box.Width());
        const size_t first = static_cast<size_t>(span.first) * pixelBytes;
        std::memcpy(target + first, spare.data() + offset + first,
                    static_cast<size_t>(span.end - span.first) * pixelBytes);
      }
      if (target != nullptr) told(y);
    }
    if (progress != nullptr) progress->RowsDone(rowCount);
    part.left = box.left;
    part.top = box.top;
    return true;
  }
  // The library decodes straight into the image's rows; the top row of the file lands in
  // table row height - 1.
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < rowCount; ++y) {
      png_read_row(png, rows[rowCount - 1 - y], nullptr);
      told(y);
    }
  }
  png_read_end(png, nullptr);
  if (progress != nullptr) progress->RowsDone(rowCount);
  return true;
}

}  // namespace

bool ReadPng(const std::string& path, RasterImage& image, const ImageCodec& codec,
             std::string& reason) {
  PhotoPart part;
  return ReadPng(path, image, codec, PngReadRequest{}, part, reason);
}

bool ReadPng(const std::string& path, RasterImage& image, const ImageCodec& codec,
             const PngReadRequest& request, PhotoPart& part, std::string& reason) {
  PngReadContext context{};
  context.file = OpenRegularStream(path, reason);
  if (context.file == nullptr) {
    return false;
  }
  if (request.threads != nullptr) {
    PngSplitResult split = PngSplitResult::Unsuitable;
    try {
      split = DecodePngSplit(context.file, image, codec, request, *request.threads, part, reason);
    } catch (const std::bad_alloc&) {
      split = request.progress != nullptr ? PngSplitResult::Failed : PngSplitResult::Unsuitable;
      reason = "not enough memory";
    }
    if (split != PngSplitResult::Unsuitable) {
      std::fclose(context.file);
      if (split == PngSplitResult::Decoded) request.threads->oneThreadReason.clear();
      return split == PngSplitResult::Decoded;
    }
    // Anything out of the ordinary is read by the library from the start.
    std::fclose(context.file);
    context.file = OpenRegularStream(path, reason);
    if (context.file == nullptr) {
      return false;
    }
  }
  context.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context.error, KeepPngError,
                                       IgnorePngWarning);
  if (context.png == nullptr) {
    std::fclose(context.file);
    return Fail(reason, "not enough memory");
  }
  context.info = png_create_info_struct(context.png);
  if (context.info == nullptr) {
    png_destroy_read_struct(&context.png, nullptr, nullptr);
    std::fclose(context.file);
    return Fail(reason, "not enough memory");
  }
  std::vector<uint8_t> spare;
  bool decoded = false;
  try {
    decoded = Decode(context, image, codec, request, part, spare, reason);
  } catch (const std::bad_alloc&) {
    decoded = Fail(reason, "not enough memory");
  }
  png_destroy_read_struct(&context.png, &context.info, nullptr);
  std::fclose(context.file);
  return decoded;
}
