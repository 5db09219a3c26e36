/*
 * Checks ParseExif on blocks built byte by byte in memory and on photographs of the corpus.
 * ExifBlock lays out a TIFF structure, small helpers turn entry lists into finished blocks, and
 * Parse runs the reader with stderr captured, so that a test can compare both the returned
 * ExifInfo and the messages printed on the way. Directories are appended one after another, so a
 * link to a later directory is first written as 0 and patched once that directory's offset is
 * known. The corpus tests take their blocks from CImageFile instead, and skip when the folder
 * gives no files.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "image/MemoryImage.h"
#include "imageio/CImageFile.h"
#include "imageio/ExifReader.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The value of this entry is the offset of another directory, not a datum of its own.
constexpr uint16_t kExifLink = 34665;
constexpr uint16_t kFocalLength = 37386;
constexpr uint16_t kPixelX = 40962;
constexpr uint16_t kPixelY = 40963;
constexpr uint16_t kPlaneXResolution = 41486;
// Holds a code, not a length: 3 stands for centimetres and is expected back as 10 mm.
constexpr uint16_t kPlaneUnit = 41488;
constexpr uint16_t kFocal35mm = 41989;
constexpr uint16_t kOrientation = 274;

// Type codes of an entry's format field. With a count of 1, Short, Long and Float fit the entry's
// 4-byte value field; Rational and Double take 8 bytes and are stored behind the directory.
enum Format : uint16_t { Short = 3, Long = 4, Rational = 5, Float = 11, Double = 12 };

// One directory entry as a test wants it written. Nothing checks count or format against the size
// of value, so a test can build contradictory entries, such as a Rational with just 4 bytes, which
// then stand where the pointer belongs.
struct Entry {
  uint16_t tag;
  uint16_t format;
  uint32_t count;
  Bytes value;  // in the block's byte order; up to 4 bytes stay in the entry
};

// Writes a TIFF structure in either byte order behind the "Exif", 0, 0 signature. Offsets
// are relative to the TIFF header, as in the block.
class ExifBlock {
 public:
  // Writes the 8-byte header: order mark, 42 and the offset of the first directory. That offset is
  // fixed at 8, so the first AddDirectory must come before any other Append.
  explicit ExifBlock(bool bigEndian) : big_(bigEndian) {
    tiff_ = bigEndian ? Bytes{'M', 'M'} : Bytes{'I', 'I'};
    Append(U16(42));
    Append(U32(8));
  }

  // Keeps the low 16 bits of v and drops the rest.
  Bytes U16(uint32_t v) const {
    return big_ ? Bytes{uint8_t(v >> 8), uint8_t(v)} : Bytes{uint8_t(v), uint8_t(v >> 8)};
  }
  // The order applies to the halves as well as to the bytes in them: 0x12345678 becomes 78 56 34
  // 12 in little-endian order and 12 34 56 78 in big-endian order.
  Bytes U32(uint32_t v) const {
    Bytes hi = U16(v >> 16), lo = U16(v & 0xFFFF);
    Bytes out = big_ ? hi : lo;
    const Bytes& second = big_ ? lo : hi;
    out.insert(out.end(), second.begin(), second.end());
    return out;
  }
  // Numerator first, in both byte orders. Negative numbers go in as their two's complement bits,
  // so -1 is written as 0xFFFFFFFF.
  Bytes Ratio(int32_t numerator, int32_t denominator) const {
    Bytes out = U32(static_cast<uint32_t>(numerator));
    const Bytes d = U32(static_cast<uint32_t>(denominator));
    out.insert(out.end(), d.begin(), d.end());
    return out;
  }
  // Floating values are read in the machine's own order.
  template <typename T>
  static Bytes Native(T value) {
    // Copies the object's bytes, so T must be trivially copyable. A float gives 4 bytes and stays
    // in the entry; a double gives 8 and goes out of line.
    Bytes out(sizeof value);
    std::memcpy(out.data(), &value, sizeof value);
    return out;
  }

  // Appends a directory, its out-of-line values after it; returns its offset. The
  // positions of the entries' value fields go to valueFields when asked for.
  uint32_t AddDirectory(const std::vector<Entry>& entries, uint32_t next = 0,
                        std::vector<size_t>* valueFields = nullptr) {
    // Taken before anything is appended, as links must point at the entry count that opens the
    // directory.
    const auto offset = static_cast<uint32_t>(tiff_.size());
    Append(U16(static_cast<uint32_t>(entries.size())));
    std::vector<size_t> fields;
    for (const Entry& e : entries) {
      Append(U16(e.tag));
      Append(U16(e.format));
      Append(U32(e.count));
      // Positions are kept as indices from the TIFF header, not as iterators, since later appends
      // may reallocate tiff_. The first entry of a directory at 8 has its value field at 8 + 2 + 8
      // = 18.
      fields.push_back(tiff_.size());
      Append(Bytes(4, 0));
    }
    // The link follows the entries directly and precedes the out-of-line values, so these can be
    // placed only once all entries are written.
    Append(U32(next));
    for (size_t i = 0; i < entries.size(); ++i) {
      const Bytes& v = entries[i].value;
      if (v.size() <= 4) {
        // Short values are left-aligned and the remaining bytes stay 0. This holds in big-endian
        // blocks too, where a Short fills the first two bytes of the field.
        std::copy(v.begin(), v.end(), tiff_.begin() + static_cast<long>(fields[i]));
      } else {
        // The pointer must be written before the append, while the size of tiff_ is still the
        // offset at which the value will start.
        Patch(fields[i], static_cast<uint32_t>(tiff_.size()));
        Append(v);
      }
    }
    if (valueFields != nullptr) *valueFields = fields;
    return offset;
  }

  // Overwrites four bytes in the block's order without growing it; at + 4 must not exceed the
  // current size.
  void Patch(size_t at, uint32_t value) {
    const Bytes v = U32(value);
    std::copy(v.begin(), v.end(), tiff_.begin() + static_cast<long>(at));
  }
  void Append(const Bytes& bytes) { tiff_.insert(tiff_.end(), bytes.begin(), bytes.end()); }
  size_t Size() const { return tiff_.size(); }

  // The signature shifts everything by 6 bytes: TIFF offset 8 is byte 14 of the block.
  Bytes Block() const {
    Bytes block = {'E', 'x', 'i', 'f', 0, 0};
    block.insert(block.end(), tiff_.begin(), tiff_.end());
    return block;
  }

 private:
  bool big_;
  Bytes tiff_;
};

struct Parsed {
  ExifInfo info;
  std::string diagnostics;
};

// Whatever is printed between the two capture calls ends up in diagnostics. Captures cannot be
// nested, so a caller must not have one open itself.
Parsed Parse(const Bytes& block) {
  ::testing::internal::CaptureStderr();
  // For an empty block data() may be null, so the reader has to judge by the size first.
  Parsed parsed{ParseExif(block.data(), block.size()), ""};
  parsed.diagnostics = ::testing::internal::GetCapturedStderr();
  return parsed;
}

// Moves on by one character after a match, so overlapping matches count separately.
size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// IFD0 links to an Exif directory with the camera values, as cameras write them.
Bytes CameraBlock(bool big, bool withUnit, bool withResolution) {
  ExifBlock b(big);
  std::vector<size_t> fields;
  // The link is 0 for now. This directory takes bytes 8 to 25, so the Exif directory added below
  // lands at 26 and that number is patched into the field at 18.
  b.AddDirectory({{kExifLink, Long, 1, b.U32(0)}}, 0, &fields);
  std::vector<Entry> exif = {{kFocalLength, Rational, 1, b.Ratio(73, 10)},
                             {kPixelX, Short, 1, b.U16(2000)},
                             {kPixelY, Long, 1, b.U32(1500)}};
  if (withResolution) exif.push_back({kPlaneXResolution, Rational, 1, b.Ratio(4000, 1)});
  if (withUnit) exif.push_back({kPlaneUnit, Short, 1, b.U16(3)});
  // AddDirectory runs to its end before Patch is entered, so the bytes to be patched and the new
  // offset both exist by then.
  b.Patch(fields[0], b.AddDirectory(exif));
  return b.Block();
}

// The parameter is true for big-endian blocks.
class ExifByteOrder : public ::testing::TestWithParam<bool> {};

TEST_P(ExifByteOrder, ReadsFocalLengthAndDerivesSensorWidth) {
  const Parsed full = Parse(CameraBlock(GetParam(), true, true));
  EXPECT_EQ(full.diagnostics, "");
  EXPECT_FLOAT_EQ(full.info.focalLength, 7.3f);
  EXPECT_EQ(full.info.imageWidth, 2000u);
  EXPECT_DOUBLE_EQ(full.info.focalPlaneXResolution, 4000.0);
  EXPECT_DOUBLE_EQ(full.info.focalPlaneUnit, 10.0);
  EXPECT_FLOAT_EQ(full.info.sensorWidth, 5.0f);  // 2000 x 10 / 4000

  // The sensor width needs both unit and resolution. With either missing it stays 0, while the
  // focal length is still read.
  const Parsed noUnit = Parse(CameraBlock(GetParam(), false, true));
  EXPECT_FLOAT_EQ(noUnit.info.focalLength, 7.3f);
  EXPECT_EQ(noUnit.info.sensorWidth, 0.0f);
  const Parsed noResolution = Parse(CameraBlock(GetParam(), true, false));
  EXPECT_EQ(noResolution.info.sensorWidth, 0.0f);
}

TEST_P(ExifByteOrder, ReadsThe35mmEquivalentAndTheMainPicturesOrientation) {
  ExifBlock b(GetParam());
  std::vector<size_t> fields;
  // IFD0: orientation and the Exif link; IFD1 (the thumbnail's) says otherwise.
  const uint32_t first = b.AddDirectory({{kOrientation, Short, 1, b.U16(6)}, {kExifLink, Long, 1, b.U32(0)}},
                                        0, &fields);
  b.Patch(fields[1], b.AddDirectory({{kFocalLength, Rational, 1, b.Ratio(48, 10)},
                                     {kFocal35mm, Short, 1, b.U16(27)}}));
  // Skips the count and two 12-byte entries to reach IFD0's link field: 8 + 2 + 24 = 34. Linking
  // IFD1 there gives the reader a second orientation, 3, which must not replace the 6.
  b.Patch(first + 2 + 12 * 2, b.AddDirectory({{kOrientation, Short, 1, b.U16(3)}}));
  const Parsed parsed = Parse(b.Block());
  EXPECT_EQ(parsed.diagnostics, "");
  EXPECT_FLOAT_EQ(parsed.info.focalLength, 4.8f);
  EXPECT_EQ(parsed.info.focalLength35mm, 27.0f);
  EXPECT_EQ(parsed.info.orientation, 6);
  EXPECT_EQ(parsed.info.sensorWidth, 0.0f);

  // Values outside 1..8 mean no orientation.
  for (uint32_t value : {0u, 9u, 65535u}) {
    ExifBlock c(GetParam());
    c.AddDirectory({{kOrientation, Short, 1, c.U16(value)}});
    EXPECT_EQ(Parse(c.Block()).info.orientation, 0) << value;
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, ExifByteOrder, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Motorola" : "Intel"; });

struct DiagnosticCase {
  const char* name;
  Bytes block;
  const char* expected;  // the whole of stderr
};

// Found by GoogleTest through argument-dependent lookup, so a failure shows the case's name
// instead of a dump of the struct's bytes.
void PrintTo(const DiagnosticCase& c, std::ostream* os) { *os << c.name; }

// Keeps embedded zero bytes, provided the string was built with an explicit length, as the header
// cases below do.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The block is little-endian, so values handed in must be encoded that way too.
Bytes WithEntries(const std::vector<Entry>& entries, uint32_t next = 0) {
  ExifBlock b(false);
  b.AddDirectory(entries, next);
  return b.Block();
}

// Byte 4 of the TIFF header holds the first directory's offset. The structure is just 14 bytes
// long: header, a zero count and a link.
Bytes FirstDirectoryAt(uint32_t offset) {
  ExifBlock b(false);
  b.AddDirectory({});
  b.Patch(4, offset);
  return b.Block();
}

Bytes EndsAfterEntries(size_t cut) {
  ExifBlock b(false);
  // The Short fits inside its entry, so nothing follows the link field and cutting from the end
  // shortens that field first.
  b.AddDirectory({{kFocalLength, Short, 1, b.U16(35)}});
  Bytes block = b.Block();
  block.erase(block.end() - static_cast<long>(cut), block.end());  // cut the link field
  return block;
}

class ExifDiagnostics : public ::testing::TestWithParam<DiagnosticCase> {};

TEST_P(ExifDiagnostics, ReportsOnStderr) {
  // Compares the whole output, so an extra message fails the test and an empty expectation demands
  // silence.
  EXPECT_EQ(Parse(GetParam().block).diagnostics, GetParam().expected);
}

// Used just for its encoders, to give the table's values the byte order of WithEntries.
const ExifBlock kLittle(false);

// Several cases sit on a boundary. The pointer 0xFFFFFFF8 plus the 8 bytes of a rational wraps to
// 0 in 32 bits, so a plain end check would let it pass. A next link of 30 in a 14-byte structure
// is ignored silently, but 200 is reported. Of the link field, 0 or 2 remaining bytes are accepted
// and 1 is not.
INSTANTIATE_TEST_SUITE_P(
    Faults, ExifDiagnostics,
    ::testing::Values(
        DiagnosticCase{"Xmp", Text("http://ns.adobe.com/xap/1.0/"),
                       "Nonfatal Error : Incorrect Exif header\n"},
        DiagnosticCase{"Empty", Bytes{}, "Nonfatal Error : Incorrect Exif header\n"},
        DiagnosticCase{"Alignment", Text(std::string("Exif\0\0IM*\0\x08\0\0\0", 14)),
                       "Nonfatal Error : Invalid Exif alignment marker.\n"},
        DiagnosticCase{"NotFortyTwo", Text(std::string("Exif\0\0II+\0\x08\0\0\0", 14)),
                       "Nonfatal Error : Invalid Exif start (1)\n"},
        DiagnosticCase{"HeaderCut", Text(std::string("Exif\0\0II*\0\x08", 11)),
                       "Nonfatal Error : Invalid Exif start (1)\n"},
        DiagnosticCase{"FirstOffsetFar", FirstDirectoryAt(400),
                       "Nonfatal Error : Suspicious offset of first IFD value\n"
                       "Nonfatal Error : Illegally sized directory\n"},
        DiagnosticCase{"NumberFormats",
                       WithEntries({{kFocalLength, 0, 1, {}}, {kFocalLength, 13, 1, {}}}),
                       "Nonfatal Error : Illegal number format 0 for tag 920a\n"
                       "Nonfatal Error : Illegal number format 13 for tag 920a\n"},
        DiagnosticCase{"ValuePointer",
                       WithEntries({{kFocalLength, Rational, 1, kLittle.U32(0xFFFFFFF8)}}),
                       "Nonfatal Error : Illegal value pointer for tag 920a\n"},
        DiagnosticCase{"ExifLink", WithEntries({{kExifLink, Long, 1, kLittle.U32(5000)}}),
                       "Nonfatal Error : Illegal exif or interop ofset directory link\n"},
        DiagnosticCase{"NextLinkFar", WithEntries({}, 200),
                       "Nonfatal Error : Illegal subdirectory link\n"},
        DiagnosticCase{"NextLinkJustPastTheEnd", WithEntries({}, 30), ""},
        DiagnosticCase{"LinkFieldMissing", EndsAfterEntries(4), ""},
        DiagnosticCase{"LinkFieldHalf", EndsAfterEntries(2), ""},
        DiagnosticCase{"LinkFieldCutOddly", EndsAfterEntries(3),
                       "Nonfatal Error : Illegally sized directory\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExifReader, DirectoryWithoutItsLinkIsStillRead) {
  ExifBlock b(true);
  b.AddDirectory({{kFocalLength, Short, 1, b.U16(35)}});
  Bytes block = b.Block();
  block.erase(block.end() - 4, block.end());
  EXPECT_FLOAT_EQ(Parse(block).info.focalLength, 35.0f);
}

TEST(ExifReader, ChainLinkingToItselfStopsAtTheNestingLimit) {
  ExifBlock b(false);
  // The next link, 8, is the directory's own offset. Each round reads the same value again, so the
  // focal length survives the broken chain, and the limit is reported once.
  b.AddDirectory({{kFocalLength, Short, 1, b.U16(50)}}, 8);
  const Parsed parsed = Parse(b.Block());
  EXPECT_EQ(parsed.diagnostics,
            "Nonfatal Error : Maximum directory nesting exceeded (corrupt exif header)\n");
  EXPECT_FLOAT_EQ(parsed.info.focalLength, 50.0f);
}

// A thousand entries that all link back to the first directory would make a walk bounded
// only in depth visit about 1000^5 directories; the walk stops after 256.
TEST(ExifReader, WalkIsBoundedInBreadth) {
  ExifBlock b(false);
  std::vector<Entry> entries(1000, Entry{kExifLink, Long, 1, b.U32(8)});
  // Stands behind the thousand links, so some directory must get past its refused links and go on
  // reading for this value to be found.
  entries.push_back({kFocalLength, Short, 1, b.U16(24)});
  b.AddDirectory(entries);
  const Parsed parsed = Parse(b.Block());
  EXPECT_EQ(Occurrences(parsed.diagnostics, "Too many directories"), 1u);
  // The messages are bounded as well: one for each refused link would run to a thousand in a
  // single directory.
  EXPECT_LE(Occurrences(parsed.diagnostics, "Maximum directory nesting exceeded"), 256u);
  EXPECT_GE(Occurrences(parsed.diagnostics, "Maximum directory nesting exceeded"), 1u);
  EXPECT_FLOAT_EQ(parsed.info.focalLength, 24.0f);
}

// Rationals are read as signed numbers over signed numbers; the image width is the larger
// of the two pixel dimensions compared unsigned; the unit codes map to millimetres.
TEST(ExifReader, NumberRules) {
  const ExifBlock b(false);
  // The TIFF code for a signed 16-bit number. As such 0xFFFF is -1, which compared unsigned is
  // larger than the height of 1500.
  constexpr uint16_t kSignedShort = 8;
  // The last three members are the expected results, 0 where a row does not concern them. Unit
  // codes are cut to whole numbers, so 5/2 = 2.5 counts as 2, an inch. An unknown code leaves an
  // earlier unit as it was: 4 followed by 0 stays at 1 mm.
  const struct {
    const char* name;
    std::vector<Entry> entries;
    float focalLength;
    uint32_t imageWidth;
    double unit;
  } cases[] = {
      {"signed rational", {{kFocalLength, Rational, 1, b.Ratio(-10, -1)}}, 10.0f, 0, 0},
      {"zero denominator", {{kFocalLength, Rational, 1, b.Ratio(35, 0)}}, 0.0f, 0, 0},
      {"larger height",
       {{kPixelX, Short, 1, b.U16(1000)}, {kPixelY, Long, 1, b.U32(3000)}}, 0, 3000, 0},
      {"negative width",
       {{kPixelX, kSignedShort, 1, b.U16(0xFFFF)}, {kPixelY, Long, 1, b.U32(1500)}}, 0,
       0xFFFFFFFFu, 0},
      {"no unit", {{kPlaneUnit, Short, 1, b.U16(1)}}, 0, 0, 25.4},
      {"inch", {{kPlaneUnit, Short, 1, b.U16(2)}}, 0, 0, 25.4},
      {"centimetre", {{kPlaneUnit, Short, 1, b.U16(3)}}, 0, 0, 10},
      {"millimetre", {{kPlaneUnit, Short, 1, b.U16(4)}}, 0, 0, 1},
      {"micrometre", {{kPlaneUnit, Short, 1, b.U16(5)}}, 0, 0, 0.001},
      {"truncated to inch", {{kPlaneUnit, Rational, 1, b.Ratio(5, 2)}}, 0, 0, 25.4},
      {"unknown unit", {{kPlaneUnit, Short, 1, b.U16(6)}}, 0, 0, 0},
      {"unknown after known",
       {{kPlaneUnit, Short, 1, b.U16(4)}, {kPlaneUnit, Short, 1, b.U16(0)}}, 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Parsed parsed = Parse(WithEntries(c.entries));
    // None of these values is reported, not even the zero denominator or the unknown unit.
    EXPECT_EQ(parsed.diagnostics, "");
    EXPECT_FLOAT_EQ(parsed.info.focalLength, c.focalLength);
    EXPECT_EQ(parsed.info.imageWidth, c.imageWidth);
    EXPECT_DOUBLE_EQ(parsed.info.focalPlaneUnit, c.unit);
  }
}

// Values that are not finite count as absent, and so does a sensor width that overflows.
TEST(ExifReader, NonFiniteValuesAreZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The width is 2000 x 25.4 / resolution. At 1e-310 that is about 5e314, beyond a double; at
  // 1e-40 it is about 5e44, which a double holds but a float does not. So the range has to be
  // checked again after narrowing.
  struct Case {
    const char* name;
    Entry focal, resolution;
  } cases[] = {
      {"NaN resolution", {kFocalLength, Float, 1, ExifBlock::Native(inf)},
       {kPlaneXResolution, Double, 1, ExifBlock::Native(nan)}},
      {"Width beyond double", {kFocalLength, Double, 1, ExifBlock::Native(-nan)},
       {kPlaneXResolution, Double, 1, ExifBlock::Native(1e-310)}},
      {"Width beyond float", {kFocalLength, Double, 1, ExifBlock::Native(1e300)},
       {kPlaneXResolution, Double, 1, ExifBlock::Native(1e-40)}},
  };
  for (const Case& c : cases) {
    ExifBlock b(false);
    b.AddDirectory({c.focal, c.resolution, {kPixelX, Short, 1, b.U16(2000)},
                    {kPlaneUnit, Short, 1, b.U16(2)}});
    const ExifInfo info = Parse(b.Block()).info;
    EXPECT_EQ(info.focalLength, 0.0f) << c.name;
    EXPECT_TRUE(std::isfinite(info.focalPlaneXResolution)) << c.name;
    EXPECT_EQ(info.sensorWidth, 0.0f) << c.name;
  }
}

// Real photographs: every Exif block parses to finite values, and cameras that record
// their focal length give it.
TEST(ExifCorpus, CameraFilesGiveFiniteValues) {
  const auto files = codec_test::CorpusFiles("jpeg");
  if (files.empty()) GTEST_SKIP() << "no corpus";
  int withFocalLength = 0;
  for (const std::string& path : files) {
    CImageFile file;
    MemoryImage image;
    // A file that does not load is passed over here, as this test is about the Exif blocks of
    // those that do.
    if (!file.Load(path, image, FormatJpeg, LoadKeepApp1)) continue;
    std::vector<uint8_t> block;
    file.GetApp1Block(block);
    if (block.empty()) continue;
    const ExifInfo info = Parse(block).info;
    EXPECT_TRUE(std::isfinite(info.focalLength) && std::isfinite(info.sensorWidth)) << path;
    if (info.focalLength > 0) ++withFocalLength;
  }
  // Guards against an empty success: if blocks were no longer kept or read, the loop above would
  // pass without checking anything.
  EXPECT_GT(withFocalLength, 10);
  CImageFile file;
  MemoryImage image;
  // Once the folder has files, this one is required, and its absence is a failure rather than a
  // skip.
  ASSERT_TRUE(file.Load(std::string(ORV_CORPUS_DIR) + "/jpeg/Canon_40D.jpg", image, FormatJpeg,
                        LoadKeepApp1));
  std::vector<uint8_t> block;
  file.GetApp1Block(block);
  EXPECT_GT(Parse(block).info.focalLength, 0.0f);
}

// Real photographs stored sideways, upside down or with a 35 mm-equivalent focal length.
TEST(ExifCorpus, OrientationsAndEquivalentFocalLengths) {
  if (codec_test::CorpusFiles("jpeg").empty()) GTEST_SKIP() << "no corpus";
  const struct {
    const char* name;
    int orientation;
    float focal35mm;
  } cases[] = {
      {"landscape_6.jpg", 6, 0},      {"portrait_3.jpg", 3, 0},
      {"orientation_rectangle.jpg", 8, 0}, {"hopper_orientation_6.jpg", 6, 0},
      {"Nikon_D70.jpg", 1, 150},      {"DSCN0010.jpg", 1, 112},
      {"iphone_hdr_NO.jpg", 1, 57},
  };
  for (const auto& c : cases) {
    CImageFile file;
    MemoryImage image;
    ASSERT_TRUE(file.Load(std::string(ORV_CORPUS_DIR) + "/jpeg/" + c.name, image, FormatJpeg,
                          LoadKeepApp1))
        << c.name;
    std::vector<uint8_t> block;
    file.GetApp1Block(block);
    const ExifInfo info = Parse(block).info;
    // A picture without a valid orientation gives 0, which is taken as 1, upright, so the table
    // need not tell the two apart.
    EXPECT_EQ(info.orientation == 0 ? 1 : info.orientation, c.orientation) << c.name;
    // An expected 0 means that the file must give no equivalent focal length.
    EXPECT_EQ(info.focalLength35mm, c.focal35mm) << c.name;
  }
}

}  // namespace
