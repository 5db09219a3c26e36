#include <jerror.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "files/RegularFile.h"
#include "image/Orientation.h"
#include "imageio/CImageFile.h"
#include "imageio/CodecLimits.h"
#include "imageio/DecodeThreads.h"
#include "imageio/ExifReader.h"
#include "imageio/FailureReason.h"
#include "imageio/JpegBands.h"
#include "imageio/JpegCodec.h"
#include "imageio/JpegSupport.h"
#include "imageio/RowProgress.h"

namespace {


// A real progressive file has a few dozen scans at most; every scan walks all the image's
// blocks, so a small file repeating scans could keep the decoder busy for hours.
constexpr int kMaxScans = 100;

constexpr const char* kDecodeMemoryMessage =
    "JPEG decoding needs more than the 1 GB of memory it may take";

// Table K.1 of the JPEG standard, natural row-major order.
constexpr int kStandardLuminance[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};


// The most blocks (of 64 samples, summed over the components) one byte of entropy-coded
// scan data may stand for. A Huffman code spends at least a bit on each block's DC
// difference and another on its end of block; the densest files the library writes, flat
// pictures with tables made for them, reach 4 blocks a byte, baseline or progressive, and
// photographs stay below 1. Arithmetic coding has no such floor: flat pictures reach
// millions of blocks a byte, yet photographs transcoded to it stay below 2.4 blocks a byte
// (measured over the shared corpus). Both are held well beyond what photographs reach, and
// a progressive file cut short after its first scans still passes.
constexpr int64_t kHuffmanBlocksPerByte = 64;
constexpr int64_t kArithmeticBlocksPerByte = 32;

// What the entropy-coded segments of a file hold: their bytes (marker stuffing and restart
// markers included, everything between segments left out).
struct ScanData {
  int64_t bytes = 0;
};

// Reads a file through a window of its bytes, by offset, leaving the descriptor's position
// and any stream over it alone.
class ByteWindow {
 public:
  explicit ByteWindow(int descriptor) : descriptor_(descriptor) {}
  // The next byte, or -1 at the end of the file or on a read error.
  int Next() {
    if (at_ == size_ && !Fill()) return -1;
    return window_[at_++];
  }
  // Skips `count` bytes; past the end, Next then reports the end.
  void Skip(int64_t count) {
    const int64_t here = static_cast<int64_t>(size_ - at_);
    if (count <= here) {
      at_ += static_cast<size_t>(count);
      return;
    }
    offset_ += count - here;
    at_ = size_ = 0;
  }
  // Counts the bytes up to the next 0xFF, which is consumed; false when the file ends first.
  bool RunToFF(int64_t& counted) {
    for (;;) {
      if (at_ == size_ && !Fill()) return false;
      const void* found = std::memchr(window_ + at_, 0xFF, size_ - at_);
      if (found != nullptr) {
        const size_t stop = static_cast<size_t>(static_cast<const uint8_t*>(found) - window_);
        counted += static_cast<int64_t>(stop - at_);
        at_ = stop + 1;
        return true;
      }
      counted += static_cast<int64_t>(size_ - at_);
      at_ = size_;
    }
  }

 private:
  bool Fill() {
    const ssize_t got = pread(descriptor_, window_, sizeof window_, offset_);
    if (got <= 0) return false;
    offset_ += got;
    size_ = static_cast<size_t>(got);
    at_ = 0;
    return true;
  }

