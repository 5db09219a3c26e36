// What the display bitmap hands a device context: which part of which pixels, in picture
// order, without a drawing backend.
#include <gtest/gtest.h>

#include <vector>

#include "image/DibImage.h"
#include "image/DibPainter.h"
#include "image/MemoryImage.h"

namespace {

using platform::PixelBlock;
using platform::PixelRect;

// One recorded StretchCopy call. topRow is a copy of the bytes, taken during the call, so a test
// can still compare them after the drawing function has returned, whatever then becomes of the
// pixels that block refers to.
struct CopyCall {
  PixelRect destination;
  PixelRect source;
  PixelBlock block;
  std::vector<uint8_t> topRow;  // picture row 0 of the block as it was handed over
};

// Only StretchCopy records anything. The other overrides are empty answers: ReadPixels reports
// failure and MeasureText an empty extent, so a test here sees pixel copies and nothing else.
class RecordingDC : public platform::DeviceContext {
 public:
  void StretchCopy(const PixelRect& destination, const PixelBlock& block,
                   const PixelRect& source) override {
    CopyCall call{destination, source, block, {}};
    // The length is the pixel bytes, not the stride: three pixels of three bytes give 9 bytes even
    // where the stored row is 12 long.
    call.topRow.assign(block.Row(0), block.Row(0) + block.width * block.BytesPerPixel());
    copies.push_back(call);
  }
  bool ReadPixels(int, int, const PixelBlock&) override { return false; }
  void FillSolid(const PixelRect&, platform::Colour) override {}
  void Frame(const PixelRect&, platform::Colour) override {}
  void SetPen(platform::Colour) override {}
  void MoveTo(int, int) override {}
  void LineTo(int, int) override {}
  void Polyline(const platform::PixelPoint*, int) override {}
  void Ellipse(const PixelRect&, platform::Colour) override {}
  void Arc(const PixelRect&) override {}
  void SetTextColour(platform::Colour) override {}
  void DrawText(int, int, const std::string&) override {}
  void DrawTextCentred(const PixelRect&, const std::string&) override {}
  platform::TextExtent MeasureText(const std::string&) override { return {}; }

