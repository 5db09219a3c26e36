#include "imageio/JpegBands.h"

#include <jerror.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <numeric>

#include "imageio/FailureReason.h"
#include "imageio/JpegSupport.h"

namespace {

constexpr uint8_t kRestartMarkers[16] = {0xFF, 0xD0, 0xFF, 0xD1, 0xFF, 0xD2, 0xFF, 0xD3,
                                         0xFF, 0xD4, 0xFF, 0xD5, 0xFF, 0xD6, 0xFF, 0xD7};
constexpr uint8_t kEndOfImage[2] = {0xFF, 0xD9};

// Rows handed to the library at a time: decoded in place, or into the band's rows for the
// output to place, where each call then covers a longer stretch of a turned row.
constexpr int kRowsAtOnce = 16;
constexpr int kPlacedRows = 64;

// Bands a thread gets: two even out rows that cost more than others and threads the
// machine's other work holds up (measured on 15 shared cores, 24 MP); each band's extra
// rows of blocks (the chroma context above and below) cost against more.
constexpr int kBandsPerThread = 2;

// A decompressor's own rows for a frame as wide as the photograph, in rows of 3 bytes a
// pixel for each row of the tallest MCU: its coefficient and sample rows with their
// context (upsampled chroma, the spare row), well above the library's need.
constexpr int64_t kWorkRowsPerBlockRow = 6;

// The fewest rows of MCUs a band decodes for itself where it also decodes one above and
// one below for the chroma: a band of 2 costs about twice its rows.
constexpr int64_t kLeastRowsWithContext = 4;

// The least a thread reads of the file, or scans of it, in one go.
constexpr size_t kPieceBytes = size_t{1} << 20;

bool IsRestart(int marker) { return marker >= kRst0Marker && marker < kRst0Marker + 8; }

// A source manager over spans of bytes, in order; past the last, an end of image with the
// library's warning, as its memory source gives.
struct SpanSource {
  jpeg_source_mgr manager;  // first member: the library hands back a pointer to it
  const JpegBands::Span* spans;
  size_t count;
  size_t next;
};

void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr info) {
  auto* source = reinterpret_cast<SpanSource*>(info->src);
  if (source->next < source->count) {
    const JpegBands::Span& span = source->spans[source->next++];
    source->manager.next_input_byte = span.data;
    source->manager.bytes_in_buffer = span.size;
    return TRUE;
  }
  WARNMS(info, JWRN_JPEG_EOF);
  source->manager.next_input_byte = kEndOfImage;
  source->manager.bytes_in_buffer = sizeof kEndOfImage;
  return TRUE;
}

void SkipInput(j_decompress_ptr info, long count) {
  jpeg_source_mgr& manager = *info->src;
  while (count > static_cast<long>(manager.bytes_in_buffer)) {
    count -= static_cast<long>(manager.bytes_in_buffer);
    FillInput(info);
  }
  if (count > 0) {
    manager.next_input_byte += count;
    manager.bytes_in_buffer -= static_cast<size_t>(count);
  }
}

void TermSource(j_decompress_ptr) {}

int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

}  // namespace

// What every band's decode shares.
struct JpegBands::Common {
  const JpegBandOutput* output;
  J_COLOR_SPACE outSpace;
  bool cropped;
  PhotoRegion box;
  int width;
  int left;
  long memory;
};

namespace {

// Everything the library touches for one band, trivially destructible, so a jump back to
// the recovery point skips no destructor.
struct BandContext {
  jpeg_decompress_struct info;
  JpegErrorManager errors;
  SpanSource source;
};

}  // namespace

