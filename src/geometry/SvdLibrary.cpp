/*
 * Exports a C-linkage entry point that runs OpenCV's decomposition and turns exceptions into a 0
 * return, so none crosses the C boundary.
 */
#include "geometry/SvdLibrary.h"

#include <opencv2/core.hpp>

extern "C" __attribute__((visibility("default"))) int orv_smallest_singular_vector(const double* m,
                                                                                   double* v) {
  try {
    // This wraps m without copying it.
    const cv::Mat mat(9, 9, CV_64F, const_cast<double*>(m));
    cv::Mat w, u, vt;
    cv::SVD::compute(mat, w, u, vt);
    if (vt.rows != 9 || vt.cols != 9 || vt.type() != CV_64F) return 0;
    for (int k = 0; k < 9; ++k) v[k] = vt.at<double>(8, k);
    return 1;
  } catch (...) {
    return 0;
  }
}
