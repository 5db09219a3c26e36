#pragma once
// HEIC, AVIF and WebP fixtures made with the libraries' own encoders, from pictures the
// tests draw: the container's turn, an Exif block, alpha, grey and 10-bit samples.
#include <libheif/heif.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image/RasterImage.h"

namespace codec_test {

// A picture of 16-pixel blocks, each its own colour, with a gradient inside: any turn or
// mirror moves colours far, while a lossy codec keeps each block within a few levels.
inline void FillBlocks(RasterImage& image) {
  for (int y = 0; y < image.Height(); ++y) {
    uint8_t* row = image.PictureRow(y);
    for (int x = 0; x < image.Width(); ++x) {
      const int block = (y / 16) * 7 + x / 16;
      row[3 * x] = static_cast<uint8_t>(40 + (block * 53) % 180 + (x % 16));
      row[3 * x + 1] = static_cast<uint8_t>(40 + (block * 97) % 180 + (y % 16));
      row[3 * x + 2] = static_cast<uint8_t>(40 + (block * 31) % 180);
    }
  }
}

// Mean absolute difference of two Rgb or Bgr 8-bit pictures, the second compared as the
// first's layout; -1 when the sizes differ.
inline double MeanDifference(const RasterImage& a, const RasterImage& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return -1;
  const bool swap = a.Format() != b.Format();
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y) {
    const uint8_t* p = a.PictureRow(y);
    const uint8_t* q = b.PictureRow(y);
    for (int x = 0; x < 3 * a.Width(); ++x) {
      const int c = x % 3;
      const int other = swap ? x - c + 2 - c : x;
      sum += std::abs(static_cast<int>(p[x]) - static_cast<int>(q[other]));
    }
  }
  return sum / (3.0 * a.Width() * a.Height());
}

// An Intel-order Exif APP1 payload: the orientation (0: none) in the first directory, then an
// Exif directory with the focal length (tenths of a millimetre) and its 35 mm equivalent.
inline std::vector<uint8_t> CameraExif(int orientation, int focalTenths, int focal35mm) {
  std::vector<uint8_t> b = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
  auto u16 = [&b](uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto u32 = [&u16](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  auto entry = [&](uint32_t tag, uint32_t format, uint32_t value) {
    u16(tag);
    u16(format);
    u32(1);
    u32(value);
  };
  // Offsets count from the TIFF header: IFD0 at 8 holds two entries (30 bytes), the Exif
  // directory at 38 two more (30 bytes), the rational at 68.
  u16(2);
  entry(274, 3, static_cast<uint32_t>(orientation));
  entry(34665, 4, 38);
  u32(0);
  u16(2);
  entry(37386, 5, 68);
  entry(41989, 3, static_cast<uint32_t>(focal35mm));
  u32(0);
  u32(static_cast<uint32_t>(focalTenths));
  u32(10);
  return b;
}

struct HeifFixture {
  heif_compression_format codec = heif_compression_HEVC;
  int quality = 90;
  heif_orientation orientation = heif_orientation_normal;  // the container's turn
  std::vector<uint8_t> exif;  // a JPEG APP1 payload ("Exif", 0, 0, TIFF); empty: none
  bool alpha = false;         // a gradient alpha plane
  bool grey = false;          // the green samples as a monochrome picture
  int bitDepth = 8;           // 10 or 12: samples scaled up
  bool fast = false;          // the encoder's fastest setting, for large pictures
};

// Encodes an Rgb Depth8u picture into path; false when the library refuses.
inline bool WriteHeif(const std::string& path, const RasterImage& picture, const HeifFixture& f) {
  const int w = picture.Width();
  const int h = picture.Height();
  heif_image* image = nullptr;
  const heif_chroma chroma = f.grey           ? heif_chroma_monochrome
                             : f.bitDepth > 8 ? (f.alpha ? heif_chroma_interleaved_RRGGBBAA_LE
                                                         : heif_chroma_interleaved_RRGGBB_LE)
                             : f.alpha        ? heif_chroma_interleaved_RGBA
                                              : heif_chroma_interleaved_RGB;
  if (heif_image_create(w, h, f.grey ? heif_colorspace_monochrome : heif_colorspace_RGB, chroma,
                        &image)
          .code != heif_error_Ok) {
    return false;
  }
  const heif_channel channel = f.grey ? heif_channel_Y : heif_channel_interleaved;
  bool ok = heif_image_add_plane(image, channel, w, h, f.bitDepth).code == heif_error_Ok;
  int stride = 0;
  uint8_t* plane = ok ? heif_image_get_plane(image, channel, &stride) : nullptr;
  const int channels = f.grey ? 1 : f.alpha ? 4 : 3;
  const int shift = f.bitDepth - 8;
  for (int y = 0; plane != nullptr && y < h; ++y) {
    const uint8_t* from = picture.PictureRow(y);
    uint8_t* to = plane + static_cast<ptrdiff_t>(stride) * y;
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < channels; ++c) {
        const int value = f.grey  ? from[3 * x + 1]
                          : c < 3 ? from[3 * x + c]
                                  : (x * 255) / (w > 1 ? w - 1 : 1);
        if (f.bitDepth > 8) {
          const int wide = (value << shift) | (value >> (8 - shift));
          to[2 * (x * channels + c)] = static_cast<uint8_t>(wide);
          to[2 * (x * channels + c) + 1] = static_cast<uint8_t>(wide >> 8);
        } else {
          to[x * channels + c] = static_cast<uint8_t>(value);
        }
      }
    }
  }
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  ok = plane != nullptr &&
       heif_context_get_encoder_for_format(context, f.codec, &encoder).code == heif_error_Ok &&
       heif_encoder_set_lossy_quality(encoder, f.quality).code == heif_error_Ok;
  if (ok && f.fast) {
    const bool hevc = f.codec == heif_compression_HEVC;
    ok = heif_encoder_set_parameter(encoder, hevc ? "preset" : "speed", hevc ? "ultrafast" : "9")
             .code == heif_error_Ok;
  }
  heif_encoding_options* options = heif_encoding_options_alloc();
  options->image_orientation = f.orientation;
  heif_image_handle* handle = nullptr;
  ok = ok &&
       heif_context_encode_image(context, image, encoder, options, &handle).code == heif_error_Ok;
  // The Exif item holds the TIFF structure after a 4-byte offset, which libheif writes.
  if (ok && !f.exif.empty()) {
    ok = heif_context_add_exif_metadata(context, handle, f.exif.data() + 6,
                                        static_cast<int>(f.exif.size() - 6))
             .code == heif_error_Ok;
  }
  ok = ok && heif_context_write_to_file(context, path.c_str()).code == heif_error_Ok;
  heif_image_handle_release(handle);
  heif_encoding_options_free(options);
  if (encoder != nullptr) heif_encoder_release(encoder);
  heif_context_free(context);
  heif_image_release(image);
  return ok;
}