bool JpegBands::Plan(int descriptor, const jpeg_decompress_struct& info, const PhotoRegion& box,
                     bool cropped, int cropLeft, const DecodeThreads& threads, int64_t memoryLeft,
                     std::string& reason) {
  if (threads.count < 2 || !threads.parallelFor) return Fail(reason, "one thread");
  if (info.progressive_mode) return Fail(reason, "progressive JPEG");
  if (info.arith_code) return Fail(reason, "arithmetic-coded JPEG");
  if (info.restart_interval == 0) return Fail(reason, "no restart markers");
  if (info.comps_in_scan != info.num_components)
    return Fail(reason, "its components are coded in scans of their own");
  // A single component's scan has one block an MCU, whatever its sampling factors say.
  if (info.num_components == 1 && (info.max_h_samp_factor != 1 || info.max_v_samp_factor != 1))
    return Fail(reason, "unusual sampling factors");
  const int64_t mcuHeight = int64_t{info.max_v_samp_factor} * DCTSIZE;
  const int64_t mcusPerRow = CeilDiv(info.image_width, int64_t{info.max_h_samp_factor} * DCTSIZE);
  const int64_t mcuRows = CeilDiv(info.image_height, mcuHeight);
  const int64_t interval = info.restart_interval;
  // Intervals line up with rows of MCUs every `unitRows` rows, `unitIntervals` intervals.
  const int64_t common = std::lcm(interval, mcusPerRow);
  const int64_t unitRows = common / mcusPerRow;
  const int64_t unitIntervals = common / interval;
  const int64_t unitCount = CeilDiv(mcuRows, unitRows);
  const int64_t firstUnit = box.top / mcuHeight / unitRows;
  const int64_t endUnit = CeilDiv(CeilDiv(box.bottom, mcuHeight), unitRows);
  if (endUnit - firstUnit < 2)
    return Fail(reason, unitRows > 1 ? "its restart intervals line up with rows of blocks only every " +
                                           std::to_string(unitRows) + " rows"
                                     : "too few rows of blocks");

  // Where a component has fewer rows than the picture, the upsampling of a row at a band's
  // edge reads the chroma row beyond it: such bands decode more than their own rows, and
  // are given a few rows of MCUs at least.
  bool context = false;
  for (int c = 0; c < info.num_components; ++c)
    context = context || info.comp_info[c].v_samp_factor < info.max_v_samp_factor;
  const int64_t units = endUnit - firstUnit;
  const int64_t count = std::min<int64_t>(int64_t{threads.count} * kBandsPerThread,
                                          context ? units * unitRows / kLeastRowsWithContext : units);
  if (count < 2) return Fail(reason, "too few rows of blocks");
  const int64_t atOnce = std::min<int64_t>(count, threads.count);

  // The file in memory and the decompressors at work at once, each with its rows of
  // blocks, its colour rows and the band's rows, within what the picture leaves of the
  // budget.
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
    return Fail(reason, "the file cannot be read again");
  fileSize_ = static_cast<size_t>(status.st_size);
  if (static_cast<int64_t>(fileSize_) > memoryLeft / 2)
    return Fail(reason, "the file is too large to hold in memory");
  const int64_t bandBytes =
      int64_t{info.image_width} * 3 * (kPlacedRows + kWorkRowsPerBlockRow * mcuHeight);
  if (bandBytes > (memoryLeft - static_cast<int64_t>(fileSize_)) / atOnce)
    return Fail(reason, "not enough memory for the bands");
  // Every interval holds at least its marker's two bytes: a header claiming more than the
  // file can hold is left to the decode on one thread before the file is read.
  const int64_t due = CeilDiv(mcusPerRow * mcuRows, interval);
  if (due > static_cast<int64_t>(fileSize_ / 2) + 1)
    return Fail(reason, "the file is too short for its restart intervals");
  file_.reset(new (std::nothrow) uint8_t[fileSize_ + 1]);
  if (file_ == nullptr) return Fail(reason, "not enough memory to hold the file");
  // Read in pieces on the threads: the copy from the page cache and the first touch of the
  // fresh memory are shared out.
  const size_t piece = std::max<size_t>(kPieceBytes, fileSize_ / static_cast<size_t>(threads.count) + 1);
  std::atomic<bool> unread{false};
  threads.parallelFor(static_cast<int>((fileSize_ + piece - 1) / piece), [&](int k) {
    const size_t from = piece * static_cast<size_t>(k);
    const size_t to = std::min(fileSize_, from + piece);
    for (size_t at = from; at < to;) {
      const ssize_t read = pread(descriptor, file_.get() + at, to - at, static_cast<off_t>(at));
      if (read < 0 && errno == EINTR) continue;
      if (read <= 0) {
        unread.store(true);
        return;
      }
      at += static_cast<size_t>(read);
    }
  });
  if (unread.load()) return Fail(reason, "the file cannot be read again");
  if (!ReadHeader(reason) || !FindIntervals(threads, static_cast<size_t>(due), reason)) return false;
  if (static_cast<int64_t>(intervals_.size()) != due)
    return Fail(reason, std::to_string(intervals_.size()) + " restart intervals where " +
                            std::to_string(due) + " are due");

  const int64_t height = info.image_height;
  const int64_t unitHeight = unitRows * mcuHeight;
  bands_.clear();
  for (int64_t b = 0; b < count; ++b) {
    const int64_t from = firstUnit + units * b / count;
    const int64_t to = firstUnit + units * (b + 1) / count;
    Band band{};
    const int64_t first = std::max<int64_t>(from * unitHeight, box.top);
    const int64_t end = std::min<int64_t>(to * unitHeight, box.bottom);
    // The row of MCUs above and below the kept rows, where the upsampling reads them.
    const int64_t topRow = context && first > 0 ? first / mcuHeight - 1 : first / mcuHeight;
    const int64_t bottomRow = context ? std::min(CeilDiv(end, mcuHeight), mcuRows - 1)
                                      : CeilDiv(end, mcuHeight) - 1;
    const int64_t streamFirstUnit = topRow / unitRows;
    const int64_t streamEndUnit = std::min(bottomRow / unitRows + 1, unitCount);
    band.streamTop = static_cast<int>(streamFirstUnit * unitHeight);
    band.streamHeight =
        static_cast<int>(std::min(streamEndUnit * unitHeight, height) - band.streamTop);
    band.first = static_cast<int>(first);
    band.end = static_cast<int>(end);
    band.firstInterval = static_cast<size_t>(streamFirstUnit * unitIntervals);
    band.endInterval = static_cast<size_t>(
        std::min<int64_t>(streamEndUnit * unitIntervals, static_cast<int64_t>(intervals_.size())));
    bands_.push_back(band);
  }
  outSpace_ = info.out_color_space;
  box_ = box;
  cropped_ = cropped;
  width_ = static_cast<int>(info.output_width);
  left_ = cropped ? cropLeft : 0;
  // Each decompressor at work may take an equal share of what is left.
  bandMemory_ = static_cast<long>((memoryLeft - static_cast<int64_t>(fileSize_)) / atOnce);
  return true;
}