  int descriptor_;
  off_t offset_ = 0;  // of the byte after the window
  uint8_t window_[1 << 16];
  size_t size_ = 0;
  size_t at_ = 0;
};

// Walks the file's markers from its start to its end of image, or until `enough` bytes of
// data are counted: segments with a length are skipped, and each scan's entropy-coded data,
// which runs to the first marker other than a stuffed zero or a restart, is counted.
ScanData CountScanData(int descriptor, int64_t enough) {
  ScanData data;
  ByteWindow file(descriptor);
  for (;;) {
    if (data.bytes >= enough) return data;
    int byte = file.Next();
    // Bytes between segments are not data; the library skips them too.
    while (byte >= 0 && byte != 0xFF) byte = file.Next();
    int marker = file.Next();
    for (;;) {
      while (marker == 0xFF) marker = file.Next();  // fill bytes
      if (marker < 0 || marker == JPEG_EOI) return data;
      if (marker == kTemMarker || marker == kSoiMarker ||
          (marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7)) {
        break;  // no length follows
      }
      const int high = file.Next();
      const int low = file.Next();
      if (low < 0) return data;
      const int length = (high << 8) | low;
      if (length < 2) return data;
      file.Skip(length - 2);
      if (marker != kSosMarker) break;
      // Entropy-coded data: 0xFF 0x00 is a stuffed 0xFF, 0xFF RSTn a restart, both data.
      for (;;) {
        if (!file.RunToFF(data.bytes)) return data;
        marker = file.Next();
        if (marker == 0x00 || (marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7)) {
          data.bytes += 2;
          if (data.bytes >= enough) return data;
          continue;
        }
        break;  // a marker ends the scan; handled above
      }
    }
  }
}

// Blocks of 64 samples over all components, as the frame header sets them out.
int64_t BlockCount(const jpeg_decompress_struct& info) {
  int64_t blocks = 0;
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info& component = info.comp_info[c];
    blocks += static_cast<int64_t>(component.width_in_blocks) * component.height_in_blocks;
  }
  return blocks;
}

// A file whose scans hold too little data for the blocks its header claims was cut short
// before most of its data or made to exhaust memory: it is refused before anything is
// allocated. The count stops once there is enough, so a sound file is read no further than
// its first few thousand bytes of data.
bool DataCanHoldBlocks(const jpeg_decompress_struct& info, int descriptor) {
  const int64_t perByte = info.arith_code ? kArithmeticBlocksPerByte : kHuffmanBlocksPerByte;
  const int64_t needed = BlockCount(info) / perByte;
  return needed <= CountScanData(descriptor, needed).bytes;
}

// Everything the library touches lives here, trivially destructible, so a jump back to the
// recovery point skips no destructor.
struct JpegReadContext {
  jpeg_decompress_struct info;
  JpegErrorManager errors;
  jpeg_progress_mgr progress;
  std::FILE* file;
};

void LimitScans(j_common_ptr common) {
  auto* info = reinterpret_cast<j_decompress_ptr>(common);
  if (info->input_scan_number > kMaxScans) {
    auto* errors = reinterpret_cast<JpegErrorManager*>(common->err);
    std::snprintf(errors->message, sizeof errors->message, "JPEG file has more than %d scans",
                  kMaxScans);
    (*common->err->error_exit)(common);
  }
}

// Average ratio of quantization table 0 to the standard luminance table over its 36
// low-frequency entries, mapped back onto the library's quality scale.
bool EstimateQuality(const jpeg_decompress_struct& info, int& quality) {
  const JQUANT_TBL* table = info.quant_tbl_ptrs[0];
  if (table == nullptr) {
    return false;
  }
  int64_t sum = 0;
  int64_t count = 0;
  for (int p = 0; p < 64; ++p) {
    if (p / 8 + p % 8 < 8) {
      sum = static_cast<int64_t>(static_cast<double>(sum) +
                                 table->quantval[p] * 100.0 / kStandardLuminance[p] + 0.5);
      ++count;
    }
  }
  const int64_t average = sum / count;
  quality = static_cast<int>(average <= 100 ? (200 - average) / 2 : 5000 / average);
  return true;
}

std::string ColourSpaceName(J_COLOR_SPACE space) {
  switch (space) {
    case JCS_GRAYSCALE: return "gray";
    case JCS_RGB: return "RGB";
    case JCS_YCbCr: return "YCbCr";
    case JCS_CMYK: return "CMYK";
    case JCS_YCCK: return "YCCK";
    default: return "code " + std::to_string(static_cast<int>(space));
  }
}

bool KeepFirstApp1(const jpeg_decompress_struct& info, std::vector<uint8_t>& block) {
  for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr;
       marker = marker->next) {
    if (marker->marker == kApp1Marker) {
      try {
        block.assign(marker->data, marker->data + marker->data_length);
      } catch (const std::bad_alloc&) {
        return false;
      }
      return true;
    }
  }
  return true;
}

