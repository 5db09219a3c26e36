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
// nearest-pixel drawing.
class ViewPyramid {
 public:
  // Builds the levels of an 8-bit blue-green-red picture; any other picture gets none.
  void Build(const DibImage& image);
  void Clear() { levels_.clear(); }
  // Draws what the plan shows of the picture at the zoom; false (nothing drawn) when the
  // zoom is not a reduction or there is no picture.
  bool Draw(QPainter& painter, const DibImage& image, const PaintPlan& plan, double zoom) const;
  int LevelCount() const { return static_cast<int>(levels_.size()); }

 private:
  std::vector<QImage> levels_;  // level 1 (half size) onwards, top-down
};
