#pragma once
#include <vector>

#include <QImage>

class DibImage;
class QPainter;
struct PaintPlan;

// The reductions a view draws a picture from below 100 %: the picture halved again and
// again (each pixel the mean of a 2 x 2 block) down to a few pixels, made once for each
// picture handed to the view; about a third more memory than the picture itself. A paint
// at zoom z takes the nearest level that is not coarser than z and filters it bilinearly
// to the screen, so that reductions show no moire; at and above 100 % the view keeps its
// nearest-pixel drawing. The part last drawn is kept, for repaints that show the same.
class ViewPyramid {
 public:
  // Builds the levels of an 8-bit blue-green-red picture; any other picture gets none.
  void Build(const DibImage& image);
  void Clear() {
    levels_.clear();
    shown_ = QImage();
  }
  // Draws what the plan shows of the picture at the zoom; false (nothing drawn) when the
  // zoom is not a reduction or there is no picture.
  bool Draw(QPainter& painter, const DibImage& image, const PaintPlan& plan, double zoom) const;
  int LevelCount() const { return static_cast<int>(levels_.size()); }

 private:
  // Filters what the plan shows into an image of the destination's size.
  QImage Filter(const DibImage& image, const PaintPlan& plan, double zoom) const;

  std::vector<QImage> levels_;  // level 1 (half size) onwards, top-down
  // The filtered picture the last paint drew and what it showed: a repaint of the same part
  // at the same zoom (the outline, the pointer and the loupe change far more often than
  // the scroll position) copies it instead of filtering again.
  mutable QImage shown_;
  mutable int shownX0_ = 0, shownY0_ = 0, shownX1_ = -1, shownY1_ = -1, shownW_ = 0, shownH_ = 0;
  mutable double shownZoom_ = 0;
};