  std::vector<CopyCall> copies;
};

// Byte i of picture row y holds y * 16 + i, cut to 8 bits. Writing through PictureRow makes the
// picture the same for both row orders, though the rows are stored differently.
DibImage MakeImage(int w, int h, PixelFormat format, RowOrder order) {
  DibImage image;
  EXPECT_TRUE(image.Create(w, h, format, Depth8u, order));
  for (int y = 0; y < h; ++y) {
    for (int i = 0; i < w * ChannelCount(format); ++i) image.PictureRow(y)[i] = uint8_t(y * 16 + i);
  }
  return image;
}

TEST(DibDrawing, ClippedCornersAreLimitedToThePicture) {
  DibImage image = MakeImage(100, 50, Bgr, TopDown);
  RecordingDC dc;
  // The corners are inclusive: -5 to 10000 is limited to columns 0 to 99 and rows 0 to 49, which
  // the source rectangle gives with exclusive ends, 100 and 50. The destination keeps its full
  // size: 3 + 200 = 203 and 4 + 100 = 104.
  image.DrawClipped(dc, 3, 4, -5, -5, 10000, 10000, 200, 100);
  ASSERT_EQ(dc.copies.size(), 1u);
  EXPECT_EQ(dc.copies[0].source, (PixelRect{0, 0, 100, 50}));
  EXPECT_EQ(dc.copies[0].destination, (PixelRect{3, 4, 203, 104}));

  // Corners already inside the picture only become exclusive ends: 19 turns into 20 and 29 into
  // 30.
  image.DrawClipped(dc, 0, 0, 10, 20, 19, 29, 40, 40);
  EXPECT_EQ(dc.copies[1].source, (PixelRect{10, 20, 20, 30}));
}

TEST(DibDrawing, BlitSourceOriginIsLimitedToThePicture) {
  DibImage image = MakeImage(10, 8, Gray, TopDown);
  RecordingDC dc;
  // The origin -3 becomes column 0, and 100 becomes row 7, the last of 8. The extent stays 5 x 5,
  // so the source rows read 7 to 12.
  image.BlitTo(dc, 1, 2, 5, 5, -3, 100);
  ASSERT_EQ(dc.copies.size(), 1u);
  EXPECT_EQ(dc.copies[0].source, (PixelRect{0, 7, 5, 12}));
  EXPECT_EQ(dc.copies[0].destination, (PixelRect{1, 2, 6, 7}));
}

TEST(DibDrawing, InvalidImageDrawsNothing) {
  DibImage image;
  // A refused Create leaves the image invalid, and each drawing call must then return before it
  // reaches the device context.
  EXPECT_FALSE(image.Create(4, 4, FourChannel, Depth8u, TopDown));
  RecordingDC dc;
  image.DrawWhole(dc);
  image.DrawClipped(dc, 0, 0, 0, 0, 3, 3, 4, 4);
  image.BlitTo(dc, 0, 0, 4, 4, 0, 0);
  EXPECT_TRUE(dc.copies.empty());
  EXPECT_FALSE(image.Create(4, 4, Rgb, Depth16u, TopDown));
  image.DrawAt(dc, 0, 0);
  EXPECT_TRUE(dc.copies.empty());
}

// Picture row 0 is the top row whatever the storage order; three channels are handed over
// as blue, green, red whatever the format says.
TEST(DibDrawing, BlockIsInPictureOrder) {
  for (RowOrder order : {TopDown, BottomUp}) {
    for (PixelFormat format : {Rgb, Bgr, Gray}) {
      DibImage image = MakeImage(5, 3, format, order);
      const PixelBlock block = image.Block();
      // Pointers are compared here, not bytes: the block refers to the image's own rows and copies
      // nothing.
      EXPECT_EQ(block.Row(0), image.PictureRow(0));
      EXPECT_EQ(block.Row(2), image.PictureRow(2));
      EXPECT_EQ(block.kind, format == Gray ? platform::PixelKind::Gray8
                                           : platform::PixelKind::Bgr24);
    }
  }
}

TEST(DibDrawing, RasterImageIsDrawnFromATopDownCopy) {
  MemoryImage image;
  ASSERT_TRUE(image.Create(3, 2, Rgb, Depth8u, BottomUp));
  for (int y = 0; y < 2; ++y)
    for (int i = 0; i < 9; ++i) image.PictureRow(y)[i] = uint8_t(10 * y + i);
  RecordingDC dc;
  // The source is stored bottom row first, so topRow holding 0 to 8 and not 10 to 18 shows that
  // the rows were put into picture order. The bytes within a pixel stay as they were, although the
  // block is labelled Bgr24.
  DibImage::DrawRasterToDC(image, dc, 1, 1, 6, 4);
  ASSERT_EQ(dc.copies.size(), 1u);
  EXPECT_EQ(dc.copies[0].block.stride, 12);  // 9 bytes padded to 12
  EXPECT_EQ(dc.copies[0].block.kind, platform::PixelKind::Bgr24);
  EXPECT_EQ(dc.copies[0].topRow, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(dc.copies[0].destination, (PixelRect{1, 1, 7, 5}));

  MemoryImage wide;
  ASSERT_TRUE(wide.Create(3, 2, Rgb, Depth16u, TopDown));
  // A display image refuses 16-bit samples, so nothing is drawn and the count stays at 1.
  DibImage::DrawRasterToDC(wide, dc, 0, 0, 3, 2);
  EXPECT_EQ(dc.copies.size(), 1u);
}

// An Rgb image gets red and blue exchanged, because the device writes blue first and the stored
// bytes must come out red first. Gray takes the red component for all three, so 77, 1, 2 gives 77
// throughout; a format the painter cannot draw on gives black.
TEST(DibDrawing, PainterColourFollowsTheImageFormat) {
  const PixelRgb red{255, 0, 0};
  EXPECT_EQ(DibPainter::DeviceColour(Bgr, red), (platform::Colour{255, 0, 0}));
  EXPECT_EQ(DibPainter::DeviceColour(Rgb, red), (platform::Colour{0, 0, 255}));
  EXPECT_EQ(DibPainter::DeviceColour(Gray, PixelRgb{77, 1, 2}), (platform::Colour{77, 77, 77}));
  EXPECT_EQ(DibPainter::DeviceColour(FourChannel, red), (platform::Colour{0, 0, 0}));
}

}  // namespace