// Finds the frame's height and the start of the scan.
bool JpegBands::ReadHeader(std::string& reason) {
  const uint8_t* b = file_.get();
  const size_t size = fileSize_;
  if (size < 4 || b[0] != 0xFF || b[1] != kSoiMarker) return Fail(reason, "not a JPEG file");
  size_t at = 2;
  bool frame = false;
  for (;;) {
    while (at < size && b[at] != 0xFF) ++at;
    while (at < size && b[at] == 0xFF) ++at;
    if (at + 2 >= size) return Fail(reason, "the file ends before its scan");
    const int marker = b[at++];
    if (marker == kTemMarker || marker == kSoiMarker || IsRestart(marker)) continue;
    if (marker == kEoiMarker) return Fail(reason, "no scan");
    const size_t length = (size_t{b[at]} << 8) | b[at + 1];
    if (length < 2 || at + length > size) return Fail(reason, "a marker runs past the end of the file");
    if (marker == kSof0Marker || marker == kSof1Marker) {
      if (length < 8) return Fail(reason, "a short frame header");
      frame = true;
      sofHeightAt_ = at + 3;
    }
    at += length;
    if (marker == kSosMarker) break;
  }
  if (!frame) return Fail(reason, "no baseline frame header");
  scanBegin_ = at;
  return true;
}

