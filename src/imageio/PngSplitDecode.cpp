#include "imageio/PngSplitDecode.h"

#include <sys/stat.h>

#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "imageio/CodecLimits.h"
#include "imageio/DecodeThreads.h"
#include "imageio/FailureReason.h"
#include "imageio/ImageCodec.h"
#include "imageio/PngCodec.h"
#include "imageio/RowProgress.h"

namespace {

// The library reader's bounds (PngReader.cpp): a side of at most a million pixels, at most
// 8 MB for a chunk other than IDAT and 1000 such chunks.
constexpr uint32_t kMostPixelsPerSide = 1000000;
constexpr uint32_t kMostChunkBytes = 8000000;
constexpr int kMostChunks = 1000;
// IDAT data is read and inflated a piece at a time.
constexpr uint32_t kIdatPiece = 256 * 1024;
// Rows decoded between two reports of the progress, as the library's reader reports them.
constexpr int kProgressRows = 16;
// The ring of inflated rows: about a megabyte, at least 4 rows.
constexpr size_t kRingBytes = size_t{1} << 20;
constexpr size_t kLeastRingRows = 4;

constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

uint32_t BigEndian32(const uint8_t* bytes) {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
         uint32_t{bytes[3]};
}

uint32_t ChunkName(const char (&name)[5]) {
  return BigEndian32(reinterpret_cast<const uint8_t*>(name));
}

const uint32_t kIhdr = ChunkName("IHDR");
const uint32_t kIdat = ChunkName("IDAT");
const uint32_t kIend = ChunkName("IEND");
const uint32_t kTrns = ChunkName("tRNS");

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The file's chunks read whole, each checked against the file's size and its CRC.
class ChunkReader {
 public:
  ChunkReader(std::FILE* file, uint64_t size) : file_(file), left_(size) {}

  bool Read(void* to, size_t bytes) {
    if (bytes > left_ || std::fread(to, 1, bytes, file_) != bytes) return false;
    left_ -= bytes;
    return true;
  }
  // The next chunk's length and name, its data left to Data and its CRC to End; false on a
  // short file, a length over `most` or the file's rest, or a name of other than letters.
  bool Head(uint32_t& name, uint32_t& length, uint64_t most) {
    uint8_t head[8];
    if (!Read(head, sizeof head)) return false;
    length = BigEndian32(head);
    name = BigEndian32(head + 4);
    if (length > most || uint64_t{length} + 4 > left_) return false;
    for (int i = 4; i < 8; ++i)
      if (!IsLetter(head[i])) return false;
    sum_ = crc32(0L, head + 4, 4);
    return true;
  }
  // The chunk's next `bytes` of data.
  bool Data(uint8_t* to, size_t bytes) {
    if (!Read(to, bytes)) return false;
    // (zlib takes a null buffer, which an empty vector may give, as asking for the start.)
    if (bytes > 0) sum_ = crc32(sum_, to, static_cast<uInt>(bytes));
    return true;
  }
  // Whether the chunk's CRC matches its name and data, read whole.
  bool End() {
    uint8_t crc[4];
    return Read(crc, sizeof crc) && sum_ == BigEndian32(crc);
  }
  // A whole chunk into `data`.
  bool Next(uint32_t& name, std::vector<uint8_t>& data, uint32_t most) {
    uint32_t length = 0;
    if (!Head(name, length, most)) return false;
    data.resize(length);
    return Data(data.data(), length) && End();
  }

