// The JPEG encode in bands. A block's quantised coefficients depend only on the pixels of its
// MCU (no smoothing; colour conversion, 2 x 2 chroma averaging and the DCT are local), and
// the edge padding only on the picture's last column and row, which only the last band and
// the last MCU of each row see. So each band of whole MCU rows is compressed on its own by
// the library with the writer's settings, up to the quantised blocks of each MCU, which the
// library hands to its entropy encoder: that step is ours. What joins the bands is the
// Huffman coding: the DC of each block is coded as the difference from the one before it,
// and the bits run on without byte alignment. Each band codes all its MCUs but the first;
// the first MCU of each is then coded from the DC values the band above ended on, and the
// bands' bits are shifted into place and byte-stuffed: in order as the bands are done while
// the picture's rows are still being made, each band by its own task once they are all
// there. The markers are those the library wrote for the first band, the frame's height
// made the picture's.
#include <fcntl.h>
#include <sys/types.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imageio/FailureReason.h"
#include "imageio/JpegBandWriter.h"
#include "imageio/JpegSupport.h"
#include "imageio/RowProgress.h"

// The library's entropy encoder, as its internal header declares it (the same since release
// 6b): the compressor hands each MCU's quantised blocks, the picture's edge filled in, to
// encode_mcu, which a band's compressor has replaced by ours once started.
struct jpeg_entropy_encoder {
  void (*start_pass)(j_compress_ptr info, boolean gatherStatistics);
  boolean (*encode_mcu)(j_compress_ptr info, JBLOCKROW* blocks);
  void (*finish_pass)(j_compress_ptr info);
};

namespace {

// More than one block can take: 27 bits of DC and at most 63 AC codes of 26 bits each.
constexpr size_t kMaxBlockBytes = 256;
// Room beyond a band's worst case in its slice of the shared block: the bit writer keeps 8
// bytes spare, and its last byte is flushed through the same.
constexpr size_t kArenaSlack = 16;

// Entry k is the row-major position of the k-th coefficient in coding (zig-zag) order.
constexpr uint8_t kZigZag[DCTSIZE2] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Entry [r][b]: the bits of byte b of a block's nonzero mask in row-major order (bit c of
// byte r for the coefficient at row r, column c) moved to their zig-zag positions.
struct ZigZagMasks {
  uint64_t bits[8][256];
};
constexpr ZigZagMasks MakeZigZagMasks() {
  int position[DCTSIZE2] = {};
  for (int k = 0; k < DCTSIZE2; ++k) position[kZigZag[k]] = k;
  ZigZagMasks masks{};
  for (int row = 0; row < 8; ++row) {
    for (int byte = 0; byte < 256; ++byte) {
      for (int column = 0; column < 8; ++column) {
        if ((byte >> column) & 1) masks.bits[row][byte] |= uint64_t{1} << position[row * 8 + column];
      }
    }
  }
  return masks;
}
constexpr ZigZagMasks kZigZagMasks = MakeZigZagMasks();

// Bit k set where the k-th coefficient in zig-zag order is not zero.
inline uint64_t NonzeroInZigZag(const JCOEF* block) {
  uint64_t natural = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < DCTSIZE2; i += 16) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i + 8));
    const __m128i zeros = _mm_packs_epi16(_mm_cmpeq_epi16(low, zero), _mm_cmpeq_epi16(high, zero));
    natural |= uint64_t{static_cast<uint16_t>(~_mm_movemask_epi8(zeros))} << i;
  }
#else
  for (int n = 0; n < DCTSIZE2; ++n) natural |= uint64_t{block[n] != 0} << n;
#endif
  uint64_t zigZag = 0;
  for (int row = 0; row < 8; ++row) zigZag |= kZigZagMasks.bits[row][(natural >> (8 * row)) & 0xFF];
  return zigZag;
}

// The code and its length for each symbol of one Huffman table; length 0: not in the table.
struct HuffmanCodes {
  std::array<uint16_t, 256> code{};
  std::array<uint8_t, 256> length{};
};

