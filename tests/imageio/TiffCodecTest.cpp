/*
 * Tests TIFF loading and saving against libtiff used directly as the other side. Files that
 * WriteWithLibrary makes are loaded through CImageFile or ReadTiff, and files that CImageFile
 * saves are opened again with TIFFOpen so that their tags can be read. Pixel values come from
 * Pattern::Exact in both the library's files and the pictures filled in memory, so the two can be
 * compared with a tolerance of zero. That works only while both use the same width, height and
 * pattern. The remaining tests feed in damaged files and picture formats that the writer turns
 * down.
 */
#include <gtest/gtest.h>

#include <tiffio.h>

#include <functional>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "image/DibImage.h"
#include "image/MemoryImage.h"
#include "imageio/CImageFile.h"
#include "imageio/TiffCodec.h"

using namespace codec_test;

namespace {

// Neither side is a multiple of the tile side 16, and the height is not a multiple of the 4 rows
// in a strip. 37 x 21 therefore ends in partial tiles (5 columns, 5 rows over) and in a last strip
// of one row.
constexpr int kWidth = 37;
constexpr int kHeight = 21;

// The defaults describe a plain file that the reader accepts. A test case names just the field in
// which it differs, so a changed default would change the meaning of the cases below.
struct TiffKind {
  uint16_t compression = COMPRESSION_NONE;
  uint16_t samples = 3;
  uint16_t bitsPerSample = 8;
  uint16_t planar = PLANARCONFIG_CONTIG;
  bool tiled = false;
};

// Writes a TIFF with the library directly; the samples follow Pattern::Exact.
void WriteWithLibrary(const std::string& path, const TiffKind& kind) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tiff, nullptr);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, kind.bitsPerSample);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, kind.samples);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
               kind.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, kind.compression);
  // This tag belongs to the WebP codec, which libtiff attaches when the compression is set, so it
  // has to follow that call. Without it the coding could be lossy and the comparison with zero
  // difference would fail.
  if (kind.compression == COMPRESSION_WEBP) TIFFSetField(tiff, TIFFTAG_WEBP_LOSSLESS, 1);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, kind.planar);
  if (kind.tiled) {
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
    // TIFFTileSize works from the tags, so they all have to be set before this line. One tile of
    // constant bytes serves for the whole grid, 3 across and 2 down, because the tiled case is
    // expected to be refused and its pixels are never compared.
    std::vector<uint8_t> tile(TIFFTileSize(tiff), 0x55);
    for (int y = 0; y < kHeight; y += 16) {
      for (int x = 0; x < kWidth; x += 16) {
        TIFFWriteTile(tiff, tile.data(), x, y, 0, 0);
      }
    }
    TIFFClose(tiff);
    return;
  }
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 4);
  // Separate planes are written as one full pass over the rows for each sample; contiguous data
  // needs a single pass, with the samples of a pixel side by side in the row.
  const int planes = kind.planar == PLANARCONFIG_SEPARATE ? kind.samples : 1;
  std::vector<uint8_t> row(TIFFScanlineSize(tiff));
  for (int plane = 0; plane < planes; ++plane) {
    for (int y = 0; y < kHeight; ++y) {
      for (size_t i = 0; i < row.size(); ++i) {
        // The byte index gives column and sample for contiguous 8-bit rows: with 3 samples, byte 7
        // is column 2, sample 1.
        const int x = static_cast<int>(i) / kind.samples;
        const int c = static_cast<int>(i) % kind.samples;
        row[i] = static_cast<uint8_t>(SampleAt(Pattern::Exact, x, y, c, kWidth, kHeight, Depth8u));
      }
      TIFFWriteScanline(tiff, row.data(), y, static_cast<uint16_t>(plane));
    }
  }
  // Closing writes the directory, so the file can be loaded only after this call.
  TIFFClose(tiff);
}

class TiffCodecTest : public ::testing::Test {
 protected:
  ScratchFolder folder_;
};

TEST_F(TiffCodecTest, RoundTripKeepsThePictureAndBothOrdersWriteOneFile) {
  // Just these two formats are tried, since WriterRefusalsLeaveNoFile expects 8-bit Gray and Bgr
  // to be turned down.
  for (const PixelFormat format : {Rgb, FourChannel}) {
    SCOPED_TRACE(format);
    ExpectExactRoundTrip(folder_, FormatTiff, "a.tif", format, Depth8u);
  }
}