 private:
  std::FILE* file_;
  uint64_t left_;
  uLong sum_ = 0;
};

// An ancillary chunk the reader may pass over: one whose data cannot change the picture.
bool Ignorable(uint32_t name) {
  const bool ancillary = ((name >> 24) & 0x20) != 0;
  const bool reservedBitClear = ((name >> 8) & 0x20) == 0;
  return ancillary && reservedBitClear && name != kTrns;
}

struct Header {
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t colourType = 0;
};

// Bytes a pixel of the colour types taken: grey, RGB, RGB with alpha.
size_t StoredPixelBytes(uint8_t colourType) {
  return colourType == 0 ? 1 : colourType == 2 ? 3 : 4;
}

// The signature and an IHDR of the plain kind: 8-bit RGB, the standard compression and
// filtering, not interlaced, sides within the library reader's limits.
bool ReadPlainHeader(ChunkReader& chunks, Header& header) {
  uint8_t signature[8];
  if (!chunks.Read(signature, sizeof signature) ||
      std::memcmp(signature, kSignature, sizeof signature) != 0)
    return false;
  uint32_t name = 0;
  std::vector<uint8_t> data;
  if (!chunks.Next(name, data, 13) || name != kIhdr || data.size() != 13) return false;
  header.width = BigEndian32(data.data());
  header.height = BigEndian32(data.data() + 4);
  const uint8_t depth = data[8], compression = data[10], filter = data[11],
                interlace = data[12];
  header.colourType = data[9];
  const bool layout = header.colourType == 0 || header.colourType == 2 || header.colourType == 6;
  return header.width >= 1 && header.width <= kMostPixelsPerSide && header.height >= 1 &&
         header.height <= kMostPixelsPerSide && depth == 8 && layout && compression == 0 &&
         filter == 0 && interlace == 0;
}

// Bytes readable past a row's end: a pixel's bytes are loaded and stored 4 at a time.
constexpr size_t kRowSlack = 16;

#if defined(__SSE2__)
// A pixel's bytes (and those after it, to 4) in 16-bit lanes.
__m128i LoadPixel(const uint8_t* at) {
  int32_t bytes = 0;
  std::memcpy(&bytes, at, 4);
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), _mm_setzero_si128());
}
// Stores the low bytes of 4 lanes; those past the pixel land on the next pixel's bytes (made
// later) or on the row's slack.
void StorePixel(uint8_t* at, __m128i lanes) {
  const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(lanes, lanes));
  std::memcpy(at, &bytes, 4);
}
__m128i Absolute(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }
__m128i Choose(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}
#endif