struct WebpFixture {
  bool lossless = false;
  float quality = 90;
  bool alpha = false;         // a gradient alpha channel
  std::vector<uint8_t> exif;  // written as the EXIF chunk, "Exif", 0, 0 dropped; empty: none
  bool animated = false;      // a second frame of the picture inverted follows the first
};

inline std::vector<uint8_t> Interleaved(const RasterImage& picture, bool alpha, bool invert) {
  const int channels = alpha ? 4 : 3;
  std::vector<uint8_t> samples(static_cast<size_t>(picture.Width()) * picture.Height() * channels);
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      uint8_t* to = samples.data() + (static_cast<size_t>(y) * picture.Width() + x) * channels;
      for (int c = 0; c < 3; ++c) {
        const uint8_t v = picture.PictureRow(y)[3 * x + c];
        to[c] = invert ? static_cast<uint8_t>(255 - v) : v;
      }
      if (alpha)
        to[3] = static_cast<uint8_t>((x * 255) / (picture.Width() > 1 ? picture.Width() - 1 : 1));
    }
  }
  return samples;
}

// Encodes an Rgb Depth8u picture; empty when the library refuses.
inline std::vector<uint8_t> EncodeWebp(const RasterImage& picture, const WebpFixture& f) {
  const int w = picture.Width();
  const int h = picture.Height();
  std::vector<uint8_t> file;
  if (f.animated) {
    WebPAnimEncoderOptions options;
    WebPConfig config;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config)) return file;
    config.lossless = f.lossless ? 1 : 0;
    config.quality = f.quality;
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(w, h, &options);
    bool ok = encoder != nullptr;
    for (int frame = 0; ok && frame < 2; ++frame) {
      const std::vector<uint8_t> samples = Interleaved(picture, false, frame == 1);
      WebPPicture pic;
      ok = WebPPictureInit(&pic);
      pic.width = w;
      pic.height = h;
      pic.use_argb = 1;
      ok = ok && WebPPictureImportRGB(&pic, samples.data(), 3 * w) &&
           WebPAnimEncoderAdd(encoder, &pic, frame * 100, &config);
      WebPPictureFree(&pic);
    }
    WebPData data;
    WebPDataInit(&data);
    ok = ok && WebPAnimEncoderAdd(encoder, nullptr, 200, nullptr) &&
         WebPAnimEncoderAssemble(encoder, &data);
    if (ok) file.assign(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    if (encoder != nullptr) WebPAnimEncoderDelete(encoder);
    return file;
  }
  const std::vector<uint8_t> samples = Interleaved(picture, f.alpha, false);
  uint8_t* output = nullptr;
  size_t size = 0;
  if (f.alpha) {
    size = f.lossless ? WebPEncodeLosslessRGBA(samples.data(), w, h, 4 * w, &output)
                      : WebPEncodeRGBA(samples.data(), w, h, 4 * w, f.quality, &output);
  } else {
    size = f.lossless ? WebPEncodeLosslessRGB(samples.data(), w, h, 3 * w, &output)
                      : WebPEncodeRGB(samples.data(), w, h, 3 * w, f.quality, &output);
  }
  if (size == 0) return file;
  file.assign(output, output + size);
  WebPFree(output);
  if (f.exif.empty()) return file;
  // The EXIF chunk through the muxer, which writes the extended header that announces it.
  WebPMux* mux = WebPMuxNew();
  const WebPData image{file.data(), file.size()};
  const WebPData exif{f.exif.data() + 6, f.exif.size() - 6};
  WebPData assembled;
  WebPDataInit(&assembled);
  const bool ok = mux != nullptr && WebPMuxSetImage(mux, &image, 1) == WEBP_MUX_OK &&
                  WebPMuxSetChunk(mux, "EXIF", &exif, 1) == WEBP_MUX_OK &&
                  WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK;
  file.clear();
  if (ok) file.assign(assembled.bytes, assembled.bytes + assembled.size);
  WebPDataClear(&assembled);
  WebPMuxDelete(mux);
  return file;
}

}  // namespace codec_test
