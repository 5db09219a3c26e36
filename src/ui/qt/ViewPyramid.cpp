#include "ui/qt/ViewPyramid.h"

#include <cmath>

#include <QPainter>

#include "image/DibImage.h"
#include "ui/ZoomView.h"

namespace {

// One level from the one above: each pixel the rounded mean of a 2 x 2 block, the last row
// or column repeated where a side is odd.
QImage Halve(const uchar* const* rows, int width, int height) {
  const int w = (width + 1) / 2;
  const int h = (height + 1) / 2;
  QImage half(w, h, QImage::Format_BGR888);
  if (half.isNull()) return half;
  for (int y = 0; y < h; ++y) {
    const uchar* a = rows[2 * y];
    const uchar* b = rows[std::min(2 * y + 1, height - 1)];
    uchar* out = half.scanLine(y);
    for (int x = 0; x < w; ++x) {
      const int x0 = 3 * (2 * x);
      const int x1 = 3 * std::min(2 * x + 1, width - 1);
      for (int c = 0; c < 3; ++c)
        out[3 * x + c] = static_cast<uchar>((a[x0 + c] + a[x1 + c] + b[x0 + c] + b[x1 + c] + 2) / 4);
    }
  }
  return half;
}

}  // namespace

void ViewPyramid::Build(const DibImage& image) {
  levels_.clear();
  shown_ = QImage();
  if (image.Format() != Bgr || image.Depth() != Depth8u || image.Width() < 2 ||
      image.Height() < 2)
    return;
  std::vector<const uchar*> rows(static_cast<size_t>(image.Height()));
  for (int y = 0; y < image.Height(); ++y) rows[static_cast<size_t>(y)] = image.PictureRow(y);
  QImage level = Halve(rows.data(), image.Width(), image.Height());
  while (!level.isNull()) {
    const bool last = level.width() <= 8 || level.height() <= 8;
    levels_.push_back(level);
    if (last) break;
    rows.resize(static_cast<size_t>(level.height()));
    const QImage& above = levels_.back();
    for (int y = 0; y < above.height(); ++y) rows[static_cast<size_t>(y)] = above.constScanLine(y);
    level = Halve(rows.data(), above.width(), above.height());
  }
}

bool ViewPyramid::Draw(QPainter& painter, const DibImage& image, const PaintPlan& plan,
                       double zoom) const {
  if (!(zoom < 1.0) || !(zoom > 0) || image.Format() != Bgr || image.Depth() != Depth8u)
    return false;
  const Rect& d = plan.destination;
  if (d.Width() <= 0 || d.Height() <= 0) return true;
  const bool same = !shown_.isNull() && zoom == shownZoom_ && plan.x0 == shownX0_ &&
                    plan.y0 == shownY0_ && plan.x1 == shownX1_ && plan.y1 == shownY1_ &&
                    d.Width() == shownW_ && d.Height() == shownH_;
  if (!same) {
    shown_ = Filter(image, plan, zoom);
    shownZoom_ = zoom;
    shownX0_ = plan.x0;
    shownY0_ = plan.y0;
    shownX1_ = plan.x1;
    shownY1_ = plan.y1;
    shownW_ = d.Width();
    shownH_ = d.Height();
  }
  painter.drawImage(QPoint(d.left, d.top), shown_);
  return true;
}

QImage ViewPyramid::Filter(const DibImage& image, const PaintPlan& plan, double zoom) const {
  const Rect& d = plan.destination;
  QImage out(d.Width(), d.Height(), QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter painter(&out);
  // The finest level the zoom still reduces: level k is 2^-k of the picture.
  int k = static_cast<int>(std::floor(std::log2(1.0 / zoom)));
  k = std::min(k, LevelCount());
  const double scale = std::ldexp(1.0, -k);
  const QRectF target(0, 0, d.Width(), d.Height());
  const QRectF source(plan.x0 * scale, plan.y0 * scale, (plan.x1 - plan.x0 + 1) * scale,
                      (plan.y1 - plan.y0 + 1) * scale);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  if (k > 0) {
    painter.drawImage(target, levels_[static_cast<size_t>(k - 1)], source);
  } else {
    // The picture itself, wrapped where it lies; bottom-up rows are drawn flipped back.
    const bool bottomUp = image.Height() > 1 && image.PictureRow(0) > image.PictureRow(1);
    const uchar* first = image.PictureRow(bottomUp ? image.Height() - 1 : 0);
    const QImage whole(first, image.Width(), image.Height(), image.RowStride(),
                       QImage::Format_BGR888);
    if (bottomUp) {
      painter.translate(0, target.top() + target.bottom());
      painter.scale(1, -1);
      const QRectF flipped(source.left(), image.Height() - source.bottom(), source.width(),
                           source.height());
      painter.drawImage(target, whole, flipped);
    } else {
      painter.drawImage(target, whole, source);
    }
  }
  return out;
}
