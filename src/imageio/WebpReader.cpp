/*
 * Reads a WebP file into a three-byte-per-pixel image through libwebp and its demuxer, both loaded
 * at run time. ReadWebp takes the whole file into memory and checks its container and claimed size
 * before it allocates the image. It then hands over to DecodeStill, which lets the library write
 * into the image's rows, or to DecodeFirstFrame, which copies from a canvas the library owns. The
 * demuxer and decoders point into the file buffer, so it must outlive them. EXIF data is taken
 * only after the pixels have decoded.
 */
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "imageio/CImageFile.h"
#include "imageio/CodecLimits.h"
#include "imageio/ExifReader.h"
#include "imageio/FailureReason.h"
#include "imageio/WebpCodec.h"
#include "imageio/WholeFile.h"
#include "platform/SharedLibrary.h"

namespace {

// The libwebp and demuxer functions this reader calls (the headers' inline wrappers call
// the versioned ones), looked up when the first WebP file is read: a process that reads
// none never loads the libraries.
#define ORV_WEBP_FUNCTIONS(X) \
  X(Decode)                   \
  X(FreeDecBuffer)            \
  X(GetFeaturesInternal)      \
  X(InitDecoderConfigInternal)
#define ORV_WEBP_DEMUX_FUNCTIONS(X) \
  X(AnimDecoderDelete)              \
  X(AnimDecoderGetInfo)             \
  X(AnimDecoderGetNext)             \
  X(AnimDecoderNewInternal)         \
  X(AnimDecoderOptionsInitInternal) \
  X(DemuxDelete)                    \
  X(DemuxGetChunk)                  \
  X(DemuxGetI)                      \
  X(DemuxInternal)                  \
  X(DemuxReleaseChunkIterator)

// The pointers may be called only when `loaded` is true: after a failure some can be set and
// others still null.
struct Libwebp {
  platform::SharedLibrary decoder{ORV_LIBWEBP_SONAME, platform::SharedLibrary::UnloadedWithThis};
  platform::SharedLibrary demuxer{ORV_LIBWEBPDEMUX_SONAME,
                                  platform::SharedLibrary::UnloadedWithThis};
#define ORV_WEBP_POINTER(name) decltype(&::WebP##name) name = nullptr;
  // Each pointer takes its type from the header's own declaration, so a call through it is checked
  // like a direct one.
  ORV_WEBP_FUNCTIONS(ORV_WEBP_POINTER)
  ORV_WEBP_DEMUX_FUNCTIONS(ORV_WEBP_POINTER)
#undef ORV_WEBP_POINTER
  bool loaded = false;
  std::string failure;  // why it is not loaded

  Libwebp() {
    bool found = decoder.IsLoaded();
// The entry Decode looks up "WebPDecode" and stores it in the member Decode. The first name not
// found makes `found` false, and the rest are then skipped.
#define ORV_WEBP_RESOLVE(name) found = found && decoder.Resolve("WebP" #name, name);
    ORV_WEBP_FUNCTIONS(ORV_WEBP_RESOLVE)
#undef ORV_WEBP_RESOLVE
    if (!found) {
      failure = LibraryMissing("WebP", ORV_LIBWEBP_SONAME, decoder.Error());
      return;
    }
    found = demuxer.IsLoaded();
#define ORV_WEBP_RESOLVE(name) found = found && demuxer.Resolve("WebP" #name, name);
    ORV_WEBP_DEMUX_FUNCTIONS(ORV_WEBP_RESOLVE)
#undef ORV_WEBP_RESOLVE
    if (!found) {
      failure = LibraryMissing("WebP", ORV_LIBWEBPDEMUX_SONAME, demuxer.Error());
      return;
    }
    loaded = true;
  }
};

const Libwebp& Webp() {
  // Built once, at the first call. A failed load is kept as well, so later files get the same
  // reason without another attempt.
  static const Libwebp webp;
  return webp;
}

struct DemuxDeleter {
  void operator()(WebPDemuxer* demux) const { Webp().DemuxDelete(demux); }
};
struct AnimationDeleter {
  void operator()(WebPAnimDecoder* decoder) const { Webp().AnimDecoderDelete(decoder); }
};

std::string StatusReason(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return "not enough memory to decode the WebP picture";
    case VP8_STATUS_BITSTREAM_ERROR: return "WebP data is damaged";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      return "WebP file uses a feature this libwebp does not read";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "WebP data ends early";
    // Codes without a text of their own, such as VP8_STATUS_INVALID_PARAM, are reported by number.
    default:
      return "WebP decoding failed (status " + std::to_string(static_cast<int>(status)) + ")";
  }
}

