#include <gtest/gtest.h>

#include <tiffio.h>

#include <functional>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "image/MemoryImage.h"
#include "imageio/CImageFile.h"

using namespace codec_test;

namespace {

constexpr int kWidth = 37;
constexpr int kHeight = 21;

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
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, kind.planar);
  if (kind.tiled) {
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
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
  const int planes = kind.planar == PLANARCONFIG_SEPARATE ? kind.samples : 1;
  std::vector<uint8_t> row(TIFFScanlineSize(tiff));
  for (int plane = 0; plane < planes; ++plane) {
    for (int y = 0; y < kHeight; ++y) {
      for (size_t i = 0; i < row.size(); ++i) {
        const int x = static_cast<int>(i) / kind.samples;
        const int c = static_cast<int>(i) % kind.samples;
        row[i] = static_cast<uint8_t>(SampleAt(Pattern::Exact, x, y, c, kWidth, kHeight, Depth8u));
      }
      TIFFWriteScanline(tiff, row.data(), y, static_cast<uint16_t>(plane));
    }
  }
  TIFFClose(tiff);
}

class TiffCodecTest : public ::testing::Test {
 protected:
  ScratchFolder folder_;
};

TEST_F(TiffCodecTest, RoundTripKeepsThePictureAndBothOrdersWriteOneFile) {
  for (const PixelFormat format : {Rgb, FourChannel}) {
    std::vector<std::vector<uint8_t>> files;
    for (const RowOrder order : {TopDown, BottomUp}) {
      SCOPED_TRACE(std::to_string(format) + (order == TopDown ? " TopDown" : " BottomUp"));
      MemoryImage picture;
      ASSERT_TRUE(picture.Create(47, 33, format, Depth8u, order));
      Fill(picture, Pattern::Exact);
      const std::string path = folder_.File("a.tif");
      CImageFile file;
      ASSERT_TRUE(file.Save(path, picture, FormatTiff, 0, 0));
      MemoryImage loaded;
      ASSERT_TRUE(file.Load(path, loaded, FormatTiff, 0));
      EXPECT_EQ(loaded.Order(), BottomUp);
      EXPECT_EQ(MaxDifference(picture, loaded), 0);
      files.push_back(ReadBytes(path));
    }
    EXPECT_EQ(files[0], files[1]);
  }
}

TEST_F(TiffCodecTest, LoadsInterleavedEightBitFilesOnly) {
  const struct {
    const char* name;
    TiffKind kind;
    bool loads;
  } cases[] = {
      {"uncompressed", {}, true},
      {"packbits", {.compression = COMPRESSION_PACKBITS}, true},
      {"lzw", {.compression = COMPRESSION_LZW}, true},
      {"deflate", {.compression = COMPRESSION_ADOBE_DEFLATE}, true},
      {"four samples", {.samples = 4}, true},
      {"one sample", {.samples = 1}, false},
      {"two samples", {.samples = 2}, false},
      {"16 bits", {.bitsPerSample = 16}, false},
      {"separate planes", {.planar = PLANARCONFIG_SEPARATE}, false},
      {"tiled", {.tiled = true}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder_.File("kind.tif");
    WriteWithLibrary(path, c.kind);
    MemoryImage loaded;
    CImageFile file;
    ASSERT_EQ(file.Load(path, loaded, FormatTiff, 0), c.loads);
    if (c.loads) {
      MemoryImage expected;
      ASSERT_TRUE(expected.Create(kWidth, kHeight, c.kind.samples == 4 ? FourChannel : Rgb,
                                  Depth8u, TopDown));
      Fill(expected, Pattern::Exact);
      EXPECT_EQ(MaxDifference(expected, loaded), 0);
    }
  }
}

TEST_F(TiffCodecTest, BadFilesEndWithFalse) {
  MemoryImage picture;
  ASSERT_TRUE(picture.Create(40, 30, Rgb, Depth8u, TopDown));
  Fill(picture, Pattern::Exact);
  const std::string path = folder_.File("good.tif");
  CImageFile file;
  ASSERT_TRUE(file.Save(path, picture, FormatTiff, 0, 0));
  const std::vector<uint8_t> good = ReadBytes(path);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"header only", {'I', 'I', 42, 0, 8, 0, 0, 0}},
      {"directory missing", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)},
      {"not a tiff", {'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bad = folder_.File("bad.tif");
    WriteBytes(bad, c.bytes);
    MemoryImage loaded;
    EXPECT_FALSE(file.Load(bad, loaded, FormatTiff, 0));
  }
}

TEST_F(TiffCodecTest, WriterRefusalsLeaveNoFile) {
  const std::string existing = folder_.File("existing.tif");
  WriteBytes(existing, {1, 2, 3});
  CImageFile file;
  for (const auto& [format, depth] :
       {std::pair{Gray, Depth8u}, std::pair{Bgr, Depth8u}, std::pair{Rgb, Depth16u}}) {
    MemoryImage image;
    ASSERT_TRUE(image.Create(4, 4, format, depth, TopDown));
    EXPECT_FALSE(file.Save(existing, image, FormatTiff, 0, 0));
    EXPECT_EQ(ReadBytes(existing), (std::vector<uint8_t>{1, 2, 3}));
  }
  MemoryImage image;
  ASSERT_TRUE(image.Create(4, 4, Rgb, Depth8u, TopDown));
  EXPECT_FALSE(file.Save(folder_.File("missing/a.tif"), image, FormatTiff, 0, 0));
}

TEST(TiffCorpus, EveryFileEndsWithTrueOrFalse) {
  const std::vector<std::string> files = CorpusFiles("tiff");
  if (files.empty()) {
    GTEST_SKIP() << "no corpus";
  }
  int loaded = 0;
  for (const std::string& path : files) {
    MemoryImage image;
    CImageFile file;
    if (file.Load(path, image, FormatTiff, 0)) {
      ++loaded;
      EXPECT_TRUE(image.IsValid()) << path;
    }
  }
  EXPECT_GT(loaded, 0);
}

}  // namespace
