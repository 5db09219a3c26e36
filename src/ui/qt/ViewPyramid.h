#pragma once
#include <cstddef>
#include <vector>

#include <QImage>

class DibImage;
class QPainter;
class ZoomView;

// The reductions a view draws a picture from below 100 %: the picture halved again and
// again (each pixel the mean of a 2 x 2 block) down to a few pixels, made once for each
// picture handed to the view; about a third more memory than the picture itself. A paint
// at zoom z takes the nearest level that is not coarser than z and filters it bilinearly
// to the screen, so that reductions show no moire. At 100 % it copies the picture's own
// pixels (what a nearest-pixel drawing shows there), so that they too are kept; above
// 100 % the view keeps its nearest-pixel drawing.
//
// The filtered part last drawn is kept: a repaint of the same part at the same zoom (the
// outline, the pointer and the loupe change far more often than the view) copies it, and
// one after a scroll filters only the strips the scroll uncovered.
class ViewPyramid {
 public:
  // Builds the levels of an 8-bit blue-green-red picture; any other picture gets none.
  void Build(const DibImage& image);
  void Clear() {
    levels_.clear();
    shown_ = QImage();
    spare_ = QImage();
  }
  // Draws what the view shows of the picture, in the view's client coordinates; false
  // (nothing drawn) when the zoom is above 100 % or there is no picture.
  bool Draw(QPainter& painter, const DibImage& image, const ZoomView& view) const;
  int LevelCount() const { return static_cast<int>(levels_.size()); }

  // The rows of one level: the picture itself (level 0) or a reduction.
  struct Level {
    const unsigned char* first = nullptr;  // the top row
    std::ptrdiff_t stride = 0;             // from one row to the next one down
    int width = 0;
    int height = 0;
  };
  // Writes the pixels (x0..x0+width-1, y0..y0+height-1) of the level reduced by scale
  // (0 < scale <= 1) into 32-bit pixels, blue, green, red, 255 in memory order: output
  // pixel (x, y) is the level bilinearly sampled at ((x + 0.5) / scale - 0.5, (y + 0.5) /
  // scale - 0.5), the edge pixels repeated outside. Any part of the output is the same as
  // where it lies in the whole, so that parts made apart join without a seam.
  static void Filter(const Level& level, double scale, int x0, int y0, int width, int height,
                     unsigned char* out, std::ptrdiff_t outStride);
  // The instruction sets Filter may use, at most, where the processor has them: every path
  // gives the same bytes, and tests hold each one to the plain code's.
  enum class VectorPaths { Plain, Sse2, Ssse3, Avx2 };
  static void LimitVectorPaths(VectorPaths most);

 private:
  Level LevelOf(const DibImage& image, int k) const;
  // Fills the zoom-space rectangle (x, y, width, height) of shown_, whose top left lies at
  // (shownX_, shownY_).
  void FilterInto(const Level& level, double scale, int x, int y, int width, int height) const;

  std::vector<QImage> levels_;  // level 1 (half size) onwards, top-down
  // The filtered picture the last paint drew, and where it lies in the picture as zoomed
  // (the screen's client area is this space shifted by the scroll or centring offset); the
  // buffer before it, reused while the size stays.
  mutable QImage shown_;
  mutable QImage spare_;
  mutable int shownX_ = 0, shownY_ = 0;
  mutable double shownZoom_ = 0;
  mutable const void* shownPicture_ = nullptr;
};
