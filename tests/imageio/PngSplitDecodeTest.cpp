// A plain PNG loaded with threads lent is inflated and unfiltered on two threads: every load
// gives the bytes, the part, the progress and the failure the library's reader gives, and a
// file out of the ordinary is left to that reader.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CodecTestSupport.h"
#include "image/DibImage.h"
#include "image/MemoryImage.h"
#include "imageio/CImageFile.h"
#include "imageio/DecodeThreads.h"

using namespace codec_test;

namespace {

using Bytes = std::vector<uint8_t>;

DecodeThreads TwoThreads() {
  DecodeThreads threads;
  threads.count = 2;
  // Runs the second function on a new thread and the first on the caller's. Both have finished
  // when this returns, so the decoder can go on to read what either of them wrote.
  threads.alongside = [](const std::function<void()>& first,
                         const std::function<void()>& second) {
    std::thread beside(second);
    first();
    beside.join();
    return true;
  };
  // A marker that is not empty. LoadPng takes an empty reason as the sign of a decode on two
  // threads, so a load that never looks at the lent threads is not counted as one.
  threads.oneThreadReason = "untouched";
  return threads;
}

// Turns the progress calls into text in the order they arrive, such as "started 301x90 at 0,0" and
// then one number for each RowsDone. Two loads can then be compared as whole lists, which catches
// a missing, extra or misplaced call as well as a wrong value.
class Recorder final : public DecodeProgress {
 public:
  void Started(const RasterImage& image, const PhotoPart& part) override {
    events.push_back("started " + std::to_string(image.Width()) + "x" +
                     std::to_string(image.Height()) + " at " + std::to_string(part.left) + "," +
                     std::to_string(part.top));
  }
  void RowsDone(int rows) override { events.push_back(std::to_string(rows)); }
  std::vector<std::string> events;
};

// All that a caller can observe of one load, kept together so that two loads can be compared after
// their CImageFile objects are gone.
struct Load {
  bool loaded = false;
  MemoryImage image;
  PhotoPart part;
  std::string reason;
  std::vector<std::string> progress;
  bool split = false;  // decoded on two threads
};

Load LoadPng(const std::string& path, const PhotoRegion& region, int flags, bool lend,
             bool report = false) {
  Load load;
  CImageFile file;
  // Made even when it is not lent: the marker then stays in place and split comes out false. Both
  // this and the recorder are handed over by pointer, so they have to live until Load has
  // returned.
  DecodeThreads threads = TwoThreads();
  Recorder recorder;
  file.SetDecodeRegion(region, false);
  if (lend) file.SetDecodeThreads(&threads);
  if (report) file.SetDecodeProgress(&recorder);
  // Region, threads and progress are all set before this call, and part and reason are read after
  // it, since they describe the load just made.
  load.loaded = file.Load(path, load.image, FormatPng, flags);
  load.part = file.LoadedPart();
  load.reason = file.FailureReason();
  load.progress = recorder.events;
  load.split = threads.oneThreadReason.empty();
  return load;
}

// The same outcome, byte for byte.
void ExpectSameLoad(const Load& split, const Load& serial, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(split.loaded, serial.loaded);
  // Compared before the early return, because for a failed load the reason is all there is to
  // compare; its picture and part are not looked at.
  EXPECT_EQ(split.reason, serial.reason);
  if (!serial.loaded) return;
  EXPECT_EQ(split.part.left, serial.part.left);
  EXPECT_EQ(split.part.top, serial.part.top);
  EXPECT_EQ(split.part.photoWidth, serial.part.photoWidth);
  EXPECT_EQ(split.part.photoHeight, serial.part.photoHeight);
  // These are fatal because the loop below uses the serial picture's size for both. If the sizes
  // or formats differed, it would read past the other picture's rows.
  ASSERT_EQ(split.image.Width(), serial.image.Width());
  ASSERT_EQ(split.image.Height(), serial.image.Height());
  ASSERT_EQ(split.image.Format(), serial.image.Format());
  // Only the bytes that hold pixels count, so padding at the end of a row cannot make two equal
  // pictures differ.
  const size_t rowBytes = static_cast<size_t>(serial.image.Width()) * serial.image.BytesPerPixel();
  for (int y = 0; y < serial.image.Height(); ++y)
    ASSERT_EQ(std::memcmp(split.image.PictureRow(y), serial.image.PictureRow(y), rowBytes), 0)
        << "row " << y;
}

struct Picture {
  int width;
  int height;
  int filters;  // PNG_FILTER_* mask
  int level;
  size_t idatBytes;  // the writer's chunk size
  int colourType = PNG_COLOR_TYPE_RGB;
};

// An 8-bit PNG written by the library: noise in some rows, smooth ramps in others, so that
// every filter type has work; alpha from clear to opaque.
Bytes WritePicture(const ScratchFolder& folder, const Picture& p) {
  const std::string path = folder.File("written.png");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  EXPECT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, p.width, p.height, 8, p.colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // A mask with several filters lets libpng pick one for each row, while a single flag asks for
  // that one throughout.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, p.filters);
  png_set_compression_level(png, p.level);
  png_set_compression_buffer_size(png, p.idatBytes);
  png_write_info(png, info);
  // Any type other than grey and RGB is taken to have four channels, so RGBA is the one further
  // type this function suits.
  const size_t channels = p.colourType == PNG_COLOR_TYPE_GRAY ? 1 : p.colourType == PNG_COLOR_TYPE_RGB ? 3 : 4;
  Bytes row(static_cast<size_t>(p.width) * channels);
  uint32_t noise = 99;
  for (int y = 0; y < p.height; ++y) {
    for (size_t i = 0; i < row.size(); ++i) {
      noise = noise * 1103515245u + 12345u;
      // Every third row is noise. The others climb by y % 7 + 1 per byte from y * 5, wrapping at
      // 256: in row 4, byte 10 is 10 * 5 + 20 = 70. The noise state moves on in the ramp rows too,
      // so no two noise rows start from the same state.
      row[i] = static_cast<uint8_t>(y % 3 == 0 ? noise >> 24 : i * (y % 7 + 1) + y * 5);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  // Read only after fclose, which flushes what stdio still holds. The next call overwrites the
  // same file, so callers work with the returned bytes.
  return ReadBytes(path);
}

// Reads four bytes, high byte first: 00 00 01 2C gives 300. Each byte is widened to unsigned
// before the shift, as a first byte of 128 or more would not fit a signed int. The caller sees to
// it that four bytes are there.
uint32_t Big32(const uint8_t* b) {
  return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}

// Holds neither length nor CRC. Append works out both, so a chunk built by hand is well formed
// unless a test damages the file afterwards.
struct Chunk {
  std::string type;
  Bytes data;
};

// A PNG taken apart: its chunks, the IDATs' data joined into the zlib stream.
struct Parts {
  std::vector<Chunk> before;  // IHDR first
  Bytes stream;
  std::vector<Chunk> after;  // IEND last
};

// Expects an intact file, as the lengths are followed as they stand and CRCs are dropped unread.
// Joining the IDATs forgets where they were cut, which lets Assemble cut the same zlib stream in
// any other way.
Parts Split(const Bytes& file) {
  Parts parts;
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = Big32(&file[at]);
    Chunk chunk{std::string(reinterpret_cast<const char*>(&file[at + 4]), 4),
                Bytes(file.begin() + static_cast<long>(at + 8),
                      file.begin() + static_cast<long>(at + 8 + length))};
    // Whether stream data has been seen yet decides the side: other chunks go to before until the
    // first IDAT with data, and to after from then on.
    if (chunk.type == "IDAT")
      parts.stream.insert(parts.stream.end(), chunk.data.begin(), chunk.data.end());
    else
      (parts.stream.empty() ? parts.before : parts.after).push_back(chunk);
    at += 12 + length;
  }
  return parts;
}

void Append(Bytes& file, const std::string& type, const Bytes& data) {
  const uint32_t length = static_cast<uint32_t>(data.size());
  for (int s = 24; s >= 0; s -= 8) file.push_back(static_cast<uint8_t>(length >> s));
  // Kept as an index, since the inserts may move the buffer. The CRC starts here, at the type, and
  // leaves out the length; as the type is always included, the range is not empty even for a chunk
  // without data.
  const size_t named = file.size();
  file.insert(file.end(), type.begin(), type.end());
  file.insert(file.end(), data.begin(), data.end());
  const uint32_t crc = static_cast<uint32_t>(
      crc32(0L, &file[named], static_cast<uInt>(file.size() - named)));
  for (int s = 24; s >= 0; s -= 8) file.push_back(static_cast<uint8_t>(crc >> s));
}

// How the stream is cut into IDATs again, and what goes between them.
struct Layout {
  // The default is larger than any stream used here, so a plain Layout gives a single IDAT.
  std::vector<size_t> sizes{1u << 30};  // taken in turn
  bool emptyIdats = false;              // a zero-length IDAT before every one
  std::vector<Chunk> first;             // ancillary chunks after IHDR
  std::vector<Chunk> between;           // after the first IDAT
  std::vector<Chunk> last;              // before IEND
};

// Lets a test case name only the settings it needs, in the order sizes, empty IDATs, then the
// chunks to add at the three places.
Layout Cut(std::vector<size_t> sizes, bool emptyIdats = false, std::vector<Chunk> first = {},
           std::vector<Chunk> between = {}, std::vector<Chunk> last = {}) {
  Layout layout;
  layout.sizes = std::move(sizes);
  layout.emptyIdats = emptyIdats;
  layout.first = std::move(first);
  layout.between = std::move(between);
  layout.last = std::move(last);
  return layout;
}

Bytes Assemble(const Parts& parts, const Layout& layout) {
  Bytes file = {137, 80, 78, 71, 13, 10, 26, 10};
  for (const Chunk& c : parts.before) {
    Append(file, c.type, c.data);
    if (c.type == "IHDR")
      for (const Chunk& f : layout.first) Append(file, f.type, f.data);
  }
  size_t at = 0;
  for (size_t k = 0; at < parts.stream.size(); ++k) {
    // The sizes repeat until the stream is used up and the last piece takes what is left: sizes 5
    // and 17 cut 30 bytes into 5, 17, 5 and 3. The list needs at least one entry that is not zero,
    // or the loop would never advance.
    const size_t n = std::min(layout.sizes[k % layout.sizes.size()], parts.stream.size() - at);
    if (layout.emptyIdats) Append(file, "IDAT", {});
    Append(file, "IDAT", Bytes(parts.stream.begin() + static_cast<long>(at),
                               parts.stream.begin() + static_cast<long>(at + n)));
    at += n;
    // Added once, after the first IDAT. The chunk really lies between two IDATs only if the stream
    // is longer than the first size.
    if (k == 0)
      for (const Chunk& b : layout.between) Append(file, b.type, b.data);
  }
  for (const Chunk& c : parts.after) {
    if (c.type == "IEND")
      for (const Chunk& l : layout.last) Append(file, l.type, l.data);
    Append(file, c.type, c.data);
  }
  return file;
}

// The offset of the CRC of the `index`th chunk of that type.
size_t CrcOf(const Bytes& file, const std::string& type, int index = 0) {
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = Big32(&file[at]);
    // The count drops only when the type matches, because && skips index-- otherwise; index 1
    // therefore means the second chunk of that type. The CRC follows the 8 bytes of length and
    // type and the data.
    if (std::memcmp(&file[at + 4], type.data(), 4) == 0 && index-- == 0) return at + 8 + length;
    at += 12 + length;
  }
  ADD_FAILURE() << "no " << type;
  return 0;
}

// The stream inflated, changed and deflated again.
Bytes Recompressed(const Bytes& stream, size_t rawBytes, const std::function<void(Bytes&)>& change) {
  // rawBytes must be the full inflated size, which for each row is one filter byte plus its
  // samples; a smaller buffer makes uncompress fail.
  Bytes raw(rawBytes);
  uLongf rawSize = static_cast<uLongf>(raw.size());
  EXPECT_EQ(uncompress(raw.data(), &rawSize, stream.data(), static_cast<uLong>(stream.size())),
            Z_OK);
  change(raw);
  // change may have resized the data, so the space is worked out from the new size and trimmed to
  // what was used. Deflating again also writes a fitting Adler-32, so the changed contents are the
  // only thing wrong with the stream.
  Bytes out(compressBound(static_cast<uLong>(raw.size())));
  uLongf outSize = static_cast<uLongf>(out.size());
  EXPECT_EQ(compress2(out.data(), &outSize, raw.data(), static_cast<uLong>(raw.size()), 6), Z_OK);
  out.resize(outSize);
  return out;
}

class PngSplitDecodeTest : public ::testing::Test {
 protected:
  // Every region and both load kinds, lent threads against none; whether every load of the
  // file was decoded on two threads.
  bool ExpectSameEverywhere(const Bytes& file, int width, int height, const std::string& what) {
    const std::string path = folder_.File("case.png");
    WriteBytes(path, file);
    // The whole picture, the top rows, the bottom rows, an inner box, the last column and a single
    // pixel; right and bottom are exclusive. For 301 x 90 the inner box is 100,22 to 226,60. The
    // divisions and minimums keep each box from being empty even for a 1 x 1 picture.
    const PhotoRegion regions[] = {{},
                                   {0, 0, width, std::min(height, 5)},
                                   {0, height - std::min(height, 3), width, height},
                                   {width / 3, height / 4, width - width / 4, height - height / 3},
                                   {width - 1, 0, width, height},
                                   {0, height / 2, 1, height / 2 + 1}};
    bool split = true;
    for (const PhotoRegion& region : regions) {
      for (const int flags : {0, LoadPreferBgr | LoadFlattenPng}) {
        const std::string where = what + ", region " + std::to_string(region.left) + "," +
                                  std::to_string(region.top) + "-" +
                                  std::to_string(region.right) + "," +
                                  std::to_string(region.bottom) + ", flags " +
                                  std::to_string(flags);
        const Load serial = LoadPng(path, region, flags, false);
        const Load lent = LoadPng(path, region, flags, true);
        ExpectSameLoad(lent, serial, where);
        // One load that fell back to a single thread makes the result false for the whole file, so
        // a caller that expects two threads expects them for every region and both sets of flags.
        split = split && lent.split;
      }
    }
    return split;
  }