// A still picture, decoded straight into the image's rows: a BottomUp image's rows lie
// bottom row first at one stride, which the decoder fills flipped.
bool DecodeStill(const std::vector<uint8_t>& data, int width, int height, bool bgr,
                 RasterImage& image, std::string& reason) {
  const Libwebp& libwebp = Webp();
  WebPDecoderConfig config;
  if (!libwebp.InitDecoderConfigInternal(&config, WEBP_DECODER_ABI_VERSION))
    return Fail(reason, "libwebp version mismatch");
  const int stride = image.RowStride();
  uint8_t* const* rows = image.Rows();
  // The decoder is given one start address and one stride, so the table must match them. With a
  // stride of 12 and 3 rows, the last row has to start 24 bytes after the first. A single row has
  // no spacing to check.
  const bool evenRows =
      height == 1 || (image.Order() == BottomUp &&
                      rows[height - 1] - rows[0] == static_cast<ptrdiff_t>(stride) * (height - 1));
  if (!evenRows) return Fail(reason, "WebP rows cannot be decoded into this image");
  config.output.colorspace = bgr ? MODE_BGR : MODE_RGB;
  // The pixels go into the image's own memory, which FreeDecBuffer therefore leaves alone.
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = rows[0];
  config.output.u.RGBA.stride = stride;
  // The library checks its output against this size. The product is taken in size_t because it
  // could overflow an int.
  config.output.u.RGBA.size = static_cast<size_t>(stride) * static_cast<size_t>(height);
  config.options.flip = 1;
  config.options.use_threads = 0;
  const VP8StatusCode status = libwebp.Decode(data.data(), data.size(), &config);
  // Released before the status is looked at, so that failed decodes are covered too; the output's
  // width and height stay readable.
  libwebp.FreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) return Fail(reason, StatusReason(status));
  // A smaller picture would leave part of the image unwritten.
  if (config.output.width != width || config.output.height != height) {
    return Fail(reason, "WebP picture is not the size its header gives");
  }
  return true;
}

// The first frame of an animation, composed on its canvas, without the canvas's alpha.
bool DecodeFirstFrame(const std::vector<uint8_t>& data, int width, int height, bool bgr,
                      RasterImage& image, std::string& reason) {
  const Libwebp& libwebp = Webp();
  WebPAnimDecoderOptions options;
  if (!libwebp.AnimDecoderOptionsInitInternal(&options, WEBP_DEMUX_ABI_VERSION))
    return Fail(reason, "libwebp version mismatch");
  // The animation decoder offers only four-byte pixel modes, so the colour order is chosen here
  // and the fourth byte is left out in the copy below.
  options.color_mode = bgr ? MODE_BGRA : MODE_RGBA;
  options.use_threads = 0;
  const WebPData webp{data.data(), data.size()};
  const std::unique_ptr<WebPAnimDecoder, AnimationDeleter> decoder(
      libwebp.AnimDecoderNewInternal(&webp, &options, WEBP_DEMUX_ABI_VERSION));
  if (!decoder) return Fail(reason, "WebP animation is damaged");
  WebPAnimInfo info;
  // The copy below steps through the canvas by the caller's width and height, so a canvas of
  // another size would be read at wrong places or past its end.
  if (!libwebp.AnimDecoderGetInfo(decoder.get(), &info) ||
      static_cast<int>(info.canvas_width) != width ||
      static_cast<int>(info.canvas_height) != height) {
    return Fail(reason, "WebP animation is damaged");
  }
  // Set by AnimDecoderGetNext to memory the decoder owns: it is not freed here and is valid only
  // while the decoder lives.
  uint8_t* canvas = nullptr;
  int timestamp = 0;
  if (!libwebp.AnimDecoderGetNext(decoder.get(), &canvas, &timestamp) || canvas == nullptr) {
    return Fail(reason, "WebP animation's first frame cannot be decoded");
  }
  for (int y = 0; y < height; ++y) {
    // Canvas rows run from the top without padding: at width 100, row 2 starts at byte 800.
    // PictureRow finds the matching row of the bottom-up image.
    const uint8_t* from = canvas + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
    uint8_t* to = image.PictureRow(y);
    for (int x = 0; x < width; ++x, from += 4, to += 3) std::memcpy(to, from, 3);
  }
  return true;
}

}  // namespace

