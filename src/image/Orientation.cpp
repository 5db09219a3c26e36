#include "image/Orientation.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace orientation {

namespace {

int Valid(int orientation) { return orientation >= 1 && orientation <= 8 ? orientation : 1; }

// Upright (x, y) reads stored (x0 + dxx * x + dxy * y, y0 + dyx * x + dyy * y).
struct Walk {
  int x0, dxx, dxy, y0, dyx, dyy;
};

Walk WalkFor(int orientation, int w, int h) {
  switch (Valid(orientation)) {
    case 2:
      return {w - 1, -1, 0, 0, 0, 1};
    case 3:
      return {w - 1, -1, 0, h - 1, 0, -1};
    case 4:
      return {0, 1, 0, h - 1, 0, -1};
    case 5:
      return {0, 0, 1, 0, 1, 0};
    case 6:
      return {0, 0, 1, h - 1, -1, 0};
    case 7:
      return {w - 1, 0, -1, h - 1, -1, 0};
    case 8:
      return {w - 1, 0, -1, 0, 1, 0};
    default:
      return {0, 1, 0, 0, 0, 1};
  }
}

// Pixel k of `from` reversed into pixel width - 1 - k of `to` (distinct rows).
void ReverseInto(const uint8_t* from, uint8_t* to, int width, int n) {
  if (n == 3) {
    for (int a = 0, b = width - 1; a < width; ++a, --b) {
      to[3 * b] = from[3 * a];
      to[3 * b + 1] = from[3 * a + 1];
      to[3 * b + 2] = from[3 * a + 2];
    }
  } else if (n == 1) {
    for (int a = 0, b = width - 1; a < width; ++a, --b) to[b] = from[a];
  } else {
    for (int a = 0, b = width - 1; a < width; ++a, --b) std::memcpy(to + b * n, from + a * n, n);
  }
}

// One upright row segment [x0, x1) of row y, N bytes a pixel: a transposing orientation
// walks down (or up) a stored column, so the caller keeps segments short enough that the
// stored rows they touch stay in the cache.
template <int N>
void CopySegment(const std::vector<const uint8_t*>& stored, const Walk& walk, int y, int x0, int x1,
                 uint8_t* out, int n) {
  const int bytes = N > 0 ? N : n;
  const int sx0 = walk.x0 + walk.dxx * x0 + walk.dxy * y;
  const int sy0 = walk.y0 + walk.dyx * x0 + walk.dyy * y;
  const uint8_t* const* rows = stored.data();
  for (int x = x0; x < x1; ++x) {
    const int k = x - x0;
    const uint8_t* from = rows[sy0 + walk.dyx * k] + (sx0 + walk.dxx * k) * bytes;
    uint8_t* to = out + x * bytes;
    if constexpr (N == 3) {
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
    } else {
      std::memcpy(to, from, bytes);
    }
  }
}

}  // namespace

bool SwapsSides(int orientation) { return Valid(orientation) >= 5; }

void ShownPosition(int orientation, int storedWidth, int storedHeight, int storedX, int storedY,
                   int& x, int& y) {
  // The walk from upright to stored is a signed exchange of the axes; its inverse is the
  // walk of the inverse orientation (6 and 8 undo each other, the others themselves) over
  // the upright size.
  const int o = Valid(orientation);
  const int inverse = o == 6 ? 8 : o == 8 ? 6 : o;
  int width = 0, height = 0;
  UprightSize(o, storedWidth, storedHeight, width, height);
  StoredPosition(inverse, width, height, storedX, storedY, x, y);
}

void UprightSize(int orientation, int storedWidth, int storedHeight, int& width, int& height) {
  width = SwapsSides(orientation) ? storedHeight : storedWidth;
  height = SwapsSides(orientation) ? storedWidth : storedHeight;
}

void StoredPosition(int orientation, int storedWidth, int storedHeight, int x, int y, int& storedX,
                    int& storedY) {
  const Walk walk = WalkFor(orientation, storedWidth, storedHeight);
  storedX = walk.x0 + walk.dxx * x + walk.dxy * y;
  storedY = walk.y0 + walk.dyx * x + walk.dyy * y;
}

