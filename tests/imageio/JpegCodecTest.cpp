/*
 * Writes JPEG files into a scratch folder, loads them through CImageFile and checks the pixels,
 * the part, the APP1 block, the quality figure and the failure text that come back. Files come
 * from CImageFile's own Save or, where a test needs a coding that is not made through Save here
 * (gray, CMYK, progressive, arithmetic), from the library encoder. Most expectations are relative:
 * one decode against another, or one file's bytes against another's, so no reference pictures are
 * stored. A region is set on the CImageFile before Load, while the part, the orientation and the
 * failure reason are read from the same object afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "CodecTestSupport.h"
#include "JpegTestSupport.h"
#include "image/DibImage.h"
#include "image/MemoryImage.h"
#include "image/Orientation.h"
#include "imageio/CImageFile.h"

using namespace codec_test;

namespace {

// Covers the tests that care only about size, colour space and scan layout; the fixture's other
// settings keep their defaults.
std::vector<uint8_t> EncodeWithLibrary(int width, int height, int components,
                                       J_COLOR_SPACE space, bool progressive) {
  JpegFixture fixture;
  fixture.width = width;
  fixture.height = height;
  fixture.components = components;
  fixture.space = space;
  fixture.progressive = progressive;
  // The qualified name is needed because the five-argument function declared here hides the
  // fixture overload from ordinary lookup.
  return codec_test::EncodeWithLibrary(fixture);
}

// Offset of the first marker with this code, or npos.
size_t FindMarker(const std::vector<uint8_t>& file, uint8_t code) {
  // Offset 2 skips the start-of-image marker. The search compares raw byte pairs and does not
  // follow segment lengths. Writing the bound as i + 1 < size keeps it right for an empty file,
  // where size - 1 would wrap around.
  for (size_t i = 2; i + 1 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == code) {
      return i;
    }
  }
  // npos is the largest size_t, so callers must test for it before using the result as an index or
  // iterator offset.
  return std::string::npos;
}

// GoogleTest builds a new fixture object for each test, so neither the folder object nor the
// picture is shared between tests.
class JpegCodecTest : public ::testing::Test {
 protected:
  // Leaves the pixels it saved in picture_, so a test can compare them with what it loads back.
  // The ASSERTs return from this helper only: after a failure here the calling test still runs on.
  void SavePicture(const std::string& path, RowOrder order, int quality,
                   Pattern pattern = Pattern::Smooth, int width = 64, int height = 48) {
    ASSERT_TRUE(picture_.Create(width, height, Rgb, Depth8u, order));
    Fill(picture_, pattern);
    CImageFile file;
    ASSERT_TRUE(file.Save(path, picture_, FormatJpeg, quality, 0));
  }

  ScratchFolder folder_;
  // Holds the last picture drawn; the next SavePicture call overwrites it, so a test that needs an
  // earlier one must keep its own copy or file.
  MemoryImage picture_;
};

// The picture is saved top-down and has to come back bottom-up, which shows that the order of the
// loaded rows does not follow the order they were saved in.
TEST_F(JpegCodecTest, ReadsBackTheWrittenPictureBottomUp) {
  const std::string path = folder_.File("a.jpg");
  SavePicture(path, TopDown, 95);
  for (const bool display : {false, true}) {
    SCOPED_TRACE(display ? "DibImage" : "MemoryImage");
    MemoryImage memory;
    DibImage dib;
    // The cast gives both arms of the conditional a common base type; DibImage and MemoryImage
    // references would not convert to each other.
    RasterImage& loaded = display ? static_cast<RasterImage&>(dib) : memory;
    CImageFile file;
    ASSERT_TRUE(file.Load(path, loaded, FormatJpeg, 0));
    EXPECT_EQ(loaded.Format(), Rgb);
    EXPECT_EQ(loaded.Depth(), Depth8u);
    EXPECT_EQ(loaded.Order(), BottomUp);
    const int64_t difference = MaxDifference(picture_, loaded);
    // The lower bound matters: a negative result would pass the upper bound on its own. Up to 8
    // levels of difference are then allowed, as the coding is lossy even at quality 95.
    EXPECT_GE(difference, 0);
    EXPECT_LE(difference, 8);
    // The photograph's top line sits in the last table row: green grows with y.
    EXPECT_LT(loaded.Rows()[loaded.Height() - 1][1], 10);
    EXPECT_GT(loaded.Rows()[0][1], 245);
  }
}

// Both pictures show the same pattern but store their rows in opposite order. Equal file bytes
// prove that the writer walks the picture's lines and not the order in memory.
TEST_F(JpegCodecTest, EitherRowOrderWritesTheSameFile) {
  SavePicture(folder_.File("top.jpg"), TopDown, 90, Pattern::Exact);
  MemoryImage flipped;
  ASSERT_TRUE(flipped.Create(picture_.Width(), picture_.Height(), Rgb, Depth8u, BottomUp));
  Fill(flipped, Pattern::Exact);
  CImageFile file;
  ASSERT_TRUE(file.Save(folder_.File("bottom.jpg"), flipped, FormatJpeg, 90, 0));
  EXPECT_EQ(ReadBytes(folder_.File("top.jpg")), ReadBytes(folder_.File("bottom.jpg")));
}

// A quality given to Save and the figure read back from the file. They need not agree: 100 is
// expected back as 98.
struct QualityCase {
  int saved;
  int estimated;
};

// Deriving from both classes gives the parameterised tests SavePicture and the scratch folder as
// well as GetParam.
class JpegQualityTest : public JpegCodecTest,
                        public ::testing::WithParamInterface<QualityCase> {};

TEST_P(JpegQualityTest, EstimateMatchesTheLibraryScale) {
  const std::string path = folder_.File("q.jpg");
  SavePicture(path, TopDown, GetParam().saved);
  MemoryImage loaded;
  CImageFile file;
  ASSERT_TRUE(file.Load(path, loaded, FormatJpeg, LoadEstimateQuality));
  EXPECT_EQ(file.GetJpegQuality(), GetParam().estimated);
}

INSTANTIATE_TEST_SUITE_P(StandardTables, JpegQualityTest,
                         ::testing::Values(QualityCase{90, 90}, QualityCase{75, 75},
                                           QualityCase{25, 25}, QualityCase{100, 98}),
                         [](const auto& info) {
                           // Gives names such as Quality90. They are built from the saved value
                           // alone, so two cases with the same saved quality would clash, and
                           // GoogleTest requires unique names.
                           std::string name = "Quality";
                           name += std::to_string(info.param.saved);
                           return name;
                         });

// The file is saved at 25 so that an estimate made without the flag would show: it would give a
// figure far from 90.
TEST_F(JpegCodecTest, QualityWithoutEstimateStaysNinety) {
  const std::string path = folder_.File("q.jpg");
  SavePicture(path, TopDown, 25);
  MemoryImage loaded;
  CImageFile file;
  ASSERT_TRUE(file.Load(path, loaded, FormatJpeg, 0));
  EXPECT_EQ(file.GetJpegQuality(), 90);
}

// Compares whole files, so 150 must write exactly what 100 writes, and both -5 and 0 exactly what
// 1 writes.
TEST_F(JpegCodecTest, QualityIsClampedToTheLibraryRange) {
  const struct {
    int given;
    int same;
  } cases[] = {{150, 100}, {-5, 1}, {0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    SavePicture(folder_.File("given.jpg"), TopDown, c.given);
    SavePicture(folder_.File("same.jpg"), TopDown, c.same);
    EXPECT_EQ(ReadBytes(folder_.File("given.jpg")), ReadBytes(folder_.File("same.jpg")));
  }
}

TEST_F(JpegCodecTest, KeepsTheFirstApp1BlockOnlyWhenAsked) {
  ASSERT_TRUE(picture_.Create(16, 16, Rgb, Depth8u, TopDown));
  Fill(picture_, Pattern::Smooth);
  // After the Exif prefix comes a little-endian TIFF header pointing to offset 8, where a
  // directory with zero entries starts: a well-formed block that carries no tags.
  const std::vector<uint8_t> exif = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0};
  CImageFile writer;
  writer.SetApp1Block(exif);
  ASSERT_TRUE(writer.Save(folder_.File("exif.jpg"), picture_, FormatJpeg, 90, SaveWriteApp1));
  ASSERT_TRUE(writer.Save(folder_.File("plain.jpg"), picture_, FormatJpeg, 90, 0));
  // The same file with an XMP APP1 marker after the Exif one, and before it.
  const std::vector<uint8_t> xmp = {'h', 't', 't', 'p', ':', '/', '/', 'n', 's', 0};
  // A segment's length field counts its own two bytes but not the marker: 10 bytes of data give
  // 12. The high byte is fixed at 0, so the data must stay under 254 bytes.
  std::vector<uint8_t> segment = {0xFF, 0xE1, 0, static_cast<uint8_t>(xmp.size() + 2)};
  segment.insert(segment.end(), xmp.begin(), xmp.end());
  const std::vector<uint8_t> withExif = ReadBytes(folder_.File("exif.jpg"));
  const size_t exifAt = FindMarker(withExif, 0xE1);
  ASSERT_NE(exifAt, std::string::npos);
  // Two bytes of marker plus the big-endian length, which includes itself. For the 16-byte block
  // the length is 18, so the segment ends 20 bytes after exifAt.
  const size_t exifEnd = exifAt + 2 + (withExif[exifAt + 2] << 8 | withExif[exifAt + 3]);
  for (const auto& [name, at] : {std::pair{"exif-xmp.jpg", exifEnd}, {"xmp-exif.jpg", exifAt}}) {
    std::vector<uint8_t> both = withExif;
    both.insert(both.begin() + static_cast<long>(at), segment.begin(), segment.end());
    WriteBytes(folder_.File(name), both);
  }

  // The position in the file decides, not the content: with the XMP marker in front, the XMP bytes
  // are the ones expected back. Without the flag, or without a marker, the block must be empty.
  const struct {
    const char* name;
    int flags;
    std::vector<uint8_t> expected;
  } cases[] = {
      {"exif.jpg", LoadKeepApp1, exif},
      {"exif.jpg", 0, {}},
      {"plain.jpg", LoadKeepApp1, {}},
      {"exif-xmp.jpg", LoadKeepApp1, exif},
      {"xmp-exif.jpg", LoadKeepApp1, xmp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " flags " + std::to_string(c.flags));
    MemoryImage loaded;
    CImageFile reader;
    // A stale block is planted in the reader, and another value in the output vector below. The
    // cases that expect nothing therefore pass only if Load drops the old block and GetApp1Block
    // replaces the vector's contents.
    reader.SetApp1Block({1, 2, 3});
    ASSERT_TRUE(reader.Load(folder_.File(c.name), loaded, FormatJpeg, c.flags));
    std::vector<uint8_t> block{9};
    reader.GetApp1Block(block);
    EXPECT_EQ(block, c.expected);
  }
}

TEST_F(JpegCodecTest, GrayFileLoadsAsThreeEqualChannelsAndCmykFails) {
  // These two come from the library because Save refuses gray and four-channel pictures.
  WriteBytes(folder_.File("gray.jpg"), EncodeWithLibrary(20, 10, 1, JCS_GRAYSCALE, false));
  WriteBytes(folder_.File("cmyk.jpg"), EncodeWithLibrary(20, 10, 4, JCS_CMYK, false));
  MemoryImage gray;
  CImageFile file;
  ASSERT_TRUE(file.Load(folder_.File("gray.jpg"), gray, FormatJpeg, 0));
  ASSERT_EQ(gray.Format(), Rgb);
  for (int y = 0; y < gray.Height(); ++y) {
    for (int x = 0; x < gray.Width(); ++x) {
      ASSERT_EQ(ReadSample(gray, x, y, 0), ReadSample(gray, x, y, 1));
      ASSERT_EQ(ReadSample(gray, x, y, 0), ReadSample(gray, x, y, 2));
    }
  }
  MemoryImage cmyk;
  // The reader has just loaded the gray file, so the reason checked next must come from this
  // second load.
  EXPECT_FALSE(file.Load(folder_.File("cmyk.jpg"), cmyk, FormatJpeg, 0));
  EXPECT_EQ(file.FailureReason(), "unsupported JPEG colour space (CMYK)");
}

TEST_F(JpegCodecTest, RefusesHostileHeadersAndScanFloods) {
  const std::vector<uint8_t> good = EncodeWithLibrary(16, 16, 3, JCS_RGB, false);
  // Claims 60000 x 60000 pixels (3.6 gigapixels) in a few hundred bytes.
  std::vector<uint8_t> huge = good;
  const size_t frame = FindMarker(huge, 0xC0);
  ASSERT_NE(frame, std::string::npos);
  // In a frame header the height stands at offsets 5 and 6 from the marker and the width at 7 and
  // 8, high byte first. 0xEA60 is 60000.
  huge[frame + 5] = huge[frame + 7] = 0xEA;
  huge[frame + 6] = huge[frame + 8] = 0x60;

  // A progressive file whose first scan is repeated 300 times.
  const std::vector<uint8_t> progressive = EncodeWithLibrary(16, 16, 3, JCS_RGB, true);
  const size_t first = FindMarker(progressive, 0xDA);
  ASSERT_NE(first, std::string::npos);
  // The search runs on a copy that starts behind the first scan marker, so its result counts from
  // there; scanEnd adds first + 2 to get back to an offset in the whole file.
  const size_t second = FindMarker(std::vector<uint8_t>(progressive.begin() + first + 2,
                                                        progressive.end()),
                                   0xDA);
  ASSERT_NE(second, std::string::npos);
  const size_t scanEnd = first + 2 + second;
  // Keeps everything up to the second scan marker, so the file already holds one copy of the first
  // scan. The loop adds 300 more, together with any tables that stand between the two scans, and
  // the remaining scans follow at the end.
  std::vector<uint8_t> flood(progressive.begin(), progressive.begin() + scanEnd);
  for (int i = 0; i < 300; ++i) {
    flood.insert(flood.end(), progressive.begin() + first, progressive.begin() + scanEnd);
  }
  flood.insert(flood.end(), progressive.begin() + scanEnd, progressive.end());

  ExpectEachLoadFails(folder_, "bad.jpg", FormatJpeg,
                      {
                          {"empty", {}},
                          {"not a jpeg", {'G', 'I', 'F', '8', '9', 'a', 0, 0}},
                          {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
                          {"huge", huge},
                          {"scan flood", flood},
                      },
                      LoadKeepApp1 | LoadEstimateQuality);
  // The control case: the same progressive file without the repeats loads, so the flood is refused
  // for its number of scans and not for being progressive. A successful load also has to leave the
  // reason empty.
  MemoryImage loaded;
  CImageFile file;
  WriteBytes(folder_.File("progressive.jpg"), progressive);
  EXPECT_TRUE(file.Load(folder_.File("progressive.jpg"), loaded, FormatJpeg, 0));
  EXPECT_EQ(file.FailureReason(), "");

  // Our own refusals name their limit; the library's come in its words.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  } reasons[] = {
      {"huge", huge, "image is 60000 x 60000 pixels, over the 268-megapixel limit"},
      {"scan flood", flood, "JPEG file has more than 100 scans"},
      {"not a jpeg", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, "Not a JPEG file: starts with 0x47 0x49"},
  };
  // One reader goes through all the cases, so each failure has to replace the reason the one
  // before it left.
  for (const auto& c : reasons) {
    WriteBytes(folder_.File("bad.jpg"), c.bytes);
    EXPECT_FALSE(file.Load(folder_.File("bad.jpg"), loaded, FormatJpeg, 0));
    EXPECT_EQ(file.FailureReason(), c.reason) << c.name;
  }
}

TEST_F(JpegCodecTest, TruncatedDataEndsEitherWay) {
  SavePicture(folder_.File("whole.jpg"), TopDown, 90, Pattern::Exact, 200, 150);
  const std::vector<uint8_t> whole = ReadBytes(folder_.File("whole.jpg"));
  // The step is never zero and gives at most 23 lengths, starting with the empty file. A file of
  // 4600 bytes, for example, is cut every 201 bytes, from 0 to 4422.
  for (size_t length = 0; length < whole.size(); length += whole.size() / 23 + 1) {
    WriteBytes(folder_.File("cut.jpg"), std::vector<uint8_t>(whole.begin(), whole.begin() + length));
    SCOPED_TRACE(length);
    MemoryImage loaded;
    CImageFile file;
    if (file.Load(folder_.File("cut.jpg"), loaded, FormatJpeg, LoadKeepApp1)) {
      // A picture cut short still comes at its full size.
      EXPECT_TRUE(loaded.IsValid());
      EXPECT_EQ(loaded.Width(), 200);
      EXPECT_EQ(loaded.Height(), 150);
    } else {
      // Either outcome is accepted, but a load that fails has to say why.
      EXPECT_FALSE(file.FailureReason().empty());
    }
  }
}

TEST_F(JpegCodecTest, WriterRefusalsLeaveNoFile) {
  ExpectWriterRefuses(folder_, FormatJpeg, "existing.jpg", {{Gray, Depth8u}, {FourChannel, Depth8u}, {Rgb, Depth16u}});

  ASSERT_TRUE(picture_.Create(8, 8, Rgb, Depth8u, TopDown));
  Fill(picture_, Pattern::Smooth);
  CImageFile file;
  // A block no marker can carry makes the library fail after the file was created.
  file.SetApp1Block(std::vector<uint8_t>(70000, 7));
  const std::string failed = folder_.File("failed.jpg");
  // SaveWriteApp1 is what makes the oversized block reach the library; without the flag the block
  // is not written and nothing would fail.
  EXPECT_FALSE(file.Save(failed, picture_, FormatJpeg, 90, SaveWriteApp1));
  EXPECT_EQ(file.FailureReason(), "Bogus marker length");
  EXPECT_FALSE(Exists(failed));
}

}  // namespace

namespace {

// Fixes the quality at 90 and the noisy content, so that files made here differ only in size,
// colour space, sampling and scan layout.
std::vector<uint8_t> EncodeNoisy(int width, int height, int components, J_COLOR_SPACE space,
                                 int hSampling, int vSampling, bool progressive) {
  JpegFixture fixture;
  fixture.width = width;
  fixture.height = height;
  fixture.components = components;
  fixture.space = space;
  fixture.hSampling = hSampling;
  fixture.vSampling = vSampling;
  fixture.progressive = progressive;
  fixture.quality = 90;
  fixture.noisy = true;
  return codec_test::EncodeWithLibrary(fixture);
}

// The name serves as trace text and as the file's base name in WriteEncoding, so it must be unique
// in the table and valid in a path.
struct Encoding {
  const char* name;
  int components;
  J_COLOR_SPACE space;
  int hSampling, vSampling;
  bool progressive;
};

// Covers the chroma samplings, gray and one progressive file. Tests that need just one encoding
// take the first entry, so a change of order changes what they decode.
const Encoding kEncodings[] = {
    {"h2v2", 3, JCS_RGB, 2, 2, false},       {"h2v1", 3, JCS_RGB, 2, 1, false},
    {"h1v2", 3, JCS_RGB, 1, 2, false},       {"h1v1", 3, JCS_RGB, 1, 1, false},
    {"gray", 1, JCS_GRAYSCALE, 1, 1, false}, {"h2v2_progressive", 3, JCS_RGB, 2, 2, true},
};

// 203 x 157: neither side a multiple of an iMCU.
std::string WriteEncoding(const ScratchFolder& folder, const Encoding& e) {
  const std::string path = folder.File(std::string(e.name) + ".jpg");
  // With 16 x 16 units, 203 is 12 units and 11 pixels, and 157 is 9 units and 13 pixels. With 8 x
  // 8 blocks, 3 columns and 5 rows are left over. The right and bottom edges are thus partly
  // filled blocks in every encoding.
  WriteBytes(path, EncodeNoisy(203, 157, e.components, e.space, e.hSampling, e.vSampling,
                               e.progressive));
  return path;
}

}  // namespace

// Delivered blue-green-red, a photograph has exactly the bytes of its red-green-blue
// decode with red and blue exchanged; and blue-green-red rows write the same file.
TEST_F(JpegCodecTest, BgrDeliveryAndBgrRowsMatchTheRgbPath) {
  for (const Encoding& e : kEncodings) {
    SCOPED_TRACE(e.name);
    const std::string path = WriteEncoding(folder_, e);
    MemoryImage rgb, bgr;
    CImageFile file;
    ASSERT_TRUE(file.Load(path, rgb, FormatJpeg, 0));
    ASSERT_TRUE(file.Load(path, bgr, FormatJpeg, LoadPreferBgr));
    EXPECT_EQ(rgb.Format(), Rgb);
    EXPECT_EQ(bgr.Format(), Bgr);
    // Turned back to red-green-blue so that like channels are compared. No tolerance is allowed:
    // both loads decode the same file.
    ASSERT_TRUE(bgr.ConvertFormat(Rgb));
    EXPECT_EQ(MaxDifference(rgb, bgr), 0);
  }
  for (const RowOrder order : {TopDown, BottomUp}) {
    // 47 x 33 leaves partly filled blocks on both sides, so the filling of the edges is compared
    // along with the inside.
    SavePicture(folder_.File("rgb.jpg"), order, 95, Pattern::Exact, 47, 33);
    MemoryImage swapped;
    ASSERT_TRUE(swapped.Create(47, 33, Rgb, Depth8u, order));
    // The pixels are copied while both pictures are still red-green-blue in the same row order;
    // only then are the channels exchanged, so the channel order is the one thing in which the two
    // saves differ.
    swapped.CopyFrom(picture_);
    ASSERT_TRUE(swapped.ConvertFormat(Bgr));
    CImageFile file;
    ASSERT_TRUE(file.Save(folder_.File("bgr.jpg"), swapped, FormatJpeg, 95, 0));
    EXPECT_EQ(ReadBytes(folder_.File("bgr.jpg")), ReadBytes(folder_.File("rgb.jpg")));
  }
}

// The part covers the region clipped to the photograph (an empty region: all of it), and
// every pixel there is the whole decode's.
void ExpectPartHoldsRegion(const RasterImage& whole, const RasterImage& part,
                           const PhotoPart& where, const PhotoRegion& region) {
  // Clips as the load is expected to: on a 203 x 157 photograph {190, 140, 400, 300} becomes 190
  // to 203 by 140 to 157, and {-50, -40, 20, 10} starts at 0, 0. Right and bottom are exclusive.
  const bool all = region.IsEmpty();
  const int left = all ? 0 : std::max(region.left, 0);
  const int top = all ? 0 : std::max(region.top, 0);
  const int right = all ? whole.Width() : std::min(region.right, whole.Width());
  const int bottom = all ? whole.Height() : std::min(region.bottom, whole.Height());
  // The part may be larger than the region but has to contain it. These checks also guard the row
  // and column offsets below, which would point outside the part if it started too late or ended
  // too early.
  ASSERT_LE(where.left, left);
  ASSERT_LE(where.top, top);
  ASSERT_GE(where.left + part.Width(), right);
  ASSERT_GE(where.top + part.Height(), bottom);
  for (int y = top; y < bottom; ++y) {
    // y and left are photograph coordinates; subtracting the part's origin gives its own. If the
    // part starts at column 48 and the region at 60, the comparison starts (60 - 48) * 3 = 36
    // bytes into the row. Both pictures must have three bytes a pixel in the same channel order.
    ASSERT_EQ(std::memcmp(part.PictureRow(y - where.top) + (left - where.left) * 3,
                          whole.PictureRow(y) + left * 3, static_cast<size_t>(right - left) * 3),
              0)
        << "row " << y;
  }
}

// A load asked for a region decodes fewer rows and columns, but every pixel of the region
// is the whole decode's, at the photograph's edges and corners and for every sampling.
TEST_F(JpegCodecTest, RegionDecodeKeepsTheRegionsPixelsExactly) {
  // The four corners, a single pixel, a large inner box, a band of full width, a strip of full
  // height, and two boxes that reach past the photograph.
  const PhotoRegion regions[] = {
      {0, 0, 40, 30},        {170, 0, 203, 25},    {180, 130, 203, 157}, {0, 120, 33, 157},
      {60, 50, 61, 51},      {33, 17, 150, 140},   {0, 70, 203, 90},     {99, 0, 117, 157},
      {-50, -40, 20, 10},    {190, 140, 400, 300},
  };
  for (const Encoding& e : kEncodings) {
    SCOPED_TRACE(e.name);
    const std::string path = WriteEncoding(folder_, e);
    MemoryImage whole;
    CImageFile file;
    ASSERT_TRUE(file.Load(path, whole, FormatJpeg, 0));
    for (const PhotoRegion& region : regions) {
      SCOPED_TRACE(std::to_string(region.left) + "," + std::to_string(region.top));
      MemoryImage part;
      CImageFile cut;
      cut.SetDecodeRegion(region);
      ASSERT_TRUE(cut.Load(path, part, FormatJpeg, LoadKeepApp1));
      const PhotoPart where = cut.LoadedPart();
      EXPECT_EQ(where.photoWidth, 203);
      EXPECT_EQ(where.photoHeight, 157);
      // A load that ignored the region and returned the whole photograph would satisfy the
      // containment check, so the part must also be smaller than the photograph.
      EXPECT_LT(int64_t{part.Width()} * part.Height(), 203 * 157);
      ExpectPartHoldsRegion(whole, part, where, region);
    }
  }
  // A region that misses the photograph, or none, loads it whole.
  const std::string path = WriteEncoding(folder_, kEncodings[0]);
  // The second region starts beyond column 203 and row 157. Clipping it would leave nothing, so
  // the result is checked directly and not through ExpectPartHoldsRegion.
  for (const PhotoRegion& region : {PhotoRegion{}, PhotoRegion{300, 300, 310, 310}}) {
    MemoryImage image;
    CImageFile file;
    file.SetDecodeRegion(region);
    ASSERT_TRUE(file.Load(path, image, FormatJpeg, 0));
    EXPECT_EQ(image.Width(), 203);
    EXPECT_EQ(image.Height(), 157);
    EXPECT_EQ(file.LoadedPart().left, 0);
    EXPECT_EQ(file.LoadedPart().top, 0);
  }
}

// Asked for the upright photograph, a load turns a JPEG by its Exif orientation while it
// decodes: the whole photograph and any region of it come out as the whole decode turned.
TEST_F(JpegCodecTest, UprightLoadTurnsTheWholePhotographAndItsRegions) {
  // The sides differ, 203 and 157, so a quarter turn that failed to exchange width and height
  // would show.
  MemoryImage stored;
  {
    CImageFile file;
    ASSERT_TRUE(file.Load(WriteEncoding(folder_, kEncodings[0]), stored, FormatJpeg, 0));
  }
  // Given in upright coordinates. Orientations 5 to 8 make the photograph 157 x 203, so the last
  // region is clipped to 100 to 157 by 120 to 203 there, and to 100 to 203 by 120 to 157 for the
  // others.
  const PhotoRegion regions[] = {{}, {0, 0, 40, 30}, {20, 60, 140, 100}, {100, 120, 400, 300}};
  for (int o = 1; o <= 8; ++o) {
    SCOPED_TRACE(o);
    // "Exif", 0, 0, an Intel TIFF header and IFD0 with the one entry 274.
    CImageFile writer;
    // The entry is little-endian: tag 0x0112, which is 274, type 3 for a 16-bit value, count 1,
    // then o itself. The last four bytes say that no further directory follows.
    writer.SetApp1Block({'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3,
                         0, 1, 0, 0, 0, static_cast<uint8_t>(o), 0, 0, 0, 0, 0, 0, 0});
    const std::string path = folder_.File("turned.jpg");
    ASSERT_TRUE(writer.Save(path, stored, FormatJpeg, 95, SaveWriteApp1));
    MemoryImage whole;
    CImageFile plain;
    ASSERT_TRUE(plain.Load(path, whole, FormatJpeg, LoadKeepApp1));
    // No turning was asked for, so the reported orientation is 1 whatever the Exif block says.
    EXPECT_EQ(plain.LoadedOrientation(), 1);
    MemoryImage upright;
    // The reference is turned from a decode of this very file and not from stored, because saving
    // again at 95 changes the pixels and the comparison below is exact.
    ASSERT_TRUE(orientation::OrientInto(whole, o, upright));
    for (const PhotoRegion& region : regions) {
      SCOPED_TRACE(std::to_string(region.left) + "," + std::to_string(region.top));
      MemoryImage part;
      CImageFile file;
      file.SetDecodeRegion(region, true);
      ASSERT_TRUE(file.Load(path, part, FormatJpeg, LoadKeepApp1));
      EXPECT_EQ(file.LoadedOrientation(), o);
      const PhotoPart where = file.LoadedPart();
      // The photograph's size is reported as it stands upright, so its sides are exchanged for the
      // quarter turns even when only a part was decoded.
      ASSERT_EQ(where.photoWidth, upright.Width());
      ASSERT_EQ(where.photoHeight, upright.Height());
      ExpectPartHoldsRegion(upright, part, where, region);
    }
  }
}

// A photograph cut short by a broken transfer still opens, its missing rows padded by the
// library, as long as most of its data is there; the length check is far below that.
TEST_F(JpegCodecTest, APhotographCutShortStillOpens) {
  const std::vector<uint8_t> whole = EncodeNoisy(640, 480, 3, JCS_RGB, 2, 2, false);
  // The smallest share sets the rule: a length check that refused a fifth of this 640 x 480 noisy
  // file would fail the test.
  for (const double kept : {0.9, 0.5, 0.2}) {
    SCOPED_TRACE(kept);
    const std::string path = folder_.File("cut.jpg");
    WriteBytes(path, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * kept)));
    MemoryImage loaded;
    CImageFile file;
    EXPECT_TRUE(file.Load(path, loaded, FormatJpeg, LoadKeepApp1)) << file.FailureReason();
    EXPECT_EQ(loaded.Width(), 640);
  }
}

namespace {

// Arithmetic coding changes only how the coefficients are stored: the pixels are the
// Huffman-coded file's, whole or cut short after its first scans.
TEST_F(JpegCodecTest, ArithmeticCodedPhotographsOpenAsTheirHuffmanTwins) {
  for (const bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    JpegFixture fixture;
    fixture.width = 640;
    fixture.height = 480;
    fixture.hSampling = 2;
    fixture.vSampling = 2;
    fixture.progressive = progressive;
    fixture.quality = 90;
    fixture.noisy = true;
    WriteBytes(folder_.File("huffman.jpg"), codec_test::EncodeWithLibrary(fixture));
    // The flag is the only setting changed between the two encodings, so both files hold the same
    // coefficients and the decodes can be required to match exactly.
    fixture.arithmetic = true;
    const std::vector<uint8_t> arithmetic = codec_test::EncodeWithLibrary(fixture);
    WriteBytes(folder_.File("arithmetic.jpg"), arithmetic);
    MemoryImage huffmanPicture;
    MemoryImage arithmeticPicture;
    CImageFile file;
    ASSERT_TRUE(file.Load(folder_.File("huffman.jpg"), huffmanPicture, FormatJpeg, 0));
    ASSERT_TRUE(file.Load(folder_.File("arithmetic.jpg"), arithmeticPicture, FormatJpeg, 0))
        << file.FailureReason();
    EXPECT_EQ(MaxDifference(huffmanPicture, arithmeticPicture), 0);
    // Keeps the first fifth of the file, for the baseline and the progressive coding alike; the
    // check here is that it opens.
    WriteBytes(folder_.File("cut.jpg"),
               std::vector<uint8_t>(arithmetic.begin(), arithmetic.begin() + arithmetic.size() / 5));
    EXPECT_TRUE(file.Load(folder_.File("cut.jpg"), arithmeticPicture, FormatJpeg, 0))
        << file.FailureReason();
  }
}

}  // namespace
