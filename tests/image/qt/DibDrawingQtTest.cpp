// The display bitmap drawn and drawn on through Qt: pixels read back.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "image/DibImage.h"
#include "image/DibPainter.h"
#include "platform/qt/QtDeviceContext.h"

namespace {

// Picture pixel (x, y) of a three-channel image as stored bytes.
std::array<uint8_t, 3> Bytes(const DibImage& image, int x, int y) {
  // The step of 3 bytes holds for three-channel images only; a gray image is read through
  // PictureRow directly.
  const uint8_t* p = image.PictureRow(y) + 3 * x;
  return {p[0], p[1], p[2]};
}

// Sets the pixel bytes of every row and leaves the padding alone.
void Fill(DibImage& image, uint8_t value) {
  for (int y = 0; y < image.Height(); ++y)
    std::fill(image.PictureRow(y), image.PictureRow(y) + image.Width() * image.BytesPerPixel(),
              value);
}

TEST(DibDrawingQt, StretchSamplesNearestPixelsOnly) {
  DibImage image;
  ASSERT_TRUE(image.Create(2, 1, Gray, Depth8u, TopDown));
  image.PictureRow(0)[0] = 0;
  image.PictureRow(0)[1] = 255;
  QImage target(7, 3, QImage::Format_RGB32);
  // Red has a qGray value of 87, so a column the stretch failed to paint would count as neither 0
  // nor 255 below.
  target.fill(Qt::red);
  {
    // The inner scope ends painting before target is read back. The device context uses the
    // painter, so it is declared second and destroyed first.
    QPainter painter(&target);
    platform::qt::QtDeviceContext dc(painter);
    image.DrawStretched(dc, 0, 0, 7, 3);
  }
  // Two pixels are spread over seven columns, where smoothing would produce values in between.
  // Just the two outer columns have a fixed value; where 0 changes to 255 is left open.
  for (int x = 0; x < 7; ++x) {
    const int v = qGray(target.pixel(x, 1));
    EXPECT_TRUE(v == 0 || v == 255) << "column " << x << " is " << v;
  }
  EXPECT_EQ(qGray(target.pixel(0, 0)), 0);
  EXPECT_EQ(qGray(target.pixel(6, 2)), 255);
}

// Stored bytes are shown as blue, green, red, from either row order.
TEST(DibDrawingQt, ThreeChannelsShowAsBlueGreenRedInPictureOrder) {
  for (RowOrder order : {TopDown, BottomUp}) {
    DibImage image;
    ASSERT_TRUE(image.Create(2, 2, Rgb, Depth8u, order));
    Fill(image, 0);
    image.PictureRow(0)[0] = 200;  // top-left: first byte, shown as blue
    // Byte 5 is 3 x 1 + 2, the third byte of the second pixel.
    image.PictureRow(1)[5] = 100;  // bottom-right: third byte, shown as red
    QImage target(2, 2, QImage::Format_RGB32);
    {
      QPainter painter(&target);
      platform::qt::QtDeviceContext dc(painter);
      image.DrawWhole(dc);
    }
    EXPECT_EQ(target.pixel(0, 0), qRgb(0, 0, 200)) << order;
    EXPECT_EQ(target.pixel(1, 1), qRgb(100, 0, 0)) << order;
    EXPECT_EQ(target.pixel(1, 0), qRgb(0, 0, 0)) << order;
  }
}

TEST(DibDrawingQt, PainterWritesTheImagesOwnByteOrder) {
  for (PixelFormat format : {Bgr, Rgb}) {
    DibImage image;
    ASSERT_TRUE(image.Create(8, 8, format, Depth8u, TopDown));
    Fill(image, 255);
    DibPainter painter(&image);
    // The line includes both end points, columns 1 to 6. Red must land in the third byte of a Bgr
    // pixel and the first of an Rgb pixel, so reading the bytes back through the image's format
    // gives red in both cases.
    painter.DrawLine(1, 2, 6, 2, PixelRgb{255, 0, 0});
    const auto expected = format == Bgr ? std::array<uint8_t, 3>{0, 0, 255}
                                        : std::array<uint8_t, 3>{255, 0, 0};
    for (int x = 1; x <= 6; ++x) EXPECT_EQ(Bytes(image, x, 2), expected) << x;
    EXPECT_EQ(Bytes(image, 0, 2), (std::array<uint8_t, 3>{255, 255, 255}));
    EXPECT_EQ(Bytes(image, 3, 3), (std::array<uint8_t, 3>{255, 255, 255}));
  }
}

// On a BottomUp image the painter's y counts from the bottom: y becomes height - y.
TEST(DibDrawingQt, PainterFlipsBottomUpImages) {
  DibImage image;
  ASSERT_TRUE(image.Create(6, 10, Gray, Depth8u, BottomUp));
  Fill(image, 0);
  DibPainter painter(&image);
  // The image is 10 rows high, so y = 3 is drawn in picture row 10 - 3 = 7. A gray image takes the
  // red component, here 200.
  painter.DrawLine(0, 3, 5, 3, PixelRgb{200, 0, 0});
  EXPECT_EQ(image.PictureRow(7)[2], 200);
  EXPECT_EQ(image.PictureRow(3)[2], 0);

  // The right and bottom edges are exclusive. Flipped, 10 - 4 = 6 becomes the top and 10 - 1 = 9
  // the exclusive bottom, so the frame covers rows 6 to 8 and columns 1 to 3.
  painter.DrawRectangle(platform::PixelRect{1, 1, 4, 4}, PixelRgb{90, 0, 0});
  // Rows 1..3 from the bottom edge: picture rows 6..8.
  EXPECT_EQ(image.PictureRow(6)[1], 90);
  EXPECT_EQ(image.PictureRow(8)[3], 90);
  EXPECT_EQ(image.PictureRow(7)[2], 200);  // inside the frame: not filled
  EXPECT_EQ(image.PictureRow(5)[1], 0);
}

TEST(DibDrawingQt, PainterCircleAndPolylineTouchTheirPixels) {
  DibImage image;
  ASSERT_TRUE(image.Create(20, 20, Bgr, Depth8u, TopDown));
  Fill(image, 255);
  DibPainter painter(&image);
  // With centre 10 and radius 5 the outline reaches column 5 on the left. Blue is stored as 255,
  // 0, 0 because the image is Bgr.
  painter.DrawCircle(10, 10, 5, PixelRgb{0, 0, 255});
  EXPECT_EQ(Bytes(image, 5, 9), (std::array<uint8_t, 3>{255, 0, 0}));  // left of the outline
  EXPECT_EQ(Bytes(image, 10, 10), (std::array<uint8_t, 3>{255, 255, 255}));  // centre empty
  const platform::PixelPoint chain[] = {{0, 0}, {0, 19}, {19, 19}};
  // Three points make two segments, down the left column and then along the bottom row.
  painter.DrawPolyline(chain, 3, PixelRgb{0, 255, 0});
  EXPECT_EQ(Bytes(image, 0, 10), (std::array<uint8_t, 3>{0, 255, 0}));
  EXPECT_EQ(Bytes(image, 10, 19), (std::array<uint8_t, 3>{0, 255, 0}));
  EXPECT_EQ(Bytes(image, 10, 0), (std::array<uint8_t, 3>{255, 255, 255}));  // chain stays open
}

TEST(DibDrawingQt, PainterTextLeavesInkAndHasAnExtent) {
  DibImage image;
  ASSERT_TRUE(image.Create(60, 30, Gray, Depth8u, TopDown));
  Fill(image, 255);
  DibPainter painter(&image);
  const platform::TextExtent extent = painter.TextExtent("Wall", 4);
  EXPECT_GT(extent.width, 0);
  EXPECT_GT(extent.height, 0);
  painter.DrawText("Wall", 4, 2, 2);
  int ink = 0;
  // Glyph shapes depend on the fonts installed, so the test counts pixels darker than half on the
  // white ground instead of comparing exact ones.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) ink += image.PictureRow(y)[x] < 128;
  EXPECT_GT(ink, 10);
}

TEST(DibDrawingQt, StretchCopiesAndGrab) {
  DibImage image;
  ASSERT_TRUE(image.Create(2, 2, Bgr, Depth8u, BottomUp));
  Fill(image, 0);
  image.PictureRow(0)[0] = 9;  // top-left
  DibImage copy;
  // A requested size of 0 x 0 is raised to 1 x 1 instead of being refused.
  ASSERT_TRUE(image.StretchCopyTo(0, 0, copy));
  EXPECT_EQ(copy.Width(), 1);
  EXPECT_EQ(copy.Height(), 1);

  // The same copy is reused at a new size, 2 x 2.0 = 4 each way. The marked pixel now covers
  // columns and rows 0 to 1, so (1, 1) holds 9 while (2, 1) and (1, 2) already belong to its
  // neighbours.
  ASSERT_TRUE(image.ScaledCopyTo(2.0, copy));
  EXPECT_EQ(copy.Width(), 4);
  EXPECT_EQ(copy.Order(), BottomUp);
  EXPECT_EQ(Bytes(copy, 1, 1)[0], 9);
  EXPECT_EQ(Bytes(copy, 2, 1)[0], 0);
  EXPECT_EQ(Bytes(copy, 1, 2)[0], 0);

  auto dc = copy.OpenDC();
  ASSERT_NE(dc, nullptr);
  DibImage grabbed;
  // The grab takes 3 x 3 pixels from the top left. The result is TopDown although copy is stored
  // BottomUp, and the marked pixel still lies at the top left of the picture.
  ASSERT_TRUE(grabbed.GrabFromDC(*dc, 3, 3));
  EXPECT_EQ(grabbed.Order(), TopDown);
  EXPECT_EQ(Bytes(grabbed, 0, 0)[0], 9);
  EXPECT_EQ(Bytes(grabbed, 2, 2)[0], 0);
}

}  // namespace