// Codes assigned as the standard's Annex C does: by length, in the order of the symbols.
bool DeriveCodes(const JHUFF_TBL* table, HuffmanCodes& codes) {
  if (table == nullptr) return false;
  unsigned code = 0;
  int symbol = 0;
  for (int length = 1; length <= 16; ++length) {
    for (int i = 0; i < table->bits[length]; ++i) {
      if (symbol >= 256) return false;
      const uint8_t value = table->huffval[symbol++];
      codes.code[value] = static_cast<uint16_t>(code++);
      codes.length[value] = static_cast<uint8_t>(length);
    }
    code <<= 1;
  }
  return true;
}

// What the settings give the scan: the components' sampling and Huffman tables.
struct ScanLayout {
  int components = 0;
  int maxH = 1;  // the largest sampling factors: an MCU is 8 maxH x 8 maxV pixels
  int maxV = 1;
  int blocksInMcu = 0;
  std::array<int, MAX_COMPONENTS> h{};
  std::array<int, MAX_COMPONENTS> v{};
  std::array<HuffmanCodes, MAX_COMPONENTS> dc{};
  std::array<HuffmanCodes, MAX_COMPONENTS> ac{};
};

// Where coded bits go: the bits not yet stored at the top of a 64-bit word, fewer than 8
// between codes.
struct BitState {
  uint64_t buffer = 0;
  int count = 0;
  uint8_t* cursor = nullptr;
};

// The low `length` bits of `bits` (the rest zero), length 1 to 32; room for 8 bytes more must
// be reserved. Without a branch: the word is stored each time and the cursor moves on by the
// whole bytes in it.
inline void PutBits(BitState& state, uint64_t bits, int length) {
  state.count += length;
  state.buffer |= bits << (64 - state.count);
  const uint64_t bigEndian = __builtin_bswap64(state.buffer);
  std::memcpy(state.cursor, &bigEndian, sizeof bigEndian);
  state.cursor += state.count >> 3;
  state.buffer <<= state.count & ~7;
  state.count &= 7;
}

// Bits without byte stuffing, most significant first. Coding works on a copy of `state`,
// kept in registers, and puts it back.
class BitWriter {
 public:
  // Room for `bytes` more bits' bytes, so that PutBits needs no check.
  void Reserve(size_t bytes) {
    const size_t size = Size();
    if (capacity_ - size >= bytes + 8) return;
    capacity_ = std::max(capacity_ * 2, size + bytes + 8);
    // Left uninitialised: a band's worst case is reserved, and only what is coded touched.
    std::unique_ptr<uint8_t[]> grown(new uint8_t[capacity_]);
    if (size > 0) std::memcpy(grown.get(), bytes_, size);
    owned_ = std::move(grown);
    bytes_ = owned_.get();
    state.cursor = bytes_ + size;
  }
  // Writes into `buffer`, of `capacity` bytes, which outlives the writer; before any bit.
  void Lend(uint8_t* buffer, size_t capacity) {
    owned_.reset();
    bytes_ = buffer;
    capacity_ = capacity;
    state.cursor = buffer;
  }
  // Writes out the bits still held, the last byte filled with zeros.
  void Finish() {
    bits_ = Size() * 8 + static_cast<uint64_t>(state.count);
    if (state.count == 0) return;
    Reserve(8);
    PutBits(state, 0, 8 - state.count);
  }
  // After Finish.
  uint64_t Bits() const { return bits_; }
  int Bit(uint64_t position) const { return (bytes_[position / 8] >> (7 - position % 8)) & 1; }
  const uint8_t* Bytes() const { return bytes_; }

  BitState state;

 private:
  size_t Size() const { return state.cursor == nullptr ? 0 : state.cursor - bytes_; }

  uint8_t* bytes_ = nullptr;  // owned_, or a lent buffer
  std::unique_ptr<uint8_t[]> owned_;
  size_t capacity_ = 0;
  uint64_t bits_ = 0;
};

