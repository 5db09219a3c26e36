#pragma once
#include <string>

#include "image/PhotoRegion.h"
#include "image/RasterImage.h"

class DecodeProgress;
struct DecodeThreads;
class ImageCodec;

// Each codec function sets `reason` when it returns false (see FailureReason.h).

// Gray, RGB and RGBA PNGs of 8 or 16 bits, into Gray, Rgb or FourChannel BottomUp.
[[nodiscard]] bool ReadPng(const std::string& path, RasterImage& image, const ImageCodec& codec,
                           std::string& reason);

// What a PNG load is asked for beyond the whole picture as stored.
struct PngReadRequest {
  bool bgr = false;  // deliver 8-bit colour as Bgr, swapped by the library as it decodes
  // Any colour type as 8-bit Gray or Rgb (Bgr): the library's transformations expand
  // palette and low-bit grey and reduce 16-bit; alpha is composited over white.
  bool flatten = false;
  // Keep only these rows and columns (clamped to the picture; empty or missing it: all).
  // The rows above are decoded and dropped, the rows below are not decoded; an interlaced
  // file is always read whole.
  PhotoRegion region;
  // Told how far the decode has got where the rows come in order (not interlaced).
  DecodeProgress* progress = nullptr;
  // Threads lent to the load: a plain file (8-bit grey, RGB or RGBA, not interlaced,
  // undamaged) is then inflated and unfiltered on two threads, with the same pixels, and
  // their reason to stay on one thread is cleared.
  DecodeThreads* threads = nullptr;
};
// The same with a request; `part` tells where the image lies in the picture.
[[nodiscard]] bool ReadPng(const std::string& path, RasterImage& image, const ImageCodec& codec,
                           const PngReadRequest& request, PhotoPart& part, std::string& reason);
// The layouts WritePng takes: Gray, Rgb or FourChannel, 8- or 16-bit.
bool PngWrites(PixelFormat format, ChannelDepth depth);
[[nodiscard]] bool WritePng(const std::string& path, const RasterImage& image,
                            std::string& reason);
