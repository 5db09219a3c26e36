#pragma once
// A plain PNG (8-bit grey, RGB or RGB with alpha, not interlaced) decoded on two threads,
// for the PNG reader: the load's thread reads the chunks, checks their CRCs and inflates the
// rows into a ring of rows, while a thread lent to the load undoes the rows' filters and
// places them. Every row comes out as the library's own reader gives it.
#include <cstdio>
#include <string>

#include "image/PhotoRegion.h"
#include "image/RasterImage.h"

struct DecodeThreads;
class ImageCodec;
struct PngReadRequest;

enum class PngSplitResult {
  Decoded,  // the image holds the picture
  // Not decoded, nothing reported: the file is not plain (another layout, interlaced, a
  // chunk or stream out of the ordinary, damage) or no thread could be started; the
  // library's reader is to read it from the start.
  Unsuitable,
  // Damage found after rows were reported to the request's progress: the load fails, with
  // `reason`.
  Failed,
};

// Decodes the PNG open in `file` (at its start) as ReadPng would for `request`.
PngSplitResult DecodePngSplit(std::FILE* file, RasterImage& image, const ImageCodec& codec,
                              const PngReadRequest& request, const DecodeThreads& threads,
                              PhotoPart& part, std::string& reason);
