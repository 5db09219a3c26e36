#pragma once
// The JPEG writer's encode in bands, for a caller that shares work out over threads.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "image/RasterImage.h"
#include "imageio/TaskSplitter.h"

class EncodeRows;

// A band holds at least this many pixels, so that the libraries' setup for each band, a few
// tens of microseconds, stays small beside its work.
constexpr int64_t kJpegBandPixels = 64 * 1024;

// Writes to `file` the same bytes as the one-pass encode of the writer: Rgb or Bgr Depth8u,
// 4:2:0, quality 0..100, the standard Huffman tables, the APP1 block after the JFIF marker
// when app1Length > 0. The picture is cut into bands of whole MCU rows; each band is
// compressed, and its quantised coefficients Huffman-coded, through split; only the joining
// of the bands' bits and the file's writes are serial. A band is as many MCU rows as hold
// bandPixels (at least one). With `pending`, rows still being made are waited for: the
// bands whose rows are all final are compressed while later ones are made. Sets reason on
// false.
[[nodiscard]] bool EncodeJpegInBands(std::FILE* file, const RasterImage& image, int quality,
                                     const uint8_t* app1, size_t app1Length,
                                     const TaskSplitter& split, EncodeRows* pending,
                                     std::string& reason,
                                     int64_t bandPixels = kJpegBandPixels);