// One row's filter undone (PNG filter types 0-4, bpp bytes a pixel, 1 to 4) from `in` into `out`,
// with `prior` the row above as undone (zeros above the first row). False for another type.
// `in`, `prior` and `out` have kRowSlack bytes past the row.
bool Unfilter(int type, const uint8_t* in, const uint8_t* prior, uint8_t* out, size_t bytes,
              size_t bpp) {
  switch (type) {
    case 0:
      std::memcpy(out, in, bytes);
      return true;
    case 1:
      for (size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<uint8_t>(in[i] + (i >= bpp ? out[i - bpp] : 0));
      return true;
    case 2:
      for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(in[i] + prior[i]);
      return true;
    case 3: {
#if defined(__SSE2__)
      const __m128i low = _mm_set1_epi16(0xFF);
      __m128i left = _mm_setzero_si128();
      for (size_t i = 0; i < bytes; i += bpp) {
        const __m128i mean = _mm_srli_epi16(_mm_add_epi16(left, LoadPixel(prior + i)), 1);
        left = _mm_and_si128(_mm_add_epi16(mean, LoadPixel(in + i)), low);
        StorePixel(out + i, left);
      }
#else
      for (size_t i = 0; i < bytes; ++i) {
        const unsigned left = i >= bpp ? out[i - bpp] : 0;
        out[i] = static_cast<uint8_t>(in[i] + ((left + prior[i]) >> 1));
      }
#endif
      return true;
    }
    case 4: {
#if defined(__SSE2__)
      // The predictor of each channel: a (left), b (above) or c (above left), whichever is
      // nearest to a + b - c, ties going to a, then b.
      const __m128i low = _mm_set1_epi16(0xFF);
      __m128i a = _mm_setzero_si128();
      __m128i c = _mm_setzero_si128();
      for (size_t i = 0; i < bytes; i += bpp) {
        const __m128i b = LoadPixel(prior + i);
        const __m128i towardsB = _mm_sub_epi16(b, c);
        const __m128i towardsA = _mm_sub_epi16(a, c);
        const __m128i pa = Absolute(towardsB);
        const __m128i pb = Absolute(towardsA);
        const __m128i pc = Absolute(_mm_add_epi16(towardsB, towardsA));
        const __m128i least = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
        const __m128i nearest = Choose(_mm_cmpeq_epi16(pa, least), a,
                                       Choose(_mm_cmpeq_epi16(pb, least), b, c));
        a = _mm_and_si128(_mm_add_epi16(nearest, LoadPixel(in + i)), low);
        StorePixel(out + i, a);
        c = b;
      }
#else
      for (size_t i = 0; i < bytes; ++i) {
        const int a = i >= bpp ? out[i - bpp] : 0;
        const int b = prior[i];
        const int c = i >= bpp ? prior[i - bpp] : 0;
        const int pa = std::abs(b - c);
        const int pb = std::abs(a - c);
        const int pc = std::abs(a + b - 2 * c);
        const int predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        out[i] = static_cast<uint8_t>(in[i] + predicted);
      }
#endif
      return true;
    }
    default:
      return false;
  }
}

// The ring between the thread that inflates rows and the one that undoes their filters.
struct RowRing {
  std::mutex mutex;
  std::condition_variable filled;  // a row was inflated, or the inflating ended
  std::condition_variable freed;   // a row was taken, or the unfiltering ended
  int inflated = 0;                // rows inflated into the ring, in order
  int taken = 0;                   // rows the unfiltering is done with
  bool inflateEnded = false;
  bool failed = false;  // either side met an anomaly; both stop
  bool inflateWaits = false;
  bool unfilterWaits = false;
};

struct SplitJob {
  ChunkReader* chunks;
  RasterImage* image;
  PhotoRegion box;
  size_t stride;  // a filtered row: its filter byte and the pixels' bytes
  size_t slot;    // a row's place in the ring: the row and kRowSlack
  int height;     // the picture's
  int rows;       // rows to inflate: the picture's rows down to the box's bottom
  bool toTheEnd;  // the stream's end and every chunk to IEND are checked
  size_t pixelBytes;  // stored: 1, 3 or 4
  bool bgr;           // 3 or 4 stored bytes delivered blue first
  bool overWhite;     // the alpha composited over white, 3 bytes left
  DecodeProgress* progress;
  const std::vector<ColumnSpan>* kept;  // the columns of each box row to place; null: all
  size_t ringRows;
  std::vector<uint8_t> ring;
  RowRing shared;
};

void MarkFailed(RowRing& ring) {
  std::lock_guard<std::mutex> lock(ring.mutex);
  ring.failed = true;
  ring.filled.notify_all();
  ring.freed.notify_all();
}

// Reads the chunks after IHDR and inflates the rows into the ring, then checks the end of
// the stream and the chunks to IEND where asked. False on any anomaly.
bool InflateRows(SplitJob& job) {
  ChunkReader& chunks = *job.chunks;
  RowRing& ring = job.shared;
  std::vector<uint8_t> data;
  uint32_t name = 0;
  int others = 0;
  // IDAT's length is held to what the library's reader takes, and its data read in pieces.
  const uint64_t mostIdat =
      std::max<uint64_t>(kMostChunkBytes, uint64_t{job.stride} * static_cast<uint64_t>(job.height));
  uint32_t idatLeft = 0;  // of the IDAT being read
  // The chunks before the first IDAT.
  for (;;) {
    if (!chunks.Head(name, idatLeft, mostIdat)) return false;
    if (name == kIdat) break;
    if (idatLeft > kMostChunkBytes) return false;
    data.resize(idatLeft);
    if (!chunks.Data(data.data(), idatLeft) || !chunks.End() || !Ignorable(name) ||
        ++others > kMostChunks)
      return false;
  }
  const uint64_t storedBytes = uint64_t{job.stride} * uint64_t{uint32_t(job.rows)};
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  struct EndStream {
    z_stream& stream;
    ~EndStream() { inflateEnd(&stream); }
  } endStream{stream};
  bool ended = false;
  // More data for the stream: the IDAT's next piece, or the next IDAT's once the CRC of the
  // one read is checked; false when none comes.
  const auto more = [&]() {
    while (idatLeft == 0) {
      uint32_t length = 0;
      if (!chunks.End() || !chunks.Head(name, length, mostIdat) || name != kIdat) return false;
      idatLeft = length;
    }
    const uint32_t piece = std::min<uint32_t>(idatLeft, kIdatPiece);
    data.resize(piece);
    if (!chunks.Data(data.data(), piece)) return false;
    idatLeft -= piece;
    stream.next_in = data.data();
    stream.avail_in = piece;
    return true;
  };
  for (int y = 0; y < job.rows; ++y) {
    {
      std::unique_lock<std::mutex> lock(ring.mutex);
      if (static_cast<size_t>(y - ring.taken) >= job.ringRows && !ring.failed) {
        ring.inflateWaits = true;
        ring.freed.wait(lock, [&] {
          return static_cast<size_t>(y - ring.taken) < job.ringRows || ring.failed;
        });
        ring.inflateWaits = false;
      }
      if (ring.failed) return false;
    }
    stream.next_out = job.ring.data() + (static_cast<size_t>(y) % job.ringRows) * job.slot;
    stream.avail_out = static_cast<uInt>(job.stride);
    while (stream.avail_out > 0) {
      if (ended) return false;
      if (stream.avail_in == 0 && !more()) return false;
      const int status = inflate(&stream, Z_NO_FLUSH);
      if (status == Z_STREAM_END) {
        ended = true;
      } else if (status != Z_OK && !(status == Z_BUF_ERROR && stream.avail_in == 0)) {
        return false;
      }
    }
    std::lock_guard<std::mutex> lock(ring.mutex);
    ring.inflated = y + 1;
    if (ring.unfilterWaits) ring.filled.notify_one();
  }
  if (stream.total_out != storedBytes) return false;
  if (!job.toTheEnd) return true;
  // The stream must end here, with nothing after it in its chunk or in further IDATs.
  while (!ended) {
    uint8_t extra = 0;
    stream.next_out = &extra;
    stream.avail_out = 1;
    if (stream.avail_in == 0 && !more()) return false;
    const int status = inflate(&stream, Z_NO_FLUSH);
    if (stream.avail_out == 0) return false;
    if (status == Z_STREAM_END) {
      ended = true;
    } else if (status != Z_OK && !(status == Z_BUF_ERROR && stream.avail_in == 0)) {
      return false;
    }
  }
  if (stream.avail_in != 0 || idatLeft != 0 || !chunks.End()) return false;
  for (;;) {
    if (!chunks.Next(name, data, kMostChunkBytes)) return false;
    if (name == kIend) return data.empty();
    if (name == kIdat ? !data.empty() : !Ignorable(name) || ++others > kMostChunks) return false;
  }
}

// The box's columns of an undone row into the image's row, as the library's reader leaves
// them: swapped to blue first, composited over white, or as stored.
void Place(const SplitJob& job, const uint8_t* from, uint8_t* target, size_t width) {
  if (job.overWhite) {
    for (size_t x = 0; x < width; ++x, from += 4, target += 3) {
      const unsigned a = from[3];
      for (int c = 0; c < 3; ++c)
        target[c] = static_cast<uint8_t>(
            (from[job.bgr ? 2 - c : c] * a + 255u * (255u - a) + 127u) / 255u);
    }
  } else if (job.bgr) {
    for (size_t x = 0; x < width; ++x, from += 3, target += 3) {
      target[0] = from[2];
      target[1] = from[1];
      target[2] = from[0];
    }
  } else {
    std::memcpy(target, from, width * job.pixelBytes);
  }
}

// Takes the inflated rows from the ring, undoes their filters and places the box's rows and
// columns in the image, reporting them. False on a filter type out of range or when the
// inflating failed.
bool UnfilterRows(SplitJob& job) {
  RowRing& ring = job.shared;
  const size_t bytes = job.stride - 1;
  std::vector<uint8_t> prior(bytes + kRowSlack, 0);
  std::vector<uint8_t> row(bytes + kRowSlack, 0);
  uint8_t* const* rows = job.image->Rows();
  const int count = job.box.Height();
  const size_t left = static_cast<size_t>(job.box.left) * job.pixelBytes;
  const size_t placedBytes = static_cast<size_t>(job.image->BytesPerPixel());
  for (int y = 0; y < job.rows; ++y) {
    {
      std::unique_lock<std::mutex> lock(ring.mutex);
      if (ring.inflated <= y && !ring.failed && !ring.inflateEnded) {
        ring.unfilterWaits = true;
        ring.filled.wait(lock,
                         [&] { return ring.inflated > y || ring.failed || ring.inflateEnded; });
        ring.unfilterWaits = false;
      }
      if (ring.inflated <= y || ring.failed) return false;
    }
    const uint8_t* in = job.ring.data() + (static_cast<size_t>(y) % job.ringRows) * job.slot;
    if (!Unfilter(in[0], in + 1, prior.data(), row.data(), bytes, job.pixelBytes)) return false;
    {
      std::lock_guard<std::mutex> lock(ring.mutex);
      ring.taken = y + 1;
      if (ring.inflateWaits) ring.freed.notify_one();
    }
    if (y >= job.box.top) {
      // Only the columns that will be read, where the caller named them.
      const ColumnSpan span = KeptColumns(job.kept, y - job.box.top, job.box.Width());
      const size_t first = static_cast<size_t>(span.first);
      Place(job, row.data() + left + first * job.pixelBytes,
            rows[count - 1 - (y - job.box.top)] + first * placedBytes,
            static_cast<size_t>(span.end - span.first));
      if (job.progress != nullptr && (y + 1 - job.box.top) % kProgressRows == 0)
        job.progress->RowsDone(y + 1 - job.box.top);
    }
    prior.swap(row);
  }
  return true;
}

}  // namespace