// Every restart interval of the scan (no more than `due`): its bytes run to a restart
// marker (numbered 0 to 7 in turn) or to the end of image. In entropy-coded data a 0xFF is
// followed by a stuffed 0x00, by more 0xFF (fill bytes) or by a marker's code, so the
// markers are found in pieces of the scan on the threads, then walked in order.
bool JpegBands::FindIntervals(const DecodeThreads& threads, size_t due, std::string& reason) {
  const uint8_t* b = file_.get();
  const size_t size = fileSize_;
  const size_t scanBytes = size - scanBegin_;
  const size_t piece = std::max<size_t>(kPieceBytes, scanBytes / static_cast<size_t>(threads.count) + 1);
  const int pieces = static_cast<int>((scanBytes + piece - 1) / piece);
  // Where each piece's marker codes are (positions of the code byte).
  std::vector<std::vector<size_t>> found(static_cast<size_t>(pieces));
  std::atomic<bool> failed{false};
  threads.parallelFor(pieces, [&](int k) {
    try {
      const size_t from = scanBegin_ + piece * static_cast<size_t>(k);
      const size_t to = std::min(size, from + piece);
      std::vector<size_t>& codes = found[static_cast<size_t>(k)];
      for (size_t at = from; at < to;) {
        const void* ff = std::memchr(b + at, 0xFF, to - at);
        if (ff == nullptr) break;
        const size_t code = static_cast<size_t>(static_cast<const uint8_t*>(ff) - b) + 1;
        if (code < size && b[code] != 0x00 && b[code] != 0xFF) {
          // The walk below ends within the first due + 1 markers, whichever piece has them.
          if (codes.size() > due) break;
          codes.push_back(code);
        }
        at = code;
      }
    } catch (const std::bad_alloc&) {
      failed.store(true);
    }
  });
  if (failed.load()) return Fail(reason, "not enough memory for the restart markers");
  intervals_.clear();
  size_t begin = scanBegin_;
  for (const std::vector<size_t>& codes : found) {
    for (const size_t code : codes) {
      // The interval's bytes end before the marker's 0xFF and any fill bytes before it.
      size_t end = code - 1;
      while (end > begin && b[end - 1] == 0xFF) --end;
      const int marker = b[code];
      if (IsRestart(marker)) {
        if (marker - kRst0Marker != static_cast<int>(intervals_.size() % 8))
          return Fail(reason, "its restart markers are out of order");
        intervals_.push_back({begin, end});
        if (intervals_.size() >= due) return Fail(reason, "more restart intervals than its rows hold");
        begin = code + 1;
        continue;
      }
      if (marker != kEoiMarker) return Fail(reason, "more than one scan");
      intervals_.push_back({begin, end});
      return true;
    }
  }
  return Fail(reason, "the scan runs to the end of the file");
}

std::vector<JpegBands::Span> JpegBands::Stream(const Band& band, uint8_t* height) const {
  std::vector<Span> spans;
  spans.reserve(3 + 2 * (band.endInterval - band.firstInterval) + 1);
  const uint8_t* b = file_.get();
  height[0] = static_cast<uint8_t>(band.streamHeight >> 8);
  height[1] = static_cast<uint8_t>(band.streamHeight & 0xFF);
  spans.push_back({b, sofHeightAt_});
  spans.push_back({height, 2});
  spans.push_back({b + sofHeightAt_ + 2, scanBegin_ - sofHeightAt_ - 2});
  for (size_t i = band.firstInterval; i < band.endInterval; ++i) {
    const Interval& interval = intervals_[i];
    if (interval.end > interval.begin) spans.push_back({b + interval.begin, interval.end - interval.begin});
    const uint8_t* marker =
        i + 1 < band.endInterval ? kRestartMarkers + 2 * ((i - band.firstInterval) % 8) : kEndOfImage;
    spans.push_back({marker, 2});
  }
  return spans;
}