  ScratchFolder folder_;
};

TEST_F(PngSplitDecodeTest, PlainFilesGiveTheLibrarysBytesOnTwoThreads) {
  // Sizes of one pixel, one row and one column test the edges of the filters, which refer to the
  // pixel on the left and the row above. Chunk sizes of 37 and 100 spread the stream over many
  // IDATs. Level 0 stores the data unpacked: 2000 x 70 in RGB is 70 * 6001 = 420,070 bytes before
  // the zlib framing, which fits one chunk of 1 MiB.
  const Picture pictures[] = {
      {1, 1, PNG_ALL_FILTERS, 6, 8192},       {1, 40, PNG_FILTER_PAETH, 6, 8192},
      {37, 1, PNG_FILTER_SUB, 6, 8192},       {33, 29, PNG_FILTER_NONE, 0, 8192},
      {33, 29, PNG_FILTER_SUB, 1, 100},       {33, 29, PNG_FILTER_UP, 9, 8192},
      {33, 29, PNG_FILTER_AVG, 6, 37},        {33, 29, PNG_FILTER_PAETH, 6, 8192},
      {301, 90, PNG_ALL_FILTERS, 6, 8192},    {301, 90, PNG_ALL_FILTERS, 1, 1000},
      {2000, 70, PNG_FILTER_PAETH, 9, 65536}, {2000, 70, PNG_ALL_FILTERS, 6, 4096},
      {2000, 70, PNG_FILTER_UP, 0, 1u << 20},  // one IDAT, read in pieces
      {1, 1, PNG_ALL_FILTERS, 6, 8192, PNG_COLOR_TYPE_GRAY},
      {37, 29, PNG_FILTER_PAETH, 6, 100, PNG_COLOR_TYPE_GRAY},
      {301, 90, PNG_ALL_FILTERS, 6, 8192, PNG_COLOR_TYPE_GRAY},
      {1, 3, PNG_ALL_FILTERS, 6, 8192, PNG_COLOR_TYPE_RGB_ALPHA},
      {33, 29, PNG_FILTER_AVG, 1, 100, PNG_COLOR_TYPE_RGB_ALPHA},
      {33, 29, PNG_FILTER_PAETH, 9, 8192, PNG_COLOR_TYPE_RGB_ALPHA},
      {301, 90, PNG_ALL_FILTERS, 6, 4096, PNG_COLOR_TYPE_RGB_ALPHA}};
  for (const Picture& p : pictures) {
    const std::string what = "colour type " + std::to_string(p.colourType) + ", " +
                             std::to_string(p.width) + "x" + std::to_string(p.height) +
                             " filters " + std::to_string(p.filters) + " level " +
                             std::to_string(p.level);
    // Equal pictures alone would also come from a load that quietly used the library's reader, so
    // the split itself is asserted too.
    EXPECT_TRUE(ExpectSameEverywhere(WritePicture(folder_, p), p.width, p.height, what)) << what;
  }
}

TEST_F(PngSplitDecodeTest, ChunkLayoutsTheLibraryTakesAreDecodedOnTwoThreads) {
  const Picture p{301, 90, PNG_ALL_FILTERS, 6, 1u << 20};
  // The picture is written once and only cut anew for each case, so every case carries the same
  // zlib stream and differs in its chunks alone.
  const Parts parts = Split(WritePicture(folder_, p));
  const Chunk text{"tEXt", {'a', 0, 'b'}};
  // Used only ahead of the image data, since the PNG format wants gAMA before the first IDAT; text
  // and private chunks may stand on either side.
  const Chunk gamma{"gAMA", {0, 0, 0xB1, 0x8F}};
  // The small first letter marks a chunk as ancillary, so a reader that does not know it may skip
  // it. CRIT in the next test starts with a capital, which forbids that.
  const Chunk unknown{"prVt", Bytes(3000, 7)};
  struct Case {
    const char* name;
    Layout layout;
  } cases[] = {
      {"one IDAT", Layout{}},
      {"IDATs of 1 byte", Cut({1})},
      {"IDATs of varied sizes", Cut({5, 17, 4096, 1, 300})},
      {"zero-length IDATs", Cut({700}, true)},
      {"ancillary chunks before and after", Cut({999}, false, {gamma, text, unknown}, {}, {text, unknown})},
  };
  // With IDATs of 1 byte even the two-byte zlib header is spread over two chunks, and zero-length
  // ones bring no data at all; neither may send the file back to one thread.
  for (const Case& c : cases)
    EXPECT_TRUE(ExpectSameEverywhere(Assemble(parts, c.layout), p.width, p.height, c.name))
        << c.name;
}

// Damage and anything out of the ordinary goes to the library's reader from the start:
// the same picture or the same reason.
TEST_F(PngSplitDecodeTest, OtherFilesGiveTheLibrarysOutcome) {
  const Picture p{301, 90, PNG_ALL_FILTERS, 6, 1u << 20};
  const Bytes good = WritePicture(folder_, p);
  const Parts parts = Split(good);
  // Each row is a filter byte and 301 * 3 samples, 904 bytes, so the 90 rows make 81,360.
  const size_t rawBytes = static_cast<size_t>(p.height) * (p.width * 3 + 1);
  const Chunk text{"tEXt", {'a', 0, 'b'}};
  const Layout chunked = Cut({4000});
  std::vector<std::pair<std::string, Bytes>> cases;
  const auto flipped = [](Bytes file, size_t at) {
    file[at] ^= 0x40;
    return file;
  };
  const Bytes withText = Assemble(parts, Cut({4000}, false, {text}, {}, {text}));
  cases.push_back({"bad CRC in the first IDAT", flipped(Assemble(parts, chunked), CrcOf(Assemble(parts, chunked), "IDAT"))});
  // Pieces of 4000 bytes make the last IDAT number size / 4000, counted from 0: 10,500 bytes give
  // pieces 0, 1 and 2. This needs a stream size that is no multiple of 4000; otherwise CrcOf finds
  // no such chunk and records a failure.
  cases.push_back({"bad CRC in the last IDAT",
                   flipped(Assemble(parts, chunked), CrcOf(Assemble(parts, chunked), "IDAT", static_cast<int>(parts.stream.size() / 4000)))});
  cases.push_back({"bad CRC in an ancillary chunk before", flipped(withText, CrcOf(withText, "tEXt", 0))});
  cases.push_back({"bad CRC in an ancillary chunk after", flipped(withText, CrcOf(withText, "tEXt", 1))});
  cases.push_back({"bad CRC in IEND", flipped(good, CrcOf(good, "IEND"))});
  cases.push_back({"an ancillary chunk between IDATs", Assemble(parts, Cut({4000}, false, {}, {text}, {}))});
  cases.push_back({"an unknown critical chunk", Assemble(parts, Cut({4000}, false, {{"CRIT", {1}}}, {}, {}))});
  cases.push_back({"a suggested palette", Assemble(parts, Cut({4000}, false, {{"PLTE", {1, 2, 3}}}, {}, {}))});
  cases.push_back({"transparency", Assemble(parts, Cut({4000}, false, {{"tRNS", {0, 1, 0, 2, 0, 3}}}, {}, {}))});
  // The cuts fall inside IEND's CRC, just before IEND, in the middle of the file, 19 bytes into
  // the IDAT data, and inside IHDR right after the width.
  for (const size_t cut : {good.size() - 1, good.size() - 12, good.size() / 2, size_t{60}, size_t{20}}) {
    cases.push_back({"cut to " + std::to_string(cut) + " bytes", Bytes(good.begin(), good.begin() + static_cast<long>(cut))});
  }
  {
    Parts extra = parts;
    extra.stream.insert(extra.stream.end(), {1, 2, 3, 4});
    cases.push_back({"data after the zlib stream", Assemble(extra, chunked)});
    Parts adler = parts;
    // The stream ends with its Adler-32, so this changes the checksum and leaves the compressed
    // data whole. The chunk CRCs are worked out afterwards by Assemble and fit again.
    adler.stream.back() ^= 1;
    cases.push_back({"a bad Adler-32", Assemble(adler, chunked)});
    Parts shortStream = parts;
    // Takes away the 4 bytes of the Adler-32 and the last 6 bytes of compressed data.
    shortStream.stream.resize(shortStream.stream.size() - 10);
    cases.push_back({"a truncated stream", Assemble(shortStream, chunked)});
    for (const int row : {0, 45, 89}) {
      Parts filter = parts;
      filter.stream = Recompressed(parts.stream, rawBytes, [&p, row](Bytes& raw) {
        // PNG defines filter types 0 to 4, so 5 is invalid. Row 45 has its filter byte at 45 * 904
        // = 40,680; first, middle and last row show whether the rows decoded before the fault
        // change the outcome.
        raw[static_cast<size_t>(row) * (p.width * 3 + 1)] = 5;
      });
      cases.push_back({"a bad filter byte in row " + std::to_string(row), Assemble(filter, chunked)});
    }
    Parts longer = parts;
    // Ten zero bytes follow the last row inside a stream that is valid in itself, so only the
    // amount of data is wrong.
    longer.stream = Recompressed(parts.stream, rawBytes, [](Bytes& raw) { raw.resize(raw.size() + 10); });
    cases.push_back({"too much image data", Assemble(longer, chunked)});
    Parts shorter = parts;
    shorter.stream = Recompressed(parts.stream, rawBytes, [](Bytes& raw) { raw.resize(raw.size() - 10); });
    cases.push_back({"too little image data", Assemble(shorter, chunked)});
  }
  {
    Bytes huge = Assemble(parts, chunked);
    // IHDR's width (bytes 16-19) over the library's limit, with its CRC made good again.
    huge[17] = 0x7F;
    const uint32_t crc = static_cast<uint32_t>(crc32(0L, &huge[12], 17));
    for (int k = 0; k < 4; ++k) huge[29 + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
    cases.push_back({"a width over the limit", huge});
    Bytes longChunk = Assemble(parts, chunked);
    // The length 4000 becomes 0x7F000FA0. That is still below the 2^31 - 1 the format allows for a
    // chunk, so it is the end of the file that rules it out and not the number.
    longChunk[33] = 0x7F;  // the first IDAT's length, beyond the file
    cases.push_back({"a chunk length beyond the file", longChunk});
  }
  // The returned split is not checked, since what counts here is the same outcome whichever way a
  // file was decoded. The regions use the true size even for the file that claims a larger width.
  for (const auto& [name, file] : cases) ExpectSameEverywhere(file, p.width, p.height, name);
}

// With progress asked for, the rows are reported as the library's reader reports them; damage
// found after rows were reported fails the load, which leaves the caller to load it again
// without progress.
TEST_F(PngSplitDecodeTest, ProgressIsReportedAsTheLibraryReportsIt) {
  const Picture p{301, 90, PNG_ALL_FILTERS, 6, 8192};
  const Bytes good = WritePicture(folder_, p);
  const std::string path = folder_.File("progress.png");
  WriteBytes(path, good);
  // The whole picture, a box inside it, and full-width rows that start below the top.
  for (const PhotoRegion& region : {PhotoRegion{}, PhotoRegion{10, 20, 200, 70}, PhotoRegion{0, 7, 301, 90}}) {
    const Load serial = LoadPng(path, region, LoadPreferBgr, false, true);
    const Load lent = LoadPng(path, region, LoadPreferBgr, true, true);
    ExpectSameLoad(lent, serial, "progress");
    EXPECT_TRUE(lent.split);
    EXPECT_EQ(lent.progress, serial.progress);
  }
  Bytes damaged = good;
  // IEND's CRC is the last thing in the file, so the damage lies behind all of the image data.
  damaged[CrcOf(damaged, "IEND")] ^= 1;
  WriteBytes(path, damaged);
  // With progress asked for, only a failure with some reason is required. The comparison with the
  // library's reader is made on the same file without progress, just below.
  const Load lent = LoadPng(path, {}, LoadPreferBgr, true, true);
  EXPECT_FALSE(lent.loaded);
  EXPECT_FALSE(lent.reason.empty());
  ExpectSameLoad(LoadPng(path, {}, LoadPreferBgr, true), LoadPng(path, {}, LoadPreferBgr, false),
                 "without progress");
}

// A load asked for some columns of each row places those as the whole load does, on two
// threads and in the library's reader alike, and leaves the others zero; where the library
// decodes straight into the rows, it is not asked.
TEST_F(PngSplitDecodeTest, RowsPlacedKeepTheColumnsAskedFor) {
  const std::string path = folder_.File("columns.png");
  WriteBytes(path, WritePicture(folder_, {301, 90, PNG_ALL_FILTERS, 6, 8192}));
  const struct {
    const char* name;
    bool lend;
    PhotoRegion region;
    bool asked;
  } cases[] = {
      {"two threads, whole", true, {}, true},
      {"two threads, box", true, {10, 20, 200, 70}, true},
      {"library, box", false, {10, 20, 200, 70}, true},
      {"library, whole rows", false, {0, 7, 301, 90}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DibImage images[2];
    KeepSpans keep;
    // The first load is the plain reference and the second differs only in having keep as its
    // progress. File and threads are new each time, so the marker in oneThreadReason is fresh;
    // keep is declared outside because it is read after both loads.
    for (int k = 0; k < 2; ++k) {
      CImageFile file;
      DecodeThreads threads = TwoThreads();
      file.SetDecodeRegion(c.region, false);
      if (c.lend) file.SetDecodeThreads(&threads);
      if (k == 1) file.SetDecodeProgress(&keep);
      ASSERT_TRUE(file.Load(path, images[k], FormatPng, LoadPreferBgr)) << file.FailureReason();
      // Holds both ways: lent threads must have been used, and without lending the marker must
      // still be there.
      EXPECT_EQ(threads.oneThreadReason.empty(), c.lend);
    }
    // Checked apart from the pixels, because a load that never asked for columns would fill whole
    // rows and could still look right.
    EXPECT_EQ(keep.asked, c.asked);
    ExpectKeptColumns(images[1], images[0], keep);
  }
}

// The display image takes grey but not four channels: the same picture and the same refusal.
TEST_F(PngSplitDecodeTest, TheDisplayImagesRefusalIsTheLibraryReadersToo) {
  for (const int colourType : {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_RGB_ALPHA}) {
    const std::string path = folder_.File("display.png");
    WriteBytes(path, WritePicture(folder_, {41, 17, PNG_ALL_FILTERS, 6, 8192, colourType}));
    DibImage serial;
    DibImage lent;
    // Two objects, so that each keeps the reason of its own load until they are compared.
    CImageFile one;
    CImageFile two;
    DecodeThreads threads = TwoThreads();
    two.SetDecodeThreads(&threads);
    const bool serialLoaded = one.Load(path, serial, FormatPng, 0);
    EXPECT_EQ(two.Load(path, lent, FormatPng, 0), serialLoaded);
    EXPECT_EQ(two.FailureReason(), one.FailureReason());
    // Pins down which type loads. Without it, two loads that both failed for grey would agree with
    // each other and pass.
    EXPECT_EQ(serialLoaded, colourType == PNG_COLOR_TYPE_GRAY);
    if (serialLoaded) {
      EXPECT_EQ(MaxDifference(lent, serial), 0);
    }
  }
}

}  // namespace