// The rows and columns to decode for the region asked for, with one iMCU (the
// upsampler's reach) around it, so that the pixels of the region come out exactly as a
// whole decode gives them; the top is moved up to an iMCU row, where skipping ends
// cleanly. False when the whole photograph is to be decoded.
bool DecodeBox(const jpeg_decompress_struct& info, const PhotoRegion& region, PhotoRegion& box) {
  if (region.IsEmpty()) {
    return false;
  }
  const int64_t width = info.output_width;
  const int64_t height = info.output_height;
  const int64_t marginX = static_cast<int64_t>(info.max_h_samp_factor) * DCTSIZE;
  const int64_t rowGroup = static_cast<int64_t>(info.max_v_samp_factor) * DCTSIZE;
  const int64_t left = std::clamp<int64_t>(int64_t{region.left} - marginX, 0, width);
  const int64_t right = std::clamp<int64_t>(int64_t{region.right} + marginX, 0, width);
  int64_t top = std::clamp<int64_t>(int64_t{region.top} - rowGroup, 0, height);
  const int64_t bottom = std::clamp<int64_t>(int64_t{region.bottom} + rowGroup, 0, height);
  top = top / rowGroup * rowGroup;
  if (right <= left || bottom <= top) {
    return false;  // the region misses the photograph: the whole of it is decoded
  }
  box = {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
         static_cast<int32_t>(bottom)};
  return box.Width() < width || box.Height() < height;
}

// The Exif orientation of the first APP1 block kept so far, 1 when there is none.
int SavedOrientation(const jpeg_decompress_struct& info) {
  for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr; marker = marker->next) {
    if (marker->marker != kApp1Marker) continue;
    const int turn = ExifOrientation(marker->data, marker->data_length);
    return turn == 0 ? 1 : turn;
  }
  return 1;
}

// Where stored pixel (sx, sy) of a w x h picture is shown upright: (x0 + xs * sx + xt * sy,
// y0 + ys * sx + yt * sy).
struct Scatter {
  int x0, xs, xt, y0, ys, yt;
};

Scatter ScatterFor(int turn, int w, int h) {
  Scatter s{};
  orientation::ShownPosition(turn, w, h, 0, 0, s.x0, s.y0);
  int x = 0, y = 0;
  orientation::ShownPosition(turn, w, h, 1, 0, x, y);
  s.xs = x - s.x0;
  s.ys = y - s.y0;
  orientation::ShownPosition(turn, w, h, 0, 1, x, y);
  s.xt = x - s.x0;
  s.yt = y - s.y0;
  return s;
}

// Writes `count` decoded rows (crop rows first .. first + count - 1, 3 bytes a pixel, `width`
// pixels each) of a turned picture (5..8) to their upright places in the image.
void ScatterBand(const Scatter& s, JSAMPARRAY band, int count, int first, int width,
                 RasterImage& image) {
  // A turn: each decoded column is one upright row. A few columns at a time: their upright
  // rows stay in the cache (and the address translation's) while each decoded row is read
  // once, in order. The band's pixels of one column are written in rising addresses, four
  // bytes a pixel, each store's fourth byte rewritten by the next one's; the last takes
  // three bytes, so nothing outside the band's stretch is touched. Band rows hold a spare
  // byte for the last pixel's four-byte read.
  constexpr int kColumns = 8;
  uint8_t* to[kColumns];
  const bool rising = s.xt > 0;
  // The upright column of decoded row first + k is x0 + xt * (first + k): the step that
  // writes the lowest address first reads row k = step (rising) or count - 1 - step.
  const int lowest = s.x0 + s.xt * (rising ? first : first + count - 1);
  for (int sx0 = 0; sx0 < width; sx0 += kColumns) {
    const int columns = std::min(width - sx0, kColumns);
    for (int c = 0; c < columns; ++c) to[c] = image.PictureRow(s.y0 + s.ys * (sx0 + c)) + 3 * lowest;
    for (int step = 0; step < count; ++step) {
      const JSAMPLE* from = band[rising ? step : count - 1 - step] + 3 * sx0;
      const ptrdiff_t at = static_cast<ptrdiff_t>(3) * step;
      if (step + 1 < count) {
        for (int c = 0; c < columns; ++c, from += 3) {
          uint32_t pixel;
          std::memcpy(&pixel, from, sizeof pixel);
          std::memcpy(to[c] + at, &pixel, sizeof pixel);
        }
      } else {
        for (int c = 0; c < columns; ++c, from += 3) std::memcpy(to[c] + at, from, 3);
      }
    }
  }
}