// The magnitude category of a coefficient (its bit length) and the bits that follow its code:
// the value itself, or for a negative one its ones' complement.
inline int Category(int value) {
  const auto magnitude = static_cast<unsigned>(value < 0 ? -value : value);
  return magnitude == 0 ? 0 : 32 - __builtin_clz(magnitude);
}
inline uint64_t ExtraBits(int value, int category) {
  return static_cast<uint32_t>(value < 0 ? value - 1 : value) & ((1u << category) - 1);
}

// For each value v in -2048..2047 at entry v + 2048: its extra bits above its category, in
// 4 bits (every quantised coefficient of 8-bit samples, and every DC difference, is in range).
struct Magnitudes {
  uint16_t entry[4096];
};
constexpr Magnitudes MakeMagnitudes() {
  Magnitudes table{};
  for (int value = -2048; value < 2048; ++value) {
    const int magnitude = value < 0 ? -value : value;
    int category = 0;
    while ((magnitude >> category) != 0) ++category;
    const int extra = (value < 0 ? value - 1 : value) & ((1 << category) - 1);
    table.entry[value + 2048] = static_cast<uint16_t>(extra << 4 | category);
  }
  return table;
}
constexpr Magnitudes kMagnitudes = MakeMagnitudes();

// One block as the library's Huffman encoder codes it; lastDc becomes the block's DC.
void CodeBlock(const JCOEF* block, int& lastDc, const HuffmanCodes& dc, const HuffmanCodes& ac,
               BitWriter& out) {
  BitState bits = out.state;
  const int difference = block[0] - lastDc;
  lastDc = block[0];
  int category = Category(difference);
  PutBits(bits, (uint64_t{dc.code[category]} << category) | ExtraBits(difference, category),
          dc.length[category] + category);
  uint64_t nonzero = NonzeroInZigZag(block) & ~uint64_t{1};
  int previous = 0;
  while (nonzero != 0) {
    const int k = __builtin_ctzll(nonzero);
    nonzero &= nonzero - 1;
    int run = k - previous - 1;
    for (; run > 15; run -= 16) PutBits(bits, ac.code[0xF0], ac.length[0xF0]);
    const int value = block[kZigZag[k]];
    uint64_t extra = 0;
    if (value >= -2048 && value < 2048) {
      const unsigned entry = kMagnitudes.entry[value + 2048];
      category = static_cast<int>(entry & 15);
      extra = entry >> 4;
    } else {
      category = Category(value);
      extra = ExtraBits(value, category);
    }
    const int symbol = (run << 4) + category;
    PutBits(bits, (uint64_t{ac.code[symbol]} << category) | extra, ac.length[symbol] + category);
    previous = k;
  }
  if (previous != DCTSIZE2 - 1) PutBits(bits, ac.code[0], ac.length[0]);
  out.state = bits;
}

struct Band {
  int firstRow = 0;
  int rows = 0;
  // The first MCU's blocks in coding order.
  std::vector<std::array<JCOEF, DCTSIZE2>> firstMcu;
  // The DC of the band's last block of each component, where the next band's first MCU
  // starts from.
  std::array<int, MAX_COMPONENTS> lastDc{};
  BitWriter first;  // the first MCU's bits
  BitWriter rest;   // the other MCUs' bits
  uint64_t start = 0;  // where the band's bits begin in the picture's coded data
  std::vector<uint8_t> markers;  // the first band's: the file up to the scan's data
  std::vector<uint8_t> output;   // the bytes this band's bits end in, stuffed
  bool coded = false;
  std::string failure;
};

// Everything the library touches for one band, trivially destructible, so that a jump back
// to the recovery point skips no destructor.
struct BandContext {
  jpeg_compress_struct compress;
  JpegErrorManager errors;
  unsigned char* compressed;  // from the library's memory destination, freed with free()
  unsigned long compressedSize;
};

// The settings of the one-pass encode of the writer on a width x height picture.
void SetUp(jpeg_compress_struct& info, int width, int height, PixelFormat format,
           int quality) {
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = format == Bgr ? JCS_EXT_BGR : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
}

