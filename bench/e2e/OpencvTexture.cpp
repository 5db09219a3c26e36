// The peer of `orv texture`: the least an OpenCV program does for the same job. Reads the
// photograph, maps the texture rectangle onto the four corners (top-left, top-right,
// bottom-right, bottom-left) with warpPerspective, bilinear, on OpenCV's default threads,
// and writes the texture as a JPEG of quality 95.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

int main(int argc, char** argv) {
  if (argc != 9) {
    std::fprintf(stderr, "usage: bench_e2e_opencv PHOTO OUT W H X,Y X,Y X,Y X,Y\n");
    return 2;
  }
  const cv::Mat photo = cv::imread(argv[1], cv::IMREAD_COLOR);
  if (photo.empty()) return 1;
  const int w = std::atoi(argv[3]);
  const int h = std::atoi(argv[4]);
  std::vector<cv::Point2f> corners;
  for (int k = 0; k < 4; ++k) {
    float x = 0, y = 0;
    if (std::sscanf(argv[5 + k], "%f,%f", &x, &y) != 2) return 2;
    corners.emplace_back(x, y);
  }
  const std::vector<cv::Point2f> rectangle = {
      {0, 0}, {float(w - 1), 0}, {float(w - 1), float(h - 1)}, {0, float(h - 1)}};
  const cv::Mat m = cv::getPerspectiveTransform(rectangle, corners);
  cv::Mat texture;
  cv::warpPerspective(photo, texture, m, cv::Size(w, h), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                      cv::BORDER_CONSTANT, cv::Scalar());
  return cv::imwrite(argv[2], texture, {cv::IMWRITE_JPEG_QUALITY, 95}) ? 0 : 1;
}
