// Photographs turned upright by their Exif orientation: every value, in place and into a
// new image, against the orientations' definitions written out.
#include <gtest/gtest.h>

#include <cstring>

#include "image/MemoryImage.h"
#include "image/Orientation.h"

namespace {

// Where stored pixel (sx, sy) of a w x h picture is shown, by the definitions: which side
// the stored first row and first column are shown at.
void ShownAt(int orientation, int w, int h, int sx, int sy, int& x, int& y) {
  switch (orientation) {
    case 2: x = w - 1 - sx, y = sy; break;          // row 0 top, column 0 right
    case 3: x = w - 1 - sx, y = h - 1 - sy; break;  // row 0 bottom, column 0 right
    case 4: x = sx, y = h - 1 - sy; break;          // row 0 bottom, column 0 left
    case 5: x = sy, y = sx; break;                  // row 0 left, column 0 top
    case 6: x = h - 1 - sy, y = sx; break;          // row 0 right, column 0 top
    case 7: x = h - 1 - sy, y = w - 1 - sx; break;  // row 0 right, column 0 bottom
    case 8: x = sy, y = w - 1 - sx; break;          // row 0 left, column 0 bottom
    default: x = sx, y = sy; break;
  }
}

uint8_t Sample(int x, int y, int channel) { return static_cast<uint8_t>(x * 16 + y * 3 + channel * 101); }

// A stored picture whose upright form holds Sample(x, y, c) at every position.
void MakeStored(int orientation, int w, int h, PixelFormat format, RowOrder order, MemoryImage& stored) {
  ASSERT_TRUE(stored.Create(w, h, format, Depth8u, order));
  const int n = stored.BytesPerPixel();
  for (int sy = 0; sy < h; ++sy)
    for (int sx = 0; sx < w; ++sx) {
      int x = 0, y = 0;
      ShownAt(orientation, w, h, sx, sy, x, y);
      for (int c = 0; c < n; ++c) stored.PictureRow(sy)[sx * n + c] = Sample(x, y, c);
    }
}

void ExpectUpright(const RasterImage& image, int w, int h) {
  ASSERT_EQ(image.Width(), w);
  ASSERT_EQ(image.Height(), h);
  const int n = image.BytesPerPixel();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < n; ++c)
        ASSERT_EQ(image.PictureRow(y)[x * n + c], Sample(x, y, c)) << x << "," << y;
}

TEST(Orientation, EveryValueTurnsTheStoredPictureUpright) {
  // Odd sizes and more than one tile, so that the tiled walk meets its edges.
  const struct {
    int w, h;
  } sizes[] = {{5, 3}, {131, 70}};
  for (const auto size : sizes) {
    for (PixelFormat format : {Gray, Bgr}) {
      for (RowOrder order : {TopDown, BottomUp}) {
        for (int o = 1; o <= 8; ++o) {
          SCOPED_TRACE(::testing::Message() << "orientation " << o << " " << size.w << "x" << size.h
                                            << " format " << format << " order " << order);
          MemoryImage stored;
          MakeStored(o, size.w, size.h, format, order, stored);
          int w = 0, h = 0;
          orientation::UprightSize(o, size.w, size.h, w, h);
          EXPECT_EQ(orientation::SwapsSides(o), o >= 5);

          MemoryImage upright;
          ASSERT_TRUE(orientation::OrientInto(stored, o, upright));
          EXPECT_EQ(upright.Order(), order);
          ExpectUpright(upright, w, h);

          MemoryImage inPlace;
          inPlace.CopyFrom(stored);
          EXPECT_EQ(orientation::OrientInPlace(inPlace, o), o <= 4);
          if (o <= 4) ExpectUpright(inPlace, w, h);

          // StoredPosition names the stored pixel every upright position shows.
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
              int sx = -1, sy = -1;
              orientation::StoredPosition(o, size.w, size.h, x, y, sx, sy);
              int bx = -1, by = -1;
              ShownAt(o, size.w, size.h, sx, sy, bx, by);
              ASSERT_TRUE(bx == x && by == y) << x << "," << y;
            }
        }
      }
    }
  }
}

TEST(Orientation, ValuesOutsideOneToEightLeaveThePictureAsStored) {
  MemoryImage stored;
  MakeStored(1, 4, 3, Bgr, TopDown, stored);
  for (int o : {0, 9, -1, 65535}) {
    MemoryImage upright;
    ASSERT_TRUE(orientation::OrientInto(stored, o, upright));
    ExpectUpright(upright, 4, 3);
    EXPECT_TRUE(orientation::OrientInPlace(stored, o));
    ExpectUpright(stored, 4, 3);
  }
  EXPECT_FALSE(orientation::OrientInto(stored, 6, stored));
}

}  // namespace