// The scan's layout and tables from the settings. Holds no object with a destructor.
bool ReadLayout(BandContext& context, const RasterImage& image, int quality,
                ScanLayout& layout, std::string& reason) {
  jpeg_compress_struct& info = context.compress;
  info.err = InstallJpegErrorManager(context.errors);
  if (setjmp(context.errors.recovery) != 0) return Fail(reason, context.errors.message);
  jpeg_create_compress(&info);
  SetUp(info, image.Width(), image.Height(), image.Format(), quality);
  if (info.num_components > MAX_COMPONENTS) return Fail(reason, "too many JPEG components");
  layout.components = info.num_components;
  for (int ci = 0; ci < info.num_components; ++ci) {
    const jpeg_component_info& component = info.comp_info[ci];
    layout.h[ci] = component.h_samp_factor;
    layout.v[ci] = component.v_samp_factor;
    layout.maxH = std::max(layout.maxH, component.h_samp_factor);
    layout.maxV = std::max(layout.maxV, component.v_samp_factor);
    layout.blocksInMcu += component.h_samp_factor * component.v_samp_factor;
    if (!DeriveCodes(info.dc_huff_tbl_ptrs[component.dc_tbl_no], layout.dc[ci]) ||
        !DeriveCodes(info.ac_huff_tbl_ptrs[component.ac_tbl_no], layout.ac[ci]))
      return Fail(reason, "no Huffman table for a JPEG component");
  }
  if (layout.blocksInMcu > C_MAX_BLOCKS_IN_MCU) return Fail(reason, "JPEG MCU too large");
  return true;
}

// What the band's compressor codes its MCUs with; its client data.
struct BandCoding {
  const ScanLayout* layout;
  Band* band;
  bool first;
  std::array<int, MAX_COMPONENTS> lastDc;
};

// The compressor's entropy step: keeps the band's first MCU, codes the others.
boolean CodeMcu(j_compress_ptr info, JBLOCKROW* blocks) {
  BandCoding& coding = *static_cast<BandCoding*>(info->client_data);
  for (int block = 0; block < info->blocks_in_MCU; ++block) {
    const int ci = info->cur_comp_info[info->MCU_membership[block]]->component_index;
    const JCOEF* coefficients = blocks[block][0];
    if (coding.first) {
      std::memcpy(coding.band->firstMcu[block].data(), coefficients, sizeof(JBLOCK));
      coding.lastDc[ci] = coefficients[0];
    } else {
      CodeBlock(coefficients, coding.lastDc[ci], coding.layout->dc[ci], coding.layout->ac[ci],
                coding.band->rest);
    }
  }
  coding.first = false;
  return TRUE;
}

// Compresses the band with the writer's settings, its markers into memory and its MCUs
// through CodeMcu. The recovery point; holds no object with a destructor.
bool CompressBand(BandContext& context, BandCoding& coding, const RasterImage& image,
                  int quality, const uint8_t* app1, size_t app1Length) {
  jpeg_compress_struct& compress = context.compress;
  Band& band = *coding.band;
  compress.err = InstallJpegErrorManager(context.errors);
  if (setjmp(context.errors.recovery) != 0) return Fail(band.failure, context.errors.message);
  jpeg_create_compress(&compress);
  jpeg_mem_dest(&compress, &context.compressed, &context.compressedSize);
  SetUp(compress, image.Width(), band.rows, image.Format(), quality);
  jpeg_start_compress(&compress, TRUE);
  if (compress.entropy == nullptr || compress.entropy->encode_mcu == nullptr)
    return Fail(band.failure, "JPEG compressor without an entropy encoder");
  compress.client_data = &coding;
  compress.entropy->encode_mcu = CodeMcu;
  if (app1Length > 0)
    jpeg_write_marker(&compress, kApp1Marker, app1, static_cast<unsigned int>(app1Length));
  while (compress.next_scanline < compress.image_height) {
    // The library takes writable rows but only reads them.
    JSAMPROW row = const_cast<JSAMPROW>(
        image.PictureRow(band.firstRow + static_cast<int>(compress.next_scanline)));
    jpeg_write_scanlines(&compress, &row, 1);
  }
  jpeg_finish_compress(&compress);
  band.lastDc = coding.lastDc;
  return true;
}