PhotoRegion StoredRegion(int orientation, int storedWidth, int storedHeight, const PhotoRegion& upright) {
  if (upright.IsEmpty()) return upright;
  int ax = 0, ay = 0, bx = 0, by = 0;
  StoredPosition(orientation, storedWidth, storedHeight, upright.left, upright.top, ax, ay);
  StoredPosition(orientation, storedWidth, storedHeight, upright.right - 1, upright.bottom - 1, bx,
                 by);
  return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx) + 1, std::max(ay, by) + 1};
}

PhotoPart UprightPart(int orientation, const PhotoPart& stored, int imageWidth, int imageHeight) {
  PhotoPart upright;
  UprightSize(orientation, stored.photoWidth, stored.photoHeight, upright.photoWidth,
              upright.photoHeight);
  // The part's upright top-left corner is the least upright position its stored corners
  // show at.
  upright.left = upright.photoWidth;
  upright.top = upright.photoHeight;
  for (int sx : {stored.left, stored.left + imageWidth - 1}) {
    for (int sy : {stored.top, stored.top + imageHeight - 1}) {
      int x = 0, y = 0;
      ShownPosition(orientation, stored.photoWidth, stored.photoHeight, sx, sy, x, y);
      upright.left = std::min(upright.left, x);
      upright.top = std::min(upright.top, y);
    }
  }
  return upright;
}

bool OrientInPlace(RasterImage& image, int orientation) {
  const int o = Valid(orientation);
  if (o >= 5) return false;
  if (o == 1 || !image.IsValid()) return true;
  const int n = image.BytesPerPixel();
  const int w = image.Width();
  const int h = image.Height();
  const size_t bytes = static_cast<size_t>(w) * n;
  std::vector<uint8_t> spare(bytes);
  if (o == 2) {
    for (int y = 0; y < h; ++y) {
      std::memcpy(spare.data(), image.PictureRow(y), bytes);
      ReverseInto(spare.data(), image.PictureRow(y), w, n);
    }
    return true;
  }
  // 3 and 4 exchange picture rows top with bottom, 3 reversing each as it moves.
  for (int a = 0, b = h - 1; a <= b; ++a, --b) {
    uint8_t* top = image.PictureRow(a);
    uint8_t* bottom = image.PictureRow(b);
    std::memcpy(spare.data(), top, bytes);
    if (o == 4) {
      std::memcpy(top, bottom, bytes);
      std::memcpy(bottom, spare.data(), bytes);
    } else if (a == b) {
      ReverseInto(spare.data(), top, w, n);
    } else {
      ReverseInto(bottom, top, w, n);
      ReverseInto(spare.data(), bottom, w, n);
    }
  }
  return true;
}

bool OrientInto(const RasterImage& stored, int orientation, RasterImage& upright) {
  if (!stored.IsValid() || &stored == &upright) return false;
  int width = 0;
  int height = 0;
  UprightSize(orientation, stored.Width(), stored.Height(), width, height);
  const int n = stored.BytesPerPixel();
  if (n <= 0) return false;
  if (!upright.Create(width, height, stored.Format(), stored.Depth(), stored.Order())) return false;
  std::vector<const uint8_t*> rows(stored.Height());
  for (int y = 0; y < stored.Height(); ++y) rows[y] = stored.PictureRow(y);
  const Walk walk = WalkFor(orientation, stored.Width(), stored.Height());
  // Tiles of upright rows and columns: a transposing walk reads kTile stored rows per
  // segment, which stay in the cache for the kTile upright rows of the band.
  constexpr int kTile = 64;
  for (int y0 = 0; y0 < height; y0 += kTile) {
    const int y1 = std::min(height, y0 + kTile);
    for (int x0 = 0; x0 < width; x0 += kTile) {
      const int x1 = std::min(width, x0 + kTile);
      for (int y = y0; y < y1; ++y) {
        uint8_t* out = upright.PictureRow(y);
        switch (n) {
          case 1:
            CopySegment<1>(rows, walk, y, x0, x1, out, n);
            break;
          case 3:
            CopySegment<3>(rows, walk, y, x0, x1, out, n);
            break;
          case 4:
            CopySegment<4>(rows, walk, y, x0, x1, out, n);
            break;
          default:
            CopySegment<0>(rows, walk, y, x0, x1, out, n);
            break;
        }
      }
    }
  }
  return true;
}

}  // namespace orientation