// Pixel k of a row of 3-byte pixels into pixel width - 1 - k of another, in rising
// addresses four bytes a pixel, each store's fourth byte rewritten by the next one's; the
// last takes three. `from` holds a spare byte after its last pixel.
void CopyReversed(const uint8_t* from, uint8_t* to, int width) {
  from += 3 * (width - 1);
  for (int k = 0; k + 1 < width; ++k, from -= 3, to += 3) {
    uint32_t pixel;
    std::memcpy(&pixel, from, sizeof pixel);
    std::memcpy(to, &pixel, sizeof pixel);
  }
  std::memcpy(to, from, 3);
}

// Rows decoded between two reports of the progress.
constexpr int kProgressRows = 16;

// Rows decoded at a time when turning: each upright row then gets a long stretch at once.
constexpr int kBandRows = 256;

// The box's rows decoded in bands on the threads lent, into the image as the loops of
// Decode fill it. False, the reason in threads.oneThreadReason, when the file does not
// allow it or a band failed: Decode's loops then decode the photograph. Makes no call on
// `info`, whose recovery point is Decode's.
bool DecodeInBands(JpegReadContext& context, const PhotoRegion& box, bool cropped, int cropLeft,
                   int turn, PixelFormat format, RasterImage& image, DecodeThreads& threads) {
  const jpeg_decompress_struct& info = context.info;
  JpegBands bands;
  if (!bands.Plan(fileno(context.file), info, box, cropped, cropLeft, threads,
                  info.mem->max_memory_to_use, threads.oneThreadReason)) {
    return false;
  }
  const int width = static_cast<int>(info.output_width);
  const int height = box.Height();
  std::string unused;
  JpegBandOutput output;
  if (turn == 1) {
    if (!CreateImage(image, width, height, format, Depth8u, BottomUp, unused)) return false;
    uint8_t* const* rows = image.Rows();
    output.target = [rows, height](int y) { return rows[height - 1 - y]; };
  } else {
    int uprightWidth = 0;
    int uprightHeight = 0;
    orientation::UprightSize(turn, width, height, uprightWidth, uprightHeight);
    if (!CreateImage(image, uprightWidth, uprightHeight, format, Depth8u, BottomUp, unused)) {
      return false;
    }
    const Scatter scatter = ScatterFor(turn, width, height);
    if (orientation::SwapsSides(turn)) {
      output.place = [&image, scatter, width](JSAMPARRAY rows, int count, int first) {
        ScatterBand(scatter, rows, count, first, width, image);
      };
    } else if (scatter.xs < 0) {
      output.place = [&image, scatter, width](JSAMPARRAY rows, int count, int first) {
        for (int k = 0; k < count; ++k)
          CopyReversed(rows[k], image.PictureRow(scatter.y0 + scatter.yt * (first + k)), width);
      };
    } else {
      output.target = [&image, scatter](int y) { return image.PictureRow(scatter.y0 + scatter.yt * y); };
    }
  }
  if (!bands.Decode(threads, output, threads.oneThreadReason)) return false;
  threads.oneThreadReason.clear();
  return true;
}

// DecodeInBands, where memory for its lists runs out, leaving the photograph to the
// decode on one thread.
bool TryDecodeInBands(JpegReadContext& context, const PhotoRegion& box, bool cropped,
                      int cropLeft, int turn, PixelFormat format, RasterImage& image,
                      DecodeThreads& threads) {
  try {
    return DecodeInBands(context, box, cropped, cropLeft, turn, format, image, threads);
  } catch (const std::bad_alloc&) {
    threads.oneThreadReason = "not enough memory for the bands";
    return false;
  }
}

// The quality estimate and the APP1 block after the pixels; the end of a whole decode.
// Called by Decode below its recovery point; holds no object with a destructor.
bool FinishDecode(jpeg_decompress_struct& info, CImageFile& owner, const JpegReadRequest& request,
                  bool partial, std::string& reason) {
  if (request.estimateQuality) {
    int quality = 0;
    if (EstimateQuality(info, quality)) {
      owner.SetJpegQuality(quality);
    }
  }
  if (request.keepApp1) {
    if (!KeepFirstApp1(info, owner.App1Block())) {
      return Fail(reason, "not enough memory for the APP1 block");
    }
    // A partial decode stops where its rows end; the markers before the image are kept.
    if (!partial) {
      jpeg_finish_decompress(&info);
    }
  }
  return true;
}