// Uncompressed, contiguous, one row per strip, top-left origin; four samples as separated.
TEST_F(TiffCodecTest, WriterSetsTheTags) {
  const struct {
    PixelFormat format;
    uint16_t samples;
    uint16_t photometric;
  } cases[] = {{Rgb, 3, PHOTOMETRIC_RGB}, {FourChannel, 4, PHOTOMETRIC_SEPARATED}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    MemoryImage picture;
    // The picture is bottom-up on purpose: the file must still be marked top-left, so the order of
    // rows in memory must not reach the orientation tag.
    ASSERT_TRUE(picture.Create(kWidth, kHeight, c.format, Depth8u, BottomUp));
    Fill(picture, Pattern::Exact);
    const std::string path = folder_.File("tags.tif");
    CImageFile file;
    ASSERT_TRUE(file.Save(path, picture, FormatTiff, 0, 0));
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    // TIFFGetField stores through untyped variable arguments, so each variable must have exactly
    // the width libtiff uses for its tag: 32 bits for the sizes and rows per strip, 16 bits for
    // the others.
    uint32_t width = 0, length = 0, rowsPerStrip = 0;
    uint16_t bits = 0, samples = 0, photometric = 0, compression = 0, planar = 0,
             orientation = 0;
    EXPECT_EQ(TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width), 1);
    EXPECT_EQ(TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &length), 1);
    EXPECT_EQ(TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits), 1);
    EXPECT_EQ(TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples), 1);
    EXPECT_EQ(TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric), 1);
    EXPECT_EQ(TIFFGetField(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip), 1);
    EXPECT_EQ(TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression), 1);
    EXPECT_EQ(TIFFGetField(tiff, TIFFTAG_PLANARCONFIG, &planar), 1);
    EXPECT_EQ(TIFFGetField(tiff, TIFFTAG_ORIENTATION, &orientation), 1);
    TIFFClose(tiff);
    EXPECT_EQ(width, static_cast<uint32_t>(kWidth));
    EXPECT_EQ(length, static_cast<uint32_t>(kHeight));
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(samples, c.samples);
    EXPECT_EQ(photometric, c.photometric);
    EXPECT_EQ(rowsPerStrip, 1u);
    EXPECT_EQ(compression, COMPRESSION_NONE);
    EXPECT_EQ(planar, PLANARCONFIG_CONTIG);
    EXPECT_EQ(orientation, ORIENTATION_TOPLEFT);
  }
}