// The markers of a compressed band up to the end of its scan header, with the frame's
// height set to `height`.
bool TakeMarkers(const unsigned char* data, size_t size, int height, std::vector<uint8_t>& markers) {
  size_t position = 2;  // after SOI
  size_t frame = 0;
  while (position + 4 <= size && data[position] == 0xFF) {
    const int marker = data[position + 1];
    const size_t end = position + 2 + ((size_t{data[position + 2]} << 8) | data[position + 3]);
    if (end > size) return false;
    const bool isFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                         marker != 0xCC;
    // Length, precision, then the height.
    if (isFrame && end >= position + 9) frame = position;
    if (marker == kSosMarker) {
      if (frame == 0) return false;
      markers.assign(data, data + end);
      markers[frame + 5] = static_cast<uint8_t>(height >> 8);
      markers[frame + 6] = static_cast<uint8_t>(height);
      return true;
    }
    position = end;
  }
  return false;
}

// The most a band's blocks can take: CodeMcu cannot grow the buffer.
size_t MostBandBytes(const RasterImage& image, const ScanLayout& layout, int rows) {
  const int64_t mcus = (int64_t{image.Width()} + 8 * layout.maxH - 1) / (8 * layout.maxH) *
                       ((rows + 8 * layout.maxV - 1) / (8 * layout.maxV));
  return static_cast<size_t>(mcus * layout.blocksInMcu) * kMaxBlockBytes;
}

void RunBand(const RasterImage& image, int quality, const uint8_t* app1, size_t app1Length,
             const ScanLayout& layout, Band& band, bool withMarkers) {
  BandContext context{};
  try {
    band.firstMcu.resize(layout.blocksInMcu);
    band.rest.Reserve(MostBandBytes(image, layout, band.rows));
    BandCoding coding{&layout, &band, true, {}};
    band.coded = CompressBand(context, coding, image, quality, withMarkers ? app1 : nullptr,
                              withMarkers ? app1Length : 0);
    if (band.coded) band.rest.Finish();
    if (band.coded && withMarkers &&
        !TakeMarkers(context.compressed, context.compressedSize, image.Height(), band.markers))
      band.coded = Fail(band.failure, "JPEG band without a scan header");
  } catch (const std::exception&) {
    band.coded = Fail(band.failure, "out of memory for the JPEG bands");
  }
  jpeg_destroy_compress(&context.compress);
  std::free(context.compressed);
}

// The band's first MCU, from the DC values the band above ended on.
void CodeFirstMcu(const ScanLayout& layout, const std::array<int, MAX_COMPONENTS>& above,
                  Band& band) {
  std::array<int, MAX_COMPONENTS> lastDc = above;
  band.first.Reserve(layout.blocksInMcu * kMaxBlockBytes);
  size_t block = 0;
  for (int ci = 0; ci < layout.components; ++ci) {
    for (int i = 0; i < layout.h[ci] * layout.v[ci]; ++i, ++block)
      CodeBlock(band.firstMcu[block].data(), lastDc[ci], layout.dc[ci], layout.ac[ci], band.first);
  }
  band.first.Finish();
}

// Bytes with a zero after each 0xFF, as the coded data of a scan has them, into a buffer
// with room for every byte stuffed.
class StuffedWriter {
 public:
  explicit StuffedWriter(uint8_t* out) : out_(out) {}
  void Put(uint32_t bits, int count) {
    accumulator_ = (accumulator_ << count) | bits;
    pending_ += count;
    while (pending_ >= 8) {
      pending_ -= 8;
      PutByte(static_cast<uint8_t>(accumulator_ >> pending_));
    }
  }
  // All the bits, eight bytes at a time: the bits held stay as many, shifted through.
  void PutAll(const BitWriter& bits) {
    const uint8_t* bytes = bits.Bytes();
    const uint64_t whole = bits.Bits() / 8;
    uint64_t i = 0;
    for (; i + 8 <= whole; i += 8) {
      uint64_t next = 0;
      std::memcpy(&next, bytes + i, sizeof next);
      next = __builtin_bswap64(next);
      PutWord(pending_ == 0 ? next : (accumulator_ << (64 - pending_)) | (next >> pending_));
      accumulator_ = next;
    }
    for (; i < whole; ++i) Put(bytes[i], 8);
    const int left = static_cast<int>(bits.Bits() % 8);
    if (left > 0) Put(static_cast<uint32_t>(bytes[whole] >> (8 - left)), left);
  }
  // Fills the last byte with ones, as the library ends a scan.
  void PadWithOnes() {
    if (pending_ > 0) Put((1u << (8 - pending_)) - 1, 8 - pending_);
  }
  uint8_t* End() const { return out_; }

