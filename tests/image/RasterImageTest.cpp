/*
 * Checks creation, copying, moving and conversion of images through both kinds, MemoryImage with
 * tightly packed rows and DibImage with rows padded to four bytes. A typical test fills an image
 * by picture position with FillPattern, runs one operation and compares the bytes Picture
 * collects, so neither row order nor padding affects the result. Where the sample type matters,
 * StoreSample and LoadSample carry single values in and out as doubles. The tests also hold the
 * images to a common rule of failure: a refused Create leaves an invalid image with null Rows,
 * which a later Create can make usable again.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "image/DibImage.h"
#include "image/ImageOperation.h"
#include "image/MemoryImage.h"

namespace {

// Fills every sample of an 8-bit image with a value derived from its position.
void FillPattern(RasterImage& image) {
  const int rowBytes = image.Width() * image.BytesPerPixel();
  for (int y = 0; y < image.Height(); ++y) {
    // The factors 31 and 7 make neighbouring rows and neighbouring bytes differ even after the cut
    // to 8 bits, so exchanged rows or channels show up in a comparison.
    for (int k = 0; k < rowBytes; ++k) image.PictureRow(y)[k] = static_cast<uint8_t>(y * 31 + k * 7);
  }
}

// Pixel bytes from the top row down, without padding. Two images with different strides or row
// orders give equal vectors when their pictures hold the same bytes.
std::vector<uint8_t> Picture(const RasterImage& image) {
  std::vector<uint8_t> bytes;
  const int rowBytes = image.Width() * image.BytesPerPixel();
  for (int y = 0; y < image.Height(); ++y) {
    bytes.insert(bytes.end(), image.PictureRow(y), image.PictureRow(y) + rowBytes);
  }
  return bytes;
}

// Sample k of stored row 0, of the image's own depth, as a double.
double LoadSample(const RasterImage& image, int k) {
  // k counts samples, not pixels, so in a three-channel row sample 3 is the first channel of the
  // second pixel. The wider types are read with memcpy, which needs no alignment. A double holds
  // each of these types exactly, so callers can compare with EXPECT_EQ.
  const uint8_t* p = image.Rows()[0] + k * ChannelBytes(image.Depth());
  switch (image.Depth()) {
    case Depth8u: return *p;
    case Depth16u: { uint16_t v; std::memcpy(&v, p, 2); return v; }
    case Depth32f: { float v; std::memcpy(&v, p, 4); return v; }
    default: { double v; std::memcpy(&v, p, 8); return v; }
  }
}

// The counterpart of LoadSample. For integer depths the value must fit the type, since C++ leaves
// an out-of-range conversion from double undefined; the tests therefore store negative numbers,
// NaN and infinity only at float depths.
void StoreSample(RasterImage& image, int k, double value) {
  uint8_t* p = image.Rows()[0] + k * ChannelBytes(image.Depth());
  switch (image.Depth()) {
    case Depth8u: *p = static_cast<uint8_t>(value); break;
    case Depth16u: { const uint16_t v = static_cast<uint16_t>(value); std::memcpy(p, &v, 2); break; }
    case Depth32f: { const float v = static_cast<float>(value); std::memcpy(p, &v, 4); break; }
    default: std::memcpy(p, &value, 8); break;
  }
}

TEST(RasterImage, NewImagesAreOnePixelRgbBottomUp) {
  MemoryImage memory;
  DibImage dib;
  for (const RasterImage* image : {static_cast<const RasterImage*>(&memory),
                                   static_cast<const RasterImage*>(&dib)}) {
    EXPECT_TRUE(image->IsValid());
    EXPECT_EQ(image->Width(), 1);
    EXPECT_EQ(image->Height(), 1);
    EXPECT_EQ(image->Format(), Rgb);
    EXPECT_EQ(image->Depth(), Depth8u);
    EXPECT_EQ(image->Order(), BottomUp);
  }
  // One Rgb pixel takes 3 bytes. The memory image packs its rows, while the display image rounds
  // each one up to a multiple of 4.
  EXPECT_EQ(memory.RowStride(), 3);
  EXPECT_EQ(dib.RowStride(), 4);
}

TEST(RasterImage, HelpersAndStrides) {
  EXPECT_EQ(ChannelCount(Gray), 1);
  EXPECT_EQ(ChannelCount(Bgr), 3);
  EXPECT_EQ(ChannelCount(FourChannel), 4);
  // 3 matches no channel layout, and the helpers answer -1 for an unknown value.
  EXPECT_EQ(ChannelCount(static_cast<PixelFormat>(3)), -1);
  EXPECT_EQ(ChannelBytes(Depth32f), 4);
  EXPECT_EQ(ChannelBytes(Depth64f), 8);
  EXPECT_EQ(ChannelBytes(static_cast<ChannelDepth>(3)), -1);
  // 5 x 3 = 15 bytes round up to 16, and 5 gray bytes to 8. A format the display image cannot hold
  // gives 0.
  EXPECT_EQ(DibRowBytes(5, Rgb), 16);
  EXPECT_EQ(DibRowBytes(5, Gray), 8);
  EXPECT_EQ(DibRowBytes(5, FourChannel), 0);
  DibImage dib;
  ASSERT_TRUE(dib.Create(5, 3, Gray, Depth8u, TopDown));
  // The size includes the padding: 3 rows of 8 bytes, not 3 x 5.
  EXPECT_EQ(dib.DataSize(), 24);
}

TEST(RasterImage, CreateWithSameValuesKeepsPixels) {
  MemoryImage image;
  ASSERT_TRUE(image.Create(4, 3, Bgr, Depth8u, TopDown));
  FillPattern(image);
  const auto before = Picture(image);
  const uint8_t* block = image.Rows()[0];
  ASSERT_TRUE(image.Create(4, 3, Bgr, Depth8u, TopDown));
  // The same address and the same bytes together show that a Create with an unchanged shape
  // neither allocates again nor clears the pixels.
  EXPECT_EQ(image.Rows()[0], block);
  EXPECT_EQ(Picture(image), before);
}

TEST(RasterImage, RefusedSizesLeaveTheImageInvalidWithoutThrowing) {
  struct Case { const char* name; int width, height; PixelFormat format; ChannelDepth depth; };
  // In the third case a row of INT_MAX / 2 pixels at 3 x 8 bytes needs about 12 times INT_MAX
  // bytes, so the size must be checked before it is held in an int.
  const Case cases[] = {
      {"zero width", 0, 5, Rgb, Depth8u},
      {"negative height", 5, -1, Rgb, Depth8u},
      {"row overflows int", INT_MAX / 2, 1, Rgb, Depth64f},
      {"block overflows", INT_MAX, INT_MAX, FourChannel, Depth64f},
      {"unknown format", 2, 2, static_cast<PixelFormat>(3), Depth8u},
      {"unknown depth", 2, 2, Rgb, static_cast<ChannelDepth>(32)},
  };
  for (const Case& c : cases) {
    MemoryImage image;
    // The image is valid before each refusal, so the test also shows that the old 7 x 2 block is
    // given up rather than kept beside a failed result.
    ASSERT_TRUE(image.Create(7, 2, Gray, Depth8u, TopDown));
    EXPECT_FALSE(image.Create(c.width, c.height, c.format, c.depth, TopDown)) << c.name;
    EXPECT_FALSE(image.IsValid()) << c.name;
    EXPECT_EQ(image.Rows(), nullptr) << c.name;
    EXPECT_EQ(image.Width(), 7) << c.name;  // the last allocated values stay readable
  }
  // A request the system cannot satisfy fails the same way.
  MemoryImage huge;
  // 2^30 pixels of 32 bytes in 2^20 rows come to 2^55 bytes.
  EXPECT_FALSE(huge.Create(1 << 30, 1 << 20, FourChannel, Depth64f, TopDown));
  EXPECT_FALSE(huge.IsValid());
}

TEST(RasterImage, DisplayImageHoldsOnlyEightBitGrayAndColour) {
  DibImage dib;
  EXPECT_FALSE(dib.Create(4, 4, Rgb, Depth16u, TopDown));
  EXPECT_FALSE(dib.IsValid());
  EXPECT_FALSE(dib.Create(4, 4, FourChannel, Depth8u, TopDown));
  // Earlier refusals do not stick: the same object accepts a supported shape afterwards.
  EXPECT_TRUE(dib.Create(4, 4, Gray, Depth8u, BottomUp));
}

TEST(RasterImage, CopyBetweenKindsCopiesPixelsOnlyAndKeepsPadding) {
  MemoryImage source;
  ASSERT_TRUE(source.Create(5, 3, Rgb, Depth8u, BottomUp));
  FillPattern(source);
  DibImage dib;
  ASSERT_TRUE(dib.Create(5, 3, Rgb, Depth8u, BottomUp));
  // A row has 15 pixel bytes and a stride of 16, so index 15 is padding. The marks survive only if
  // the assignment reuses the block of equal shape and copies pixel bytes, not whole rows.
  for (int i = 0; i < 3; ++i) dib.Rows()[i][15] = 0xAB;  // the padding byte of each row
  dib = source;
  EXPECT_EQ(Picture(dib), Picture(source));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dib.Rows()[i][15], 0xAB);

  MemoryImage back;
  // The target starts as 1 x 1 and takes the source's shape but not its stride: its rows are
  // packed again, 15 bytes instead of 16.
  back = dib;
  EXPECT_EQ(back.Width(), 5);
  EXPECT_EQ(back.RowStride(), 15);
  EXPECT_EQ(Picture(back), Picture(source));
  // Copying must leave no lock behind on the source.
  EXPECT_EQ(source.LockCount(), 0);
}

// Share of the pages of [begin, begin + bytes) that are resident.
double ResidentShare(const uint8_t* begin, size_t bytes) {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // mincore accepts only a page-aligned start, so the range is widened down to the beginning of
  // its first page.
  const uintptr_t first = reinterpret_cast<uintptr_t>(begin) / page * page;
  const uintptr_t end = reinterpret_cast<uintptr_t>(begin) + bytes;
  // One byte per page, rounded up. With 4096-byte pages, a range of 4096 bytes that begins 100
  // bytes into a page touches two pages: (4196 + 4095) / 4096 = 2.
  std::vector<unsigned char> state((end - first + page - 1) / page);
  // A failed call gives -1, which no real share can be.
  if (mincore(reinterpret_cast<void*>(first), end - first, state.data()) != 0) return -1;
  size_t resident = 0;
  // Only the lowest bit of each byte tells whether the page is resident; the other bits must be
  // masked off.
  for (const unsigned char s : state) resident += s & 1;
  return static_cast<double>(resident) / static_cast<double>(state.size());
}

// A display image takes memory only as its rows are written: its padding reads zero
// without being written, small or large.
TEST(RasterImage, DisplayImageRowsTakeMemoryOnlyOnceWritten) {
  DibImage large;
  ASSERT_TRUE(large.Create(5001, 3000, Rgb, Depth8u, TopDown));  // 45 MB, 1 byte of padding
  const size_t bytes = static_cast<size_t>(large.DataSize());
  EXPECT_LT(ResidentShare(large.Bits(), bytes), 0.01);
  // 100 of 3000 rows are about 0.033 of the block, just above the lower bound. The upper bound
  // leaves room for a system that provides memory in larger units than one page.
  for (int y = 0; y < 100; ++y) std::memset(large.PictureRow(y), 0x5A, 5001 * 3);
  const double written = ResidentShare(large.Bits(), bytes);
  EXPECT_GT(written, 0.03);
  EXPECT_LT(written, 0.2);
  DibImage small;
  ASSERT_TRUE(small.Create(5, 3, Gray, Depth8u, BottomUp));
  for (const DibImage* image : {&large, &small}) {
    const int pixelBytes = image->Width() * image->BytesPerPixel();
    for (int y = 0; y < image->Height(); ++y) {
      // The large image has one padding byte per row, 15003 rounded up to 15004, and the small one
      // has three, 5 rounded up to 8. Looking at both covers rows that were written and rows that
      // were not.
      for (int k = pixelBytes; k < image->RowStride(); ++k) {
        ASSERT_EQ(image->Rows()[y][k], 0) << "row " << y;
      }
    }
  }
}

// An assignment mirrors its source: from an image that failed to be made, or one moved
// from, the target is invalid too, rather than keeping pixels that are no longer the source's.
TEST(RasterImage, AssigningAnInvalidImageMakesTheTargetInvalid) {
  MemoryImage failed;
  EXPECT_FALSE(failed.Create(0, 0, Rgb, Depth8u, TopDown));
  MemoryImage movedFrom;
  ASSERT_TRUE(movedFrom.Create(2, 2, Gray, Depth8u, TopDown));
  const MemoryImage taken = std::move(movedFrom);
  // movedFrom is used on purpose after the move: it must behave like an image whose Create was
  // refused.
  for (const MemoryImage* source : {&failed, &movedFrom}) {
    MemoryImage target;
    ASSERT_TRUE(target.Create(2, 2, Gray, Depth8u, TopDown));
    // The target has the source's former shape and real pixels, so leaving them in place would be
    // noticed.
    FillPattern(target);
    target = *source;
    EXPECT_FALSE(target.IsValid());
    EXPECT_EQ(target.Rows(), nullptr);
    EXPECT_TRUE(target.Create(3, 1, Rgb, Depth8u, TopDown));
  }
  // The block now belongs to taken, and assigning from the emptied image must not disturb it.
  EXPECT_TRUE(taken.IsValid());
}

// Rows reached through a const image are read-only.
TEST(RasterImage, AConstImageHandsOutReadOnlyRows) {
  // The types are compared without creating an image, since declval is used only inside decltype.
  // The extra parentheses keep the macro from splitting its argument at the comma in the template
  // list.
  EXPECT_TRUE((std::is_same_v<decltype(std::declval<const RasterImage&>().Rows()),
                              const uint8_t* const*>));
  EXPECT_TRUE((std::is_same_v<decltype(std::declval<const RasterImage&>().PictureRow(0)),
                              const uint8_t*>));
  EXPECT_TRUE((std::is_same_v<decltype(std::declval<RasterImage&>().PictureRow(0)), uint8_t*>));
}

TEST(RasterImage, CopyFromItselfOrAnInvalidImage) {
  MemoryImage image;
  ASSERT_TRUE(image.Create(3, 2, Rgb, Depth8u, TopDown));
  FillPattern(image);
  const auto before = Picture(image);
  // Copying an image to itself must not release or clear the block it is about to read, and must
  // leave the lock count balanced.
  image.CopyFrom(image);
  EXPECT_TRUE(image.IsValid());
  EXPECT_EQ(Picture(image), before);
  EXPECT_EQ(image.LockCount(), 0);

  // A copy of an invalid image is invalid and holds no storage, so a later Create starts
  // afresh instead of losing the old block.
  MemoryImage invalid;
  ASSERT_TRUE(invalid.Create(3, 2, Rgb, Depth8u, TopDown));
  // The refused Create keeps the last shape readable, so invalid still reports 3 x 2 although it
  // has no rows.
  EXPECT_FALSE(invalid.Create(0, 2, Rgb, Depth8u, TopDown));
  // With the same shape, a target that compared only the dimensions would see nothing to
  // reallocate and keep its old pixels. The other round starts from the 1 x 1 default, whose shape
  // differs.
  for (bool sameShape : {true, false}) {
    MemoryImage target;
    if (sameShape) {
      ASSERT_TRUE(target.Create(3, 2, Rgb, Depth8u, TopDown));
    }
    target.CopyFrom(invalid);
    EXPECT_FALSE(target.IsValid());
    EXPECT_EQ(target.Rows(), nullptr);
    EXPECT_EQ(target.LockCount(), 0);
    EXPECT_TRUE(target.Create(2, 2, Gray, Depth8u, TopDown));
  }
}

TEST(RasterImage, SetRowOrderSwapsStoredRowsAndKeepsThePicture) {
  for (int kind = 0; kind < 2; ++kind) {
    MemoryImage memory;
    DibImage dib;
    RasterImage& image = kind == 0 ? static_cast<RasterImage&>(memory) : dib;
    // With three rows, stored rows 0 and 2 change places and row 1 stays where it is, so the odd
    // middle row is covered too.
    ASSERT_TRUE(image.Create(2, 3, Rgb, Depth8u, TopDown));
    FillPattern(image);
    const auto picture = Picture(image);
    std::vector<uint8_t> row0(image.Rows()[0], image.Rows()[0] + 6);
    std::vector<uint8_t> row1(image.Rows()[1], image.Rows()[1] + 6);
    EXPECT_TRUE(image.SetRowOrder(BottomUp));
    EXPECT_EQ(image.Order(), BottomUp);
    EXPECT_EQ(std::vector<uint8_t>(image.Rows()[2], image.Rows()[2] + 6), row0);
    EXPECT_EQ(std::vector<uint8_t>(image.Rows()[1], image.Rows()[1] + 6), row1);
    EXPECT_EQ(Picture(image), picture);
    // Asking for the order the image already has succeeds and must not swap the rows back.
    EXPECT_TRUE(image.SetRowOrder(BottomUp));
    EXPECT_EQ(Picture(image), picture);
  }
}

TEST(RasterImage, FormatConversions) {
  MemoryImage gray;
  ASSERT_TRUE(gray.Create(3, 2, Gray, Depth8u, BottomUp));
  FillPattern(gray);
  const auto grayPicture = Picture(gray);
  // Gray byte i becomes colour bytes 3i to 3i + 2. The conversion replaces the pixels but keeps
  // the row order.
  ASSERT_TRUE(gray.ConvertFormat(Bgr));
  EXPECT_EQ(gray.Format(), Bgr);
  EXPECT_EQ(gray.Order(), BottomUp);
  const auto colour = Picture(gray);
  for (size_t i = 0; i < grayPicture.size(); ++i) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(colour[3 * i + c], grayPicture[i]);
  }

  DibImage rgb;
  ASSERT_TRUE(rgb.Create(5, 3, Rgb, Depth8u, BottomUp));
  FillPattern(rgb);
  const auto original = Picture(rgb);
  // Between Rgb and Bgr only the first and third byte of each pixel change places, so doing it
  // twice restores the original. Width 5 gives rows with a padding byte, which must not be taken
  // for pixel data.
  ASSERT_TRUE(rgb.ConvertFormat(Bgr));
  EXPECT_EQ(rgb.PictureRow(0)[0], original[2]);
  EXPECT_EQ(rgb.PictureRow(0)[2], original[0]);
  ASSERT_TRUE(rgb.ConvertFormat(Rgb));
  EXPECT_EQ(Picture(rgb), original);

  MemoryImage four;
  ASSERT_TRUE(four.Create(2, 2, FourChannel, Depth8u, TopDown));
  // Four channels can be neither the source nor the target of a format conversion, and a refusal
  // leaves the current format in place.
  EXPECT_FALSE(four.ConvertFormat(Rgb));
  EXPECT_FALSE(rgb.ConvertFormat(FourChannel));
  EXPECT_EQ(rgb.Format(), Rgb);
}

TEST(RasterImage, ColourToGrayUsesTruncatedLuminance) {
  // Blue 10, green 20, red 30 in either order: trunc(0.299 R + 0.587 G + 0.114 B) = 21.
  // Rgb is exchanged to blue-first before the conversion, so the same weights meet the
  // same channels.
  for (PixelFormat format : {Bgr, Rgb}) {
    MemoryImage image;
    ASSERT_TRUE(image.Create(1, 1, format, Depth8u, TopDown));
    image.Rows()[0][0] = format == Bgr ? 10 : 30;
    image.Rows()[0][1] = 20;
    image.Rows()[0][2] = format == Bgr ? 30 : 10;
    // The sum is 8.97 + 11.74 + 1.14 = 21.85. Rounding would give 22, and red and blue mixed up
    // would give 18, so 21 confirms both the truncation and the channel order.
    ASSERT_TRUE(image.ConvertFormat(Gray)) << format;
    EXPECT_EQ(image.Format(), Gray);
    EXPECT_EQ(image.Rows()[0][0], 21) << format;
  }
}

// A conversion whose result cannot be allocated leaves the image as it was. Gray to colour
// triples the row: at this width the colour row exceeds what an image row may hold, while
// the gray row itself is allocated (and never touched).
TEST(RasterImage, ConversionThatCannotAllocateChangesNothing) {
  MemoryImage image;
  // INT_MAX / 3 + 1 is 715827883 pixels. As gray that many bytes fit an int, but three times as
  // many are 2147483649, two more than INT_MAX. Whether the gray row can be had depends on the
  // machine, so a refusal skips the test instead of failing it.
  if (!image.Create(INT_MAX / 3 + 1, 1, Gray, Depth8u, TopDown)) {
    GTEST_SKIP() << "the system refused the gray row";
  }
  EXPECT_FALSE(image.ConvertFormat(Rgb));
  EXPECT_FALSE(image.ConvertFormat(Bgr));
  EXPECT_TRUE(image.IsValid());
  EXPECT_EQ(image.Format(), Gray);
  EXPECT_EQ(image.BytesPerPixel(), 1);
}

TEST(RasterImage, InvalidImagesAreNotConverted) {
  MemoryImage image;
  ASSERT_TRUE(image.Create(2, 2, Gray, Depth8u, TopDown));
  EXPECT_FALSE(image.Create(0, 0, Gray, Depth8u, TopDown));
  EXPECT_FALSE(image.ConvertFormat(Rgb));
  EXPECT_FALSE(image.ConvertDepth(Depth16u));
  GrayToColor toColor;
  // ApplyOperation reports nothing here, so only the state checked below shows that the operation
  // was not carried out.
  image.ApplyOperation(toColor);
  EXPECT_FALSE(image.IsValid());
  EXPECT_EQ(image.Rows(), nullptr);
}

TEST(RasterImage, DepthConversions) {
  MemoryImage image;
  ASSERT_TRUE(image.Create(3, 1, Gray, Depth64f, TopDown));
  const double values[] = {-3.5, 12.9, 300.0};
  std::memcpy(image.Rows()[0], values, sizeof values);
  // ConvertDepth clamps and truncates without scaling: -3.5 becomes 0, 12.9 becomes 12 and 300
  // becomes 255.
  ASSERT_TRUE(image.ConvertDepth(Depth8u));
  EXPECT_EQ(image.Rows()[0][0], 0);
  EXPECT_EQ(image.Rows()[0][1], 12);
  EXPECT_EQ(image.Rows()[0][2], 255);

  // Without clamping, integer targets keep the low bits of the truncated product.
  MemoryImage wide;
  ASSERT_TRUE(wide.Create(1, 1, Gray, Depth16u, TopDown));
  const uint16_t sample = 300;
  std::memcpy(wide.Rows()[0], &sample, 2);
  // The arguments are the target depth, the factor and whether to clamp. Unclamped, 300 keeps its
  // low 8 bits and gives 44.
  DepthConversion wrap(Depth8u, 1.0, false);
  MemoryImage narrow;
  wrap.ApplyTo(wide, narrow);
  EXPECT_EQ(narrow.Depth(), Depth8u);
  EXPECT_EQ(narrow.Rows()[0][0], 300 & 0xFF);

  // 8-bit to float and back through every interpreted depth keeps the samples.
  MemoryImage round;
  ASSERT_TRUE(round.Create(4, 2, Rgb, Depth8u, BottomUp));
  FillPattern(round);
  const auto picture = Picture(round);
  // Values from 0 to 255 are exact in all four depths, so the last step back to 8 bits returns the
  // original bytes.
  for (ChannelDepth depth : {Depth16u, Depth32f, Depth64f, Depth8u}) ASSERT_TRUE(round.ConvertDepth(depth));
  EXPECT_EQ(Picture(round), picture);

  DibImage dib;
  // A display image cannot hold 16 bits. Unlike a refused format conversion, which leaves the
  // image as it was, this one ends with the image invalid.
  EXPECT_FALSE(dib.ConvertDepth(Depth16u));
  EXPECT_FALSE(dib.IsValid());
}

// The sample is multiplied first. An integer target then truncates toward zero and either clamps
// to its range or keeps the low bits, while a float target stores the product whatever the clamp
// flag says. NaN has no integer value and becomes 0 in both modes.
TEST(RasterImage, DepthConversionRangeRules) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    ChannelDepth from, to;
    double scale;
    bool clamp;
    double in, out;
  } cases[] = {
      {"scaled down, truncated", Depth16u, Depth8u, 0.5, true, 301, 150},
      {"scaled up to the top", Depth8u, Depth16u, 257, true, 255, 65535},
      {"16-bit clamp", Depth64f, Depth16u, 1, true, 70000, 65535},
      {"16-bit wrap", Depth64f, Depth16u, 1, false, 70000, 70000 - 65536},
      {"negative wraps after truncation toward zero", Depth64f, Depth16u, 1, false, -2.7, 65534},
      {"negative wraps to 8 bits", Depth32f, Depth8u, 1, false, -1, 255},
      {"NaN clamps to zero", Depth32f, Depth8u, 1, true, nan, 0},
      {"NaN without clamp stores zero", Depth64f, Depth16u, 1, false, nan, 0},
      {"infinity clamps to the top", Depth64f, Depth16u, 1, true, inf, 65535},
      {"float target ignores clamp", Depth8u, Depth32f, -2, true, 200, -400},
      {"rounded to float", Depth64f, Depth32f, 1, false, 0.1, static_cast<float>(0.1)},
  };
  for (const auto& c : cases) {
    MemoryImage source;
    ASSERT_TRUE(source.Create(1, 1, Gray, c.from, TopDown));
    StoreSample(source, 0, c.in);
    MemoryImage result;
    // Traced for some cases: 301 x 0.5 = 150.5 is stored as 150; 70000 unclamped leaves 70000 -
    // 65536 = 4464; -2.7 truncates to -2, which is 65534 in 16 bits.
    DepthConversion(c.to, c.scale, c.clamp).ApplyTo(source, result);
    ASSERT_EQ(result.Depth(), c.to) << c.name;
    EXPECT_EQ(LoadSample(result, 0), c.out) << c.name;
  }
}

TEST(RasterImage, GraySamplesAtEveryDepth) {
  // Colour to gray: integers truncate, floats keep the fraction; the two weight sets differ.
  const struct {
    PixelFormat format;
    ChannelDepth depth;
    double c0, c1, c2, gray;
  } toGray[] = {
      {Bgr, Depth8u, 200, 0, 0, 22},   // 0.114 x blue
      {Rgb, Depth8u, 200, 0, 0, 42},   // 0.212671 x the first sample
      {Bgr, Depth16u, 10, 20, 30, 21},
      {Bgr, Depth32f, 10, 20, 30, static_cast<float>(0.299 * 30 + 0.587 * 20 + 0.114 * 10)},
      {Bgr, Depth64f, 10, 20, 30, 0.299 * 30 + 0.587 * 20 + 0.114 * 10},
  };
  for (const auto& c : toGray) {
    MemoryImage source;
    ASSERT_TRUE(source.Create(1, 1, c.format, c.depth, TopDown));
    StoreSample(source, 0, c.c0);
    StoreSample(source, 1, c.c1);
    StoreSample(source, 2, c.c2);
    MemoryImage gray;
    // Applied directly, the operation has separate weights for Rgb: 0.212671 x 200 = 42.5 gives
    // 42, while blue in Bgr gives 0.114 x 200 = 22.8 and so 22. ConvertFormat never meets the Rgb
    // weights, because it exchanges the channels first.
    GrayConversion().ApplyTo(source, gray);
    ASSERT_EQ(gray.Format(), Gray);
    EXPECT_EQ(LoadSample(gray, 0), c.gray) << c.format << " depth " << c.depth;
  }

  // Gray to colour copies each sample bit for bit into three channels, pixel by pixel.
  const struct {
    ChannelDepth depth;
    double first, second;
  } toColour[] = {
      {Depth8u, 200, 7}, {Depth16u, 60000, 1}, {Depth32f, -1.5, 2.25}, {Depth64f, 1e300, -0.1}};
  for (const auto& c : toColour) {
    MemoryImage source;
    ASSERT_TRUE(source.Create(2, 1, Gray, c.depth, TopDown));
    StoreSample(source, 0, c.first);
    StoreSample(source, 1, c.second);
    MemoryImage colour;
    // The inputs would expose a detour through a narrower type: 60000 exceeds a signed 16-bit
    // number, 1e300 exceeds a float, and -0.1 would lose digits in one.
    GrayToColor().ApplyTo(source, colour);
    ASSERT_EQ(colour.Format(), Rgb);
    ASSERT_EQ(colour.Depth(), c.depth);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(LoadSample(colour, k), c.first) << "depth " << c.depth;
      // Samples 3 to 5 are the second pixel, so the order is pixel by pixel and not channel by
      // channel.
      EXPECT_EQ(LoadSample(colour, 3 + k), c.second) << "depth " << c.depth;
    }
  }
}

}  // namespace

namespace {

// A move hands the pixel block over: the same rows, no copy; the source is left invalid
// and can be created again.
template <typename Image>
void ExpectMoveHandsTheBlockOver() {
  Image source;
  ASSERT_TRUE(source.Create(5, 3, Bgr, Depth8u, TopDown));
  FillPattern(source);
  const std::vector<uint8_t> before = Picture(source);
  // The address is noted before the move; finding it again in the new owner proves that the pixels
  // were not copied.
  const uint8_t* block = source.Rows()[0];
  Image moved(std::move(source));
  EXPECT_TRUE(moved.IsValid());
  EXPECT_EQ(moved.Rows()[0], block);
  EXPECT_EQ(moved.Format(), Bgr);
  EXPECT_EQ(moved.Order(), TopDown);
  EXPECT_EQ(Picture(moved), before);
  // The source must let go of the block, or two images would own and free the same memory.
  EXPECT_FALSE(source.IsValid());
  EXPECT_EQ(source.Rows(), nullptr);

  Image target;  // its own 1 x 1 block is freed
  target = std::move(moved);
  EXPECT_EQ(target.Rows()[0], block);
  EXPECT_EQ(Picture(target), before);
  EXPECT_FALSE(moved.IsValid());
  // A self-move must not free the block first and then take over nothing.
  target = std::move(target);
  EXPECT_EQ(Picture(target), before);

  // source has been without storage since the first move; Create gives it a new block with another
  // shape and row order.
  ASSERT_TRUE(source.Create(2, 2, Rgb, Depth8u, BottomUp));
  EXPECT_TRUE(source.IsValid());
}

}  // namespace

TEST(RasterImage, MovesHandThePixelBlockOver) {
  ExpectMoveHandsTheBlockOver<MemoryImage>();
  ExpectMoveHandsTheBlockOver<DibImage>();
}
