#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "image/DibImage.h"
#include "image/ImageOperation.h"
#include "image/MemoryImage.h"

namespace {

// Fills every sample of an 8-bit image with a value derived from its position.
void FillPattern(RasterImage& image) {
  const int rowBytes = image.Width() * image.BytesPerPixel();
  for (int y = 0; y < image.Height(); ++y) {
    for (int k = 0; k < rowBytes; ++k) image.PictureRow(y)[k] = static_cast<uint8_t>(y * 31 + k * 7);
  }
}

std::vector<uint8_t> Picture(const RasterImage& image) {
  std::vector<uint8_t> bytes;
  const int rowBytes = image.Width() * image.BytesPerPixel();
  for (int y = 0; y < image.Height(); ++y) {
    bytes.insert(bytes.end(), image.PictureRow(y), image.PictureRow(y) + rowBytes);
  }
  return bytes;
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
  EXPECT_EQ(memory.RowStride(), 3);
  EXPECT_EQ(dib.RowStride(), 4);
}

TEST(RasterImage, HelpersAndStrides) {
  EXPECT_EQ(ChannelCount(Gray), 1);
  EXPECT_EQ(ChannelCount(Bgr), 3);
  EXPECT_EQ(ChannelCount(FourChannel), 4);
  EXPECT_EQ(ChannelCount(static_cast<PixelFormat>(3)), -1);
  EXPECT_EQ(ChannelBytes(Depth32f), 4);
  EXPECT_EQ(ChannelBytes(Depth64f), 8);
  EXPECT_EQ(ChannelBytes(static_cast<ChannelDepth>(3)), -1);
  EXPECT_EQ(DibRowBytes(5, Rgb), 16);
  EXPECT_EQ(DibRowBytes(5, Gray), 8);
  EXPECT_EQ(DibRowBytes(5, FourChannel), 0);
  DibImage dib;
  ASSERT_TRUE(dib.Create(5, 3, Gray, Depth8u, TopDown));
  EXPECT_EQ(dib.DataSize(), 24);
}

TEST(RasterImage, CreateWithSameValuesKeepsPixels) {
  MemoryImage image;
  ASSERT_TRUE(image.Create(4, 3, Bgr, Depth8u, TopDown));
  FillPattern(image);
  const auto before = Picture(image);
  const uint8_t* block = image.Rows()[0];
  ASSERT_TRUE(image.Create(4, 3, Bgr, Depth8u, TopDown));
  EXPECT_EQ(image.Rows()[0], block);
  EXPECT_EQ(Picture(image), before);
}

TEST(RasterImage, RefusedSizesLeaveTheImageInvalidWithoutThrowing) {
  struct Case { const char* name; int width, height; PixelFormat format; ChannelDepth depth; };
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
    ASSERT_TRUE(image.Create(7, 2, Gray, Depth8u, TopDown));
    EXPECT_FALSE(image.Create(c.width, c.height, c.format, c.depth, TopDown)) << c.name;
    EXPECT_FALSE(image.IsValid()) << c.name;
    EXPECT_EQ(image.Rows(), nullptr) << c.name;
    EXPECT_EQ(image.Width(), 7) << c.name;  // the last allocated values stay readable
  }
  // A request the system cannot satisfy fails the same way.
  MemoryImage huge;
  EXPECT_FALSE(huge.Create(1 << 30, 1 << 20, FourChannel, Depth64f, TopDown));
  EXPECT_FALSE(huge.IsValid());
}

TEST(RasterImage, DisplayImageHoldsOnlyEightBitGrayAndColour) {
  DibImage dib;
  EXPECT_FALSE(dib.Create(4, 4, Rgb, Depth16u, TopDown));
  EXPECT_FALSE(dib.IsValid());
  EXPECT_FALSE(dib.Create(4, 4, FourChannel, Depth8u, TopDown));
  EXPECT_TRUE(dib.Create(4, 4, Gray, Depth8u, BottomUp));
}

