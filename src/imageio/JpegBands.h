#pragma once
// A baseline JPEG coded in restart intervals decoded in bands of rows, for the JPEG reader.
// Each band is decoded by a decompressor of its own on a stream made of the file's header
// (its height set to the band's), the band's intervals with their restart markers numbered
// from 0, and an end of image. Bands start and end at rows of blocks where the intervals do;
// where the chroma is upsampled across rows, a band also decodes the interval above and the
// row of blocks below its own rows and keeps only its own, so every row comes out as one
// decompressor over the whole file gives it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "image/PhotoRegion.h"
#include "imageio/DecodeThreads.h"

// Where the bands' rows go; y counts from the top row decoded (the box's top).
struct JpegBandOutput {
  // Where row y is decoded in place; when empty, rows go through `place` instead.
  std::function<uint8_t*(int y)> target;
  // Takes decoded rows first .. first + count - 1, 3 bytes a pixel and a spare byte after
  // each row. Called from several threads at once, each call with rows no other call has.
  std::function<void(JSAMPARRAY rows, int count, int first)> place;
};

class JpegBands {
 public:
  // Bytes of the file, or of a marker made for a band's stream.
  struct Span {
    const uint8_t* data;
    size_t size;
  };

  // Whether the rows box.top .. box.bottom - 1 of the photograph whose header `info` holds
  // (started, with the columns box.left .. box.right - 1 asked of jpeg_crop_scanline when
  // `cropped`, which widened them to start at cropLeft) can be decoded in bands on the
  // threads; reads the whole file on them, which with the bands' work must fit in
  // memoryLeft bytes. False with a reason ("no restart markers") when not.
  bool Plan(int descriptor, const jpeg_decompress_struct& info, const PhotoRegion& box,
            bool cropped, int cropLeft, const DecodeThreads& threads, int64_t memoryLeft,
            std::string& reason);
  // Decodes the bands planned into output on the threads. False, with a reason, when one
  // failed or the library warned on one: the output is then incomplete, and the photograph
  // is left to the decode on one thread.
  bool Decode(const DecodeThreads& threads, const JpegBandOutput& output,
              std::string& reason) const;

 private:
  struct Band {
    int streamTop;       // the photograph's row where the band's stream starts
    int streamHeight;    // rows in the band's stream
    int first;           // the rows kept: first .. end - 1 of the photograph
    int end;
    size_t firstInterval;  // the intervals of its stream
    size_t endInterval;
  };
  struct Interval {
    size_t begin;  // the entropy-coded bytes, restart marker left out
    size_t end;
  };
  struct Common;
  bool ReadHeader(std::string& reason);
  bool FindIntervals(const DecodeThreads& threads, size_t due, std::string& reason);
  // The band's stream as spans of the file and of `height` (the SOF height, big-endian).
  std::vector<Span> Stream(const Band& band, uint8_t* height) const;
  static bool DecodeBand(const Common& common, const Band& band, const std::vector<Span>& stream);

  std::unique_ptr<uint8_t[]> file_;
  size_t fileSize_ = 0;
  size_t sofHeightAt_ = 0;  // the SOF's height field
  size_t scanBegin_ = 0;    // the first entropy-coded byte
  std::vector<Interval> intervals_;
  std::vector<Band> bands_;
  J_COLOR_SPACE outSpace_ = JCS_RGB;
  PhotoRegion box_;
  bool cropped_ = false;
  int width_ = 0;   // of each decoded row, the crop's
  int left_ = 0;    // the crop's first column
  long bandMemory_ = 0;
};