 private:
  void PutByte(uint8_t byte) {
    *out_++ = byte;
    if (byte == 0xFF) *out_++ = 0;
  }
  // Eight bytes, most significant first; at once when none is 0xFF (none of the inverted
  // word's bytes is zero).
  void PutWord(uint64_t word) {
    const uint64_t inverted = ~word;
    if (((inverted - 0x0101010101010101u) & ~inverted & 0x8080808080808080u) == 0) {
      const uint64_t bigEndian = __builtin_bswap64(word);
      std::memcpy(out_, &bigEndian, sizeof bigEndian);
      out_ += sizeof bigEndian;
      return;
    }
    for (int shift = 56; shift >= 0; shift -= 8) PutByte(static_cast<uint8_t>(word >> shift));
  }

  uint8_t* out_;
  uint64_t accumulator_ = 0;
  int pending_ = 0;
};

// The bit at `position` of the picture's coded data, in a band before `band`.
int BitBefore(const std::vector<Band>& bands, size_t band, uint64_t position) {
  size_t holder = band - 1;
  while (bands[holder].start > position) --holder;
  const Band& above = bands[holder];
  const uint64_t offset = position - above.start;
  return offset < above.first.Bits() ? above.first.Bit(offset)
                                     : above.rest.Bit(offset - above.first.Bits());
}

// The bytes the band's bits end in: the byte it starts in (with the bits of the bands
// above in it) to the one before the byte it ends in; the last band also its last byte.
void StuffBand(std::vector<Band>& bands, size_t index) {
  Band& band = bands[index];
  band.output.resize(((band.first.Bits() + band.rest.Bits()) / 8 + 2) * 2);
  StuffedWriter out(band.output.data());
  const int lead = static_cast<int>(band.start % 8);
  for (uint64_t position = band.start - lead; position < band.start; ++position)
    out.Put(static_cast<uint32_t>(BitBefore(bands, index, position)), 1);
  out.PutAll(band.first);
  out.PutAll(band.rest);
  if (index + 1 == bands.size()) out.PadWithOnes();
  band.output.resize(static_cast<size_t>(out.End() - band.output.data()));
}

bool WriteAll(std::FILE* file, const uint8_t* data, size_t size, std::string& reason) {
  if (size > 0 && std::fwrite(data, 1, size, file) != size)
    return FailWithErrno(reason, "writing the file failed");
  return true;
}

// Starts the disk's writes of what the file holds so far while the rest is still being
// made, so that the sync that commits the file has less left to wait for. Only a hint:
// where it cannot be given (not a file, an old system), the sync does it all as before.
class WriteBehind {
 public:
  explicit WriteBehind(std::FILE* file) : file_(file) {}
  void Push() {
    if (std::fflush(file_) != 0) return;
    const off_t end = ftello(file_);
    if (end - pushed_ < kPushBytes) return;
    if (sync_file_range(fileno(file_), pushed_, end - pushed_, SYNC_FILE_RANGE_WRITE) == 0)
      pushed_ = end;
  }

 private:
  static constexpr off_t kPushBytes = 128 * 1024;
  std::FILE* file_;
  off_t pushed_ = 0;
};

// Codes the band's first MCU from where the band above ended and places its bits after
// that band's.
void Place(const ScanLayout& layout, std::vector<Band>& bands, size_t index) {
  Band& band = bands[index];
  if (index == 0) {
    CodeFirstMcu(layout, {}, band);
    return;
  }
  const Band& above = bands[index - 1];
  CodeFirstMcu(layout, above.lastDc, band);
  band.start = above.start + above.first.Bits() + above.rest.Bits();
}