TEST(RasterImage, CopyBetweenKindsCopiesPixelsOnlyAndKeepsPadding) {
  MemoryImage source;
  ASSERT_TRUE(source.Create(5, 3, Rgb, Depth8u, BottomUp));
  FillPattern(source);
  DibImage dib;
  ASSERT_TRUE(dib.Create(5, 3, Rgb, Depth8u, BottomUp));
  for (int i = 0; i < 3; ++i) dib.Rows()[i][15] = 0xAB;  // the padding byte of each row
  dib = source;
  EXPECT_EQ(Picture(dib), Picture(source));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dib.Rows()[i][15], 0xAB);

  MemoryImage back;
  back = dib;
  EXPECT_EQ(back.Width(), 5);
  EXPECT_EQ(back.RowStride(), 15);
  EXPECT_EQ(Picture(back), Picture(source));
  EXPECT_EQ(source.LockCount(), 0);
}

TEST(RasterImage, AssigningAnInvalidImageChangesNothing) {
  MemoryImage invalid;
  EXPECT_FALSE(invalid.Create(0, 0, Rgb, Depth8u, TopDown));
  MemoryImage target;
  ASSERT_TRUE(target.Create(2, 2, Gray, Depth8u, TopDown));
  FillPattern(target);
  const auto before = Picture(target);
  target = invalid;
  EXPECT_TRUE(target.IsValid());
  EXPECT_EQ(Picture(target), before);
}

TEST(RasterImage, SetRowOrderSwapsStoredRowsAndKeepsThePicture) {
  for (int kind = 0; kind < 2; ++kind) {
    MemoryImage memory;
    DibImage dib;
    RasterImage& image = kind == 0 ? static_cast<RasterImage&>(memory) : dib;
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
    EXPECT_TRUE(image.SetRowOrder(BottomUp));
    EXPECT_EQ(Picture(image), picture);
  }
}

TEST(RasterImage, FormatConversions) {
  MemoryImage gray;
  ASSERT_TRUE(gray.Create(3, 2, Gray, Depth8u, BottomUp));
  FillPattern(gray);
  const auto grayPicture = Picture(gray);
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
  ASSERT_TRUE(rgb.ConvertFormat(Bgr));
  EXPECT_EQ(rgb.PictureRow(0)[0], original[2]);
  EXPECT_EQ(rgb.PictureRow(0)[2], original[0]);
  ASSERT_TRUE(rgb.ConvertFormat(Rgb));
  EXPECT_EQ(Picture(rgb), original);

  MemoryImage four;
  ASSERT_TRUE(four.Create(2, 2, FourChannel, Depth8u, TopDown));
  EXPECT_FALSE(four.ConvertFormat(Rgb));
  EXPECT_FALSE(rgb.ConvertFormat(FourChannel));
  EXPECT_EQ(rgb.Format(), Rgb);
}

TEST(RasterImage, BgrToGrayUsesTruncatedLuminance) {
  MemoryImage image;
  ASSERT_TRUE(image.Create(1, 1, Bgr, Depth8u, TopDown));
  image.Rows()[0][0] = 10;  // blue
  image.Rows()[0][1] = 20;  // green
  image.Rows()[0][2] = 30;  // red
  ASSERT_TRUE(image.ConvertFormat(Gray));
  EXPECT_EQ(image.Format(), Gray);
  EXPECT_EQ(image.Rows()[0][0], 21);
}

TEST(RasterImage, DepthConversions) {
  MemoryImage image;
  ASSERT_TRUE(image.Create(3, 1, Gray, Depth64f, TopDown));
  const double values[] = {-3.5, 12.9, 300.0};
  std::memcpy(image.Rows()[0], values, sizeof values);
  ASSERT_TRUE(image.ConvertDepth(Depth8u));
  EXPECT_EQ(image.Rows()[0][0], 0);
  EXPECT_EQ(image.Rows()[0][1], 12);
  EXPECT_EQ(image.Rows()[0][2], 255);

  // Without clamping, integer targets keep the low bits of the truncated product.
  MemoryImage wide;
  ASSERT_TRUE(wide.Create(1, 1, Gray, Depth16u, TopDown));
  const uint16_t sample = 300;
  std::memcpy(wide.Rows()[0], &sample, 2);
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
  for (ChannelDepth depth : {Depth16u, Depth32f, Depth64f, Depth8u}) ASSERT_TRUE(round.ConvertDepth(depth));
  EXPECT_EQ(Picture(round), picture);

  DibImage dib;
  EXPECT_FALSE(dib.ConvertDepth(Depth16u));
  EXPECT_FALSE(dib.IsValid());
}

}  // namespace