// Each case departs from the default TiffKind in one property, so a refusal can be traced to that
// property. The failure text is compared in full, including the singular "sample" for one, so
// rewording a message in the reader means changing it here.
TEST_F(TiffCodecTest, LoadsInterleavedEightBitFilesOnly) {
  const struct {
    const char* name;
    TiffKind kind;
    bool loads;
    const char* reason;  // of a load that fails
  } cases[] = {
      {"uncompressed", {}, true, ""},
      {"packbits", {.compression = COMPRESSION_PACKBITS}, true, ""},
      {"lzw", {.compression = COMPRESSION_LZW}, true, ""},
      {"deflate", {.compression = COMPRESSION_ADOBE_DEFLATE}, true, ""},
      {"zstd", {.compression = COMPRESSION_ZSTD}, true, ""},
      {"lzma", {.compression = COMPRESSION_LZMA}, true, ""},
      {"webp", {.compression = COMPRESSION_WEBP}, true, ""},
      {"four samples", {.samples = 4}, true, ""},
      {"one sample", {.samples = 1}, false, "unsupported TIFF with 1 sample a pixel (3 or 4 only)"},
      {"two samples", {.samples = 2}, false,
       "unsupported TIFF with 2 samples a pixel (3 or 4 only)"},
      {"16 bits", {.bitsPerSample = 16}, false, "unsupported TIFF with 16-bit samples (8-bit only)"},
      {"separate planes", {.planar = PLANARCONFIG_SEPARATE}, false,
       "unsupported TIFF with separate sample planes"},
      {"tiled", {.tiled = true}, false, "unsupported tiled TIFF (strips only)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder_.File("kind.tif");
    WriteWithLibrary(path, c.kind);
    MemoryImage loaded;
    CImageFile file;
    ASSERT_EQ(file.Load(path, loaded, FormatTiff, 0), c.loads);
    EXPECT_EQ(file.FailureReason(), c.reason);
    if (c.loads) {
      MemoryImage expected;
      // The expected picture is drawn afresh from the pattern instead of being read from a file,
      // so an error in the reader cannot cancel itself out.
      ASSERT_TRUE(expected.Create(kWidth, kHeight, c.kind.samples == 4 ? FourChannel : Rgb,
                                  Depth8u, TopDown));
      Fill(expected, Pattern::Exact);
      EXPECT_EQ(MaxDifference(expected, loaded), 0);
    }
  }
}

// A reader asked for some columns of each row delivers those as the whole read does and
// leaves the others zero; where the library reads straight into the rows, it is not asked.
TEST_F(TiffCodecTest, RowsCopiedOutKeepTheColumnsAskedFor) {
  // The last case is the one where nothing has to be rearranged: uncompressed, stored order, full
  // width, and starting at row 4, which is the first row of the second strip because
  // WriteWithLibrary puts 4 rows in each. The box cases break at least one of these conditions.
  const struct {
    const char* name;
    uint16_t compression;
    bool bgr;
    PhotoRegion region;  // empty: all
    bool asked;
  } cases[] = {
      {"whole, swapped", COMPRESSION_NONE, true, {}, true},
      {"box, swapped", COMPRESSION_NONE, true, {5, 3, 30, 19}, true},
      {"box, as stored", COMPRESSION_NONE, false, {5, 3, 30, 19}, true},
      {"box, lzw", COMPRESSION_LZW, true, {1, 6, 36, 21}, true},
      {"rows from a strip's top, as stored", COMPRESSION_NONE, false, {0, 4, kWidth, 17}, false},
  };
  const std::string path = folder_.File("columns.tif");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWithLibrary(path, {.compression = c.compression});
    TiffReadRequest request;
    request.bgr = c.bgr;
    request.region = c.region;
    DibImage whole;
    PhotoPart wholePart;
    std::string reason;
    // The first read has no progress object and serves as the reference. The same request is then
    // repeated with keep attached, so the column selection is the only difference between the two
    // results.
    ASSERT_TRUE(ReadTiff(path, whole, request, wholePart, reason)) << reason;
    KeepSpans keep;
    request.progress = &keep;
    DibImage kept;
    PhotoPart keptPart;
    ASSERT_TRUE(ReadTiff(path, kept, request, keptPart, reason)) << reason;
    EXPECT_EQ(keep.asked, c.asked);
    // Leaving columns out must not move the delivered part: its left and top edges have to agree
    // with those of the reference read.
    EXPECT_EQ(keptPart.left, wholePart.left);
    EXPECT_EQ(keptPart.top, wholePart.top);
    ExpectKeptColumns(kept, whole, keep);
  }
}

TEST_F(TiffCodecTest, BadFilesEndWithFalse) {
  MemoryImage picture;
  ASSERT_TRUE(picture.Create(40, 30, Rgb, Depth8u, TopDown));
  Fill(picture, Pattern::Exact);
  const std::string path = folder_.File("good.tif");
  CImageFile file;
  ASSERT_TRUE(file.Save(path, picture, FormatTiff, 0, 0));
  // A saved file is the raw material for the cut one. The eight-byte header gives 8 as the offset
  // of the directory, which is exactly where that file ends; the half file keeps its header but
  // has lost its directory.
  const std::vector<uint8_t> good = ReadBytes(path);
  ExpectEachLoadFails(
      folder_, "bad.tif", FormatTiff,
      {
          {"empty", {}},
          {"header only", {'I', 'I', 42, 0, 8, 0, 0, 0}},
          {"directory missing",
           std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)},
          {"not a tiff", {'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0}},
      });
}

TEST_F(TiffCodecTest, WriterRefusalsLeaveNoFile) {
  ExpectWriterRefuses(folder_, FormatTiff, "existing.tif",
                      {{Gray, Depth8u}, {Bgr, Depth8u}, {Rgb, Depth16u}});
}

}  // namespace