namespace {

// The recovery point and every library call of one band. Holds no object with a
// destructor.
bool DecodeWithin(BandContext& context, const JpegBands::Span* spans, size_t count,
                  J_COLOR_SPACE outSpace, long memory, bool cropped, const PhotoRegion& box,
                  int width, int left, int streamTop, int streamHeight, int first, int end,
                  const JpegBandOutput& output) {
  jpeg_decompress_struct& info = context.info;
  info.err = InstallJpegErrorManager(context.errors);
  if (setjmp(context.errors.recovery) != 0) return false;
  jpeg_create_decompress(&info);
  context.source.manager.init_source = InitSource;
  context.source.manager.fill_input_buffer = FillInput;
  context.source.manager.skip_input_data = SkipInput;
  context.source.manager.resync_to_restart = jpeg_resync_to_restart;
  context.source.manager.term_source = TermSource;
  context.source.manager.bytes_in_buffer = 0;
  context.source.manager.next_input_byte = nullptr;
  context.source.spans = spans;
  context.source.count = count;
  context.source.next = 0;
  info.src = &context.source.manager;
  jpeg_read_header(&info, TRUE);
  if (info.image_height != static_cast<JDIMENSION>(streamHeight) || info.progressive_mode ||
      info.arith_code)
    return false;
  info.mem->max_memory_to_use = memory;
  info.out_color_space = outSpace;
  jpeg_start_decompress(&info);
  if (info.output_components != 3) return false;
  if (cropped) {
    JDIMENSION cropLeft = static_cast<JDIMENSION>(box.left);
    JDIMENSION cropWidth = static_cast<JDIMENSION>(box.Width());
    jpeg_crop_scanline(&info, &cropLeft, &cropWidth);
    if (cropLeft != static_cast<JDIMENSION>(left)) return false;
  }
  if (info.output_width != static_cast<JDIMENSION>(width)) return false;
  JSAMPARRAY scratch = (*info.mem->alloc_sarray)(
      reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, static_cast<JDIMENSION>(width) * 3 + 1,
      output.target ? kRowsAtOnce : kPlacedRows);
  // The rows above the kept ones are decoded for the chroma their neighbours read, then
  // dropped.
  const JDIMENSION skipped = static_cast<JDIMENSION>(first - streamTop);
  while (info.output_scanline < skipped) {
    const JDIMENSION rows = std::min<JDIMENSION>(kRowsAtOnce, skipped - info.output_scanline);
    if (jpeg_read_scanlines(&info, scratch, rows) == 0) return false;
  }
  const JDIMENSION stop = static_cast<JDIMENSION>(end - streamTop);
  while (info.output_scanline < stop) {
    const int y = streamTop + static_cast<int>(info.output_scanline) - box.top;
    if (output.target) {
      const JDIMENSION rows = std::min<JDIMENSION>(kRowsAtOnce, stop - info.output_scanline);
      JSAMPROW targets[kRowsAtOnce];
      for (JDIMENSION k = 0; k < rows; ++k) targets[k] = output.target(y + static_cast<int>(k));
      if (jpeg_read_scanlines(&info, targets, rows) == 0) return false;
    } else {
      const JDIMENSION rows = std::min<JDIMENSION>(kPlacedRows, stop - info.output_scanline);
      JDIMENSION got = 0;
      while (got < rows) {
        const JDIMENSION read = jpeg_read_scanlines(&info, scratch + got, rows - got);
        if (read == 0) return false;
        got += read;
      }
      output.place(scratch, static_cast<int>(got), y);
    }
  }
  // A warning is corrupt data the library worked around: the decode on one thread has the
  // last word on what such a file shows.
  return info.err->num_warnings == 0;
}

}  // namespace

bool JpegBands::DecodeBand(const Common& common, const Band& band, const std::vector<Span>& stream) {
  BandContext context{};
  const bool decoded =
      DecodeWithin(context, stream.data(), stream.size(), common.outSpace, common.memory,
                   common.cropped, common.box, common.width, common.left, band.streamTop,
                   band.streamHeight, band.first, band.end, *common.output);
  jpeg_destroy_decompress(&context.info);
  return decoded;
}

bool JpegBands::Decode(const DecodeThreads& threads, const JpegBandOutput& output,
                       std::string& reason) const {
  const Common common{&output, outSpace_, cropped_, box_, width_, left_, bandMemory_};
  std::atomic<bool> failed{false};
  threads.parallelFor(static_cast<int>(bands_.size()), [&](int task) {
    if (failed.load()) return;
    try {
      const Band& band = bands_[static_cast<size_t>(task)];
      uint8_t height[2];
      const std::vector<Span> stream = Stream(band, height);
      if (!DecodeBand(common, band, stream)) failed.store(true);
    } catch (const std::bad_alloc&) {
      failed.store(true);
    }
  });
  if (failed.load()) return Fail(reason, "a band did not decode cleanly");
  return true;
}