// The recovery point and every library call that can jump back to it. Holds no object
// with a destructor.
bool Decode(JpegReadContext& context, RasterImage& image, CImageFile& owner,
            const JpegReadRequest& request, PhotoPart& part, std::string& reason) {
  jpeg_decompress_struct& info = context.info;
  info.err = InstallJpegErrorManager(context.errors);
  if (setjmp(context.errors.recovery) != 0) {
    // Without a backing store, a request beyond the budget ends here.
    const int code = info.err->msg_code;
    if (code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY) {
      return Fail(reason, std::string(kDecodeMemoryMessage) + " (" + context.errors.message + ")");
    }
    return Fail(reason, context.errors.message);
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, context.file);
  if (request.keepApp1) {
    jpeg_save_markers(&info, kApp1Marker, 0xFFFF);
  }
  jpeg_read_header(&info, TRUE);
  if (!WithinPixelCap(info.image_width, info.image_height, reason)) {
    return false;
  }
  if (!DataCanHoldBlocks(info, fileno(context.file))) {
    return Fail(reason, "JPEG file too short for its " + std::to_string(info.image_width) +
                            " x " + std::to_string(info.image_height) + " pixels");
  }
  // The picture and the library's own buffers (a progressive file's coefficients above all)
  // share one budget; the library has no backing store, so a request beyond its share ends
  // in its error before the picture is made.
  const int64_t pictureBytes = int64_t{info.image_width} * info.image_height * 3;
  if (pictureBytes >= kMaxDecodeBytes) {
    return Fail(reason, kDecodeMemoryMessage);
  }
  info.mem->max_memory_to_use = static_cast<long>(kMaxDecodeBytes - pictureBytes);
  // The library converts only gray, RGB and YCbCr into three colour channels.
  if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
    return Fail(reason, "unsupported JPEG colour space (" +
                            ColourSpaceName(info.jpeg_color_space) + ")");
  }
  // The library's extended colour space gives exactly the bytes of RGB with red and blue
  // exchanged.
  const PixelFormat format = request.bgr ? Bgr : Rgb;
  info.out_color_space = request.bgr ? JCS_EXT_BGR : JCS_RGB;
  // Only progressive files can repeat scans; the monitor costs baseline decoding about a
  // tenth of its time, so it watches those alone.
  if (info.progressive_mode) {
    context.progress.progress_monitor = LimitScans;
    info.progress = &context.progress;
  }
  jpeg_start_decompress(&info);
  if (info.output_components != 3) {
    return Fail(reason, "unsupported JPEG colour space (" + ColourSpaceName(info.jpeg_color_space) +
                            ")");
  }
  if (!owner.AcceptsLayout(format, Depth8u)) {
    return Fail(reason, LayoutName(format, Depth8u) + " images are refused");
  }
  part = {0, 0, static_cast<int32_t>(info.output_width), static_cast<int32_t>(info.output_height)};
  PhotoRegion box{0, 0, part.photoWidth, part.photoHeight};
  // Turned upright while decoding: the region asked for is one of the upright photograph.
  const int turn = request.upright ? SavedOrientation(info) : 1;
  const PhotoRegion stored =
      turn == 1 || request.region.IsEmpty()
          ? request.region
          : orientation::StoredRegion(turn, part.photoWidth, part.photoHeight, request.region);
  const bool partial = DecodeBox(info, stored, box);
  if (partial && box.Width() < part.photoWidth) {
    JDIMENSION left = static_cast<JDIMENSION>(box.left);
    JDIMENSION width = static_cast<JDIMENSION>(box.Width());
    // Widens the columns to whole iMCUs; output_width becomes their count.
    jpeg_crop_scanline(&info, &left, &width);
    part.left = static_cast<int32_t>(left);
  }
  if (request.threads != nullptr &&
      TryDecodeInBands(context, box, partial && box.Width() < part.photoWidth, part.left, turn,
                       format, image, *request.threads)) {
    part.top = box.top;
    const int width = static_cast<int>(info.output_width);
    if (turn != 1) part = orientation::UprightPart(turn, part, width, box.Height());
    // Every row is final now; a turned picture's only once the load has returned.
    if (request.progress != nullptr && turn == 1) {
      request.progress->Started(image, part);
      request.progress->RowsDone(image.Height());
    }
    owner.SetLoadedOrientation(turn);
    // The rows were read by the bands' own decompressors: this one ends as a partial one.
    return FinishDecode(info, owner, request, /*partial=*/true, reason);
  }
  if (partial && box.top > 0 &&
      jpeg_skip_scanlines(&info, static_cast<JDIMENSION>(box.top)) !=
          static_cast<JDIMENSION>(box.top)) {
    return Fail(reason, "JPEG data ends early");
  }
  part.top = box.top;
  const int width = static_cast<int>(info.output_width);
  const int height = box.Height();
  const JDIMENSION end = static_cast<JDIMENSION>(box.bottom);
  if (turn == 1) {
    if (!CreateImage(image, width, height, format, Depth8u, BottomUp, reason)) {
      return false;
    }
    // The library decodes straight into the image's rows: the top line decoded lands in
    // table row height - 1.
    uint8_t* const* rows = image.Rows();
    DecodeProgress* const progress = request.progress;
    if (progress != nullptr) progress->Started(image, part);
    while (info.output_scanline < end) {
      const int done = static_cast<int>(info.output_scanline - box.top);
      // Told a few rows at a time: the library decodes a band of 8 or 16 at once.
      if (progress != nullptr && done % kProgressRows == 0) progress->RowsDone(done);
      JSAMPROW row = rows[height - 1 - done];
      if (jpeg_read_scanlines(&info, &row, 1) != 1) {
        return Fail(reason, "JPEG data ends early");
      }
    }
    if (progress != nullptr) progress->RowsDone(height);
  } else {
    int uprightWidth = 0;
    int uprightHeight = 0;
    orientation::UprightSize(turn, width, height, uprightWidth, uprightHeight);
    if (!CreateImage(image, uprightWidth, uprightHeight, format, Depth8u, BottomUp, reason)) {
      return false;
    }
    const Scatter scatter = ScatterFor(turn, width, height);
    if (!orientation::SwapsSides(turn)) {
      // A flip: each decoded row is one upright row, decoded in its place, or beside it and
      // copied in reversed when mirrored left to right.
      JSAMPARRAY spare = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info),
                                                   JPOOL_IMAGE, static_cast<JDIMENSION>(width) * 3 + 1, 1);
      while (info.output_scanline < end) {
        const int sy = static_cast<int>(info.output_scanline - box.top);
        uint8_t* target = image.PictureRow(scatter.y0 + scatter.yt * sy);
        JSAMPROW row = scatter.xs < 0 ? spare[0] : target;
        if (jpeg_read_scanlines(&info, &row, 1) != 1) {
          return Fail(reason, "JPEG data ends early");
        }
        if (scatter.xs < 0) CopyReversed(row, target, width);
      }
      part = orientation::UprightPart(turn, part, width, height);
      owner.SetLoadedOrientation(turn);
      return FinishDecode(info, owner, request, partial, reason);
    }
    // Bands of rows in the library's own memory, freed with the decompressor.
    JSAMPARRAY band = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                static_cast<JDIMENSION>(width) * 3 + 1, kBandRows);
    while (info.output_scanline < end) {
      const int first = static_cast<int>(info.output_scanline - box.top);
      const JDIMENSION wanted = std::min<JDIMENSION>(kBandRows, end - info.output_scanline);
      JDIMENSION got = 0;
      while (got < wanted) {
        const JDIMENSION read = jpeg_read_scanlines(&info, band + got, wanted - got);
        if (read == 0) {
          return Fail(reason, "JPEG data ends early");
        }
        got += read;
      }
      ScatterBand(scatter, band, static_cast<int>(got), first, width, image);
    }
    part = orientation::UprightPart(turn, part, width, height);
  }
  owner.SetLoadedOrientation(turn);
  return FinishDecode(info, owner, request, partial, reason);
}

}  // namespace

bool ReadJpeg(const std::string& path, RasterImage& image, CImageFile& file,
              const JpegReadRequest& request, PhotoPart& part, std::string& reason) {
  JpegReadContext context{};
  context.file = OpenRegularStream(path, reason);
  if (context.file == nullptr) {
    return false;
  }
  const bool decoded = Decode(context, image, file, request, part, reason);
  jpeg_destroy_decompress(&context.info);
  std::fclose(context.file);
  return decoded;
}