bool ReadWebp(const std::string& path, RasterImage& image, CImageFile& file, bool keepExif,
              bool bgr, std::string& reason) {
  std::vector<uint8_t> data;
  if (!ReadWholeFile(path, data, reason)) return false;
  // The length test comes first, as the two tags and the size field between them take up 12 bytes.
  if (data.size() < 12 || std::memcmp(data.data(), "RIFF", 4) != 0 ||
      std::memcmp(data.data() + 8, "WEBP", 4) != 0) {
    return Fail(reason, "not a WebP file");
  }
  const Libwebp& libwebp = Webp();
  if (!libwebp.loaded) return Fail(reason, libwebp.failure);
  // The RIFF header counts the bytes after its first eight.
  const uint64_t riffBytes = uint64_t{data[4]} | uint64_t{data[5]} << 8 | uint64_t{data[6]} << 16 |
                             uint64_t{data[7]} << 24;
  // A size field of 992 needs a file of at least 1000 bytes; extra bytes at the end are accepted.
  // The sum is 64-bit, so the largest field value cannot wrap.
  if (riffBytes + 8 > data.size()) return Fail(reason, "WebP file ends early");
  const WebPData webp{data.data(), data.size()};
  WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
  // The argument 1 allows partial data, so a cut file can be told from a damaged one by `state`,
  // which starts as an error in case no demuxer is made.
  const std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(
      libwebp.DemuxInternal(&webp, 1, &state, WEBP_DEMUX_ABI_VERSION));
  if (!demux || state == WEBP_DEMUX_PARSE_ERROR) return Fail(reason, "WebP file is damaged");
  if (state != WEBP_DEMUX_DONE) return Fail(reason, "WebP file ends early");

  const int64_t width = libwebp.DemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
  const int64_t height = libwebp.DemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
  const uint32_t flags = libwebp.DemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS);
  // This has to pass before the sizes are narrowed to int and before memory is taken for the
  // pixels.
  if (!WithinPixelCap(width, height, reason)) return false;
  if (!FileCanBackPixels(width, height, static_cast<int64_t>(data.size()))) {
    return Fail(reason, "WebP file too short for its " + std::to_string(width) + " x " +
                            std::to_string(height) + " pixels");
  }
  const bool animated = (flags & ANIMATION_FLAG) != 0;
  bool alpha = (flags & ALPHA_FLAG) != 0;
  if (!animated) {
    // A simple file has no extended header to say so; the bitstream does.
    WebPBitstreamFeatures features;
    const VP8StatusCode status =
        libwebp.GetFeaturesInternal(data.data(), data.size(), &features, WEBP_DECODER_ABI_VERSION);
    if (status != VP8_STATUS_OK) return Fail(reason, StatusReason(status));
    // The image is created at canvas size, and DecodeStill fills it from the bitstream alone, so
    // the two must agree.
    if (features.width != width || features.height != height) {
      return Fail(reason, "WebP picture is not the size of its canvas");
    }
    alpha = alpha || features.has_alpha != 0;
  }

  const PixelFormat format = bgr ? Bgr : Rgb;
  // Asked before the image is created, so a refused layout costs no allocation or decoding.
  if (!file.AcceptsLayout(format, Depth8u)) {
    return Fail(reason, LayoutName(format, Depth8u) + " images are refused");
  }
  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  if (!CreateImage(image, w, h, format, Depth8u, BottomUp, reason)) return false;
  // From here on a failure can leave `image` created but only partly filled; callers must go by
  // the result.
  if (!(animated ? DecodeFirstFrame(data, w, h, bgr, image, reason)
                 : DecodeStill(data, w, h, bgr, image, reason))) {
    return false;
  }

  if (keepExif) {
    WebPChunkIterator chunk;
    // Chunk numbers start at 1. A file without EXIF is no failure and leaves the APP1 block as it
    // was; the iterator is released only when a chunk was found.
    if (libwebp.DemuxGetChunk(demux.get(), "EXIF", 1, &chunk)) {
      file.App1Block() = ExifPayload(chunk.chunk.bytes, chunk.chunk.size);
      libwebp.DemuxReleaseChunkIterator(&chunk);
    }
  }
  // Cleared first, because any text left here on success would be taken for a note about this
  // picture.
  reason.clear();
  if (alpha) reason = "alpha channel dropped";
  return true;
}