PngSplitResult DecodePngSplit(std::FILE* file, RasterImage& image, const ImageCodec& codec,
                              const PngReadRequest& request, const DecodeThreads& threads,
                              PhotoPart& part, std::string& reason) {
  if (!threads.alongside) return PngSplitResult::Unsuitable;
  struct stat status {};
  if (fstat(fileno(file), &status) != 0 || status.st_size <= 0)
    return PngSplitResult::Unsuitable;
  ChunkReader chunks(file, static_cast<uint64_t>(status.st_size));
  Header header;
  try {
    if (!ReadPlainHeader(chunks, header)) return PngSplitResult::Unsuitable;
  } catch (const std::bad_alloc&) {
    return PngSplitResult::Unsuitable;
  }
  // The layout the library's reader delivers: grey as it is, colour (flattened alpha too) as
  // RGB or BGR, unflattened alpha as four channels in the file's order; then that reader's
  // checks on the header's claim, before anything is allocated.
  const size_t pixelBytes = StoredPixelBytes(header.colourType);
  const bool alpha = header.colourType == 6;
  const PixelFormat format =
      header.colourType == 0 ? Gray : (alpha && !request.flatten ? FourChannel : Rgb);
  const bool bgr = request.bgr && format == Rgb;
  const uint64_t stride = uint64_t{header.width} * pixelBytes + 1;
  if (!WithinPixelCap(header.width, header.height) || !codec.AcceptsLayout(format, Depth8u) ||
      uint64_t{header.height} * stride / 1032 > static_cast<uint64_t>(status.st_size))
    return PngSplitResult::Unsuitable;
  const int width = static_cast<int>(header.width);
  const int height = static_cast<int>(header.height);
  const PhotoRegion box = RegionToDecode(request.region, width, height);
  std::string unused;
  SplitJob job{};
  try {
    if (!CreateImage(image, box.Width(), box.Height(), bgr ? Bgr : format, Depth8u,
                     BottomUp, unused))
      return PngSplitResult::Unsuitable;
    job.slot = static_cast<size_t>(stride) + kRowSlack;
    job.ringRows = std::max(kLeastRingRows, kRingBytes / job.slot);
    job.ring.resize(job.ringRows * job.slot);
  } catch (const std::bad_alloc&) {
    return PngSplitResult::Unsuitable;
  }
  job.chunks = &chunks;
  job.image = &image;
  job.box = box;
  job.stride = static_cast<size_t>(stride);
  job.height = height;
  job.rows = box.bottom;
  job.toTheEnd = box.bottom == height;
  job.pixelBytes = pixelBytes;
  job.bgr = bgr;
  job.overWhite = alpha && request.flatten;
  job.progress = request.progress;
  const PhotoPart boxPart{box.left, box.top, width, height};
  job.kept = AskColumnsRead(job.progress, boxPart, box.Width(), box.Height());
  if (job.progress != nullptr) job.progress->Started(image, boxPart);
  bool inflated = false;
  bool unfiltered = false;
  const bool ran = threads.alongside(
      [&job, &inflated] {
        try {
          inflated = InflateRows(job);
        } catch (...) {
          inflated = false;
        }
        if (!inflated) MarkFailed(job.shared);
        std::lock_guard<std::mutex> lock(job.shared.mutex);
        job.shared.inflateEnded = true;
        job.shared.filled.notify_all();
      },
      [&job, &unfiltered] {
        try {
          unfiltered = UnfilterRows(job);
        } catch (...) {
          unfiltered = false;
        }
        if (!unfiltered) MarkFailed(job.shared);
      });
  if (ran && inflated && unfiltered) {
    if (job.progress != nullptr) job.progress->RowsDone(box.Height());
    part = {box.left, box.top, width, height};
    return PngSplitResult::Decoded;
  }
  if (job.progress == nullptr) return PngSplitResult::Unsuitable;
  reason = "PNG data damaged";
  return PngSplitResult::Failed;
}