// The band's bytes (after the markers, for the first), its stuffed bytes then let go.
bool WriteBand(std::FILE* file, std::vector<Band>& bands, size_t index, std::string& reason) {
  Band& band = bands[index];
  if (index == 0 && !WriteAll(file, band.markers.data(), band.markers.size(), reason))
    return false;
  if (!WriteAll(file, band.output.data(), band.output.size(), reason)) return false;
  std::vector<uint8_t>().swap(band.output);
  return true;
}

}  // namespace

bool EncodeJpegInBands(std::FILE* file, const RasterImage& image, int quality,
                       const uint8_t* app1, size_t app1Length, const TaskSplitter& split,
                       EncodeRows* pending, std::string& reason, int64_t bandPixels) {
  ScanLayout layout;
  {
    BandContext context{};
    const bool read = ReadLayout(context, image, quality, layout, reason);
    jpeg_destroy_compress(&context.compress);
    if (!read) return false;
  }
  const int mcuRows = 8 * layout.maxV;
  const int64_t mcuRowPixels = int64_t{image.Width()} * mcuRows;
  const int bandRows =
      mcuRows * static_cast<int>(std::max<int64_t>(1, bandPixels / mcuRowPixels));
  try {
  std::vector<Band> bands((image.Height() + bandRows - 1) / bandRows);
  // Every band's worst case in one block: its pages are mapped only where bits are coded,
  // and it goes back in one piece, not band by band at the end of the file.
  size_t arenaBytes = 0;
  for (size_t i = 0; i < bands.size(); ++i) {
    bands[i].firstRow = static_cast<int>(i) * bandRows;
    bands[i].rows = std::min(bandRows, image.Height() - bands[i].firstRow);
    arenaBytes += MostBandBytes(image, layout, bands[i].rows) + kArenaSlack;
  }
  const std::unique_ptr<uint8_t[]> arena(new uint8_t[arenaBytes]);
  for (size_t i = 0, offset = 0; i < bands.size(); ++i) {
    const size_t bytes = MostBandBytes(image, layout, bands[i].rows) + kArenaSlack;
    bands[i].rest.Lend(arena.get() + offset, bytes);
    offset += bytes;
  }
  // The bands whose rows are final, as they become so. While the rows the next band needs
  // are still being made, the bands done are joined and written on this thread meanwhile;
  // the others are stuffed through split at the end.
  int ready = pending != nullptr ? 0 : image.Height();
  size_t written = 0;
  WriteBehind behind(file);
  for (size_t next = 0; next < bands.size();) {
    const int needed = bands[next].firstRow + bands[next].rows;
    if (ready < needed) {
      for (; written < next && pending->RowsReady() < needed; ++written) {
        Place(layout, bands, written);
        StuffBand(bands, written);
        if (!WriteBand(file, bands, written, reason)) return false;
      }
      behind.Push();
      ready = pending->WaitForRows(needed);
      if (ready < 0) return Fail(reason, "the image to write was not made");
    }
    size_t end = next;
    while (end < bands.size() && bands[end].firstRow + bands[end].rows <= ready) ++end;
    split(static_cast<int>(end - next), [&, next](int i) {
      const size_t band = next + static_cast<size_t>(i);
      RunBand(image, quality, app1, app1Length, layout, bands[band], band == 0);
    });
    for (size_t band = next; band < end; ++band) {
      if (!bands[band].coded) return Fail(reason, bands[band].failure);
    }
    next = end;
  }
  for (size_t band = written; band < bands.size(); ++band) Place(layout, bands, band);
  split(static_cast<int>(bands.size() - written),
        [&bands, written](int i) { StuffBand(bands, written + static_cast<size_t>(i)); });
  for (; written < bands.size(); ++written) {
    if (!WriteBand(file, bands, written, reason)) return false;
  }
  const uint8_t end[2] = {0xFF, JPEG_EOI};
  return WriteAll(file, end, sizeof end, reason);
  } catch (const std::bad_alloc&) {
    return Fail(reason, "out of memory for the JPEG bands");
  }
}
