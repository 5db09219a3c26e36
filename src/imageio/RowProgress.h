#pragma once
// How a load and a save running on one thread meet work on others: a reader tells how far
// its decode has got, so that the picture's top rows can be used before the whole picture
// is read; a writer waits for rows another thread is still making. Neither is ever set
// where only one thread runs.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "image/PhotoRegion.h"

class RasterImage;

// Columns [first, end) of one image row.
struct ColumnSpan {
  int32_t first = 0;
  int32_t end = 0;
};

class DecodeProgress {
 public:
  virtual ~DecodeProgress() = default;
  // The image holds the size and layout the load delivers, `part` tells where it lies in
  // the picture, and its rows will be decoded into it in picture order, top row first.
  // Called once, before any RowsDone. A reader
  // that decodes in any other order (interlaced passes, a turn) never calls it, nor
  // RowsDone: the rows are then final only once the load has returned.
  virtual void Started(const RasterImage& image, const PhotoPart& part) = 0;
  // Picture rows 0 .. rows - 1 hold their final pixels; counts only rise.
  virtual void RowsDone(int rows) = 0;
  // Asked by a reader that copies each row out of its library's, once, before Started:
  // the columns of each of the image's `rows` rows (of `width`, lying at `part`) that will
  // be read, one span a row; the reader may leave the others unwritten, reading zero. Null,
  // as by default: every column.
  virtual const std::vector<ColumnSpan>* ColumnsRead(const PhotoPart& part, int width,
                                                     int rows) {
    (void)part;
    (void)width;
    (void)rows;
    return nullptr;
  }
};

// A reader's ask of `progress` (null: no one to ask) for the columns of its `rows` rows to
// write: null, every column, also where the answer does not give one span a row.
inline const std::vector<ColumnSpan>* AskColumnsRead(DecodeProgress* progress,
                                                     const PhotoPart& part, int width,
                                                     int rows) {
  if (progress == nullptr) return nullptr;
  const std::vector<ColumnSpan>* kept = progress->ColumnsRead(part, width, rows);
  return kept != nullptr && kept->size() == static_cast<size_t>(rows) ? kept : nullptr;
}

// The columns of row `row` to write, within [0, width): all of them where `kept` is null.
inline ColumnSpan KeptColumns(const std::vector<ColumnSpan>* kept, int row, int width) {
  if (kept == nullptr) return {0, width};
  const ColumnSpan span = (*kept)[static_cast<size_t>(row)];
  const int32_t first = std::clamp(span.first, 0, width);
  return {first, std::clamp(span.end, first, width)};
}

class EncodeRows {
 public:
  virtual ~EncodeRows() = default;
  // Returns once picture rows 0 .. rows - 1 of the image being written hold their final
  // pixels, with how many leading rows do (at least `rows`); -1 when they never will, which
  // ends the save as failed.
  virtual int WaitForRows(int rows) = 0;
  // How many leading rows hold their final pixels now, without waiting; 0 when not known.
  // A writer that has other work does it while the rows it needs next are not there yet.
  virtual int RowsReady() { return 0; }
};
