#pragma once
// The one entry point of the shared object that holds OpenCV's singular value decomposition.
// Homography estimation loads it on first use, so that a process that never estimates one
// never loads OpenCV's core and what it links (LAPACK, BLAS, TBB, OpenGL, X11).

// Looked up by this name.
#define ORV_SVD_ENTRY_POINT "orv_smallest_singular_vector"

// The right singular vector of the smallest singular value of the 9 x 9 matrix m (row by
// row), as cv::SVD::compute gives it: row 8 of its V transposed, into v. Nonzero when the
// decomposition ran and gave a 9 x 9 matrix of doubles.
extern "C" int orv_smallest_singular_vector(const double* m, double* v);
using OrvSmallestSingularVector = decltype(&orv_smallest_singular_vector);
