#pragma once
#include <cstdint>
#include <vector>

#include "geometry/Quadrangle.h"
#include "geometry/RowSplit.h"
#include "image/PhotoRegion.h"
#include "image/RasterImage.h"

#include "geometry/TextureSampling.h"

// The smooth build's inner loop, in a plain (SSE2) and an AVX2 variant that give the same
// bytes: up to four neighbouring texture pixels with the same samples are averaged side by
// side, the positions of their samples worked out in one vector, each pixel's sum still
// taken sample by sample in the order of the plain build.
namespace smooth_kernel {

// One level of the box pyramid as the kernel reads it: the level's pixel (left + X, top + Y)
// at rows[Y] + X * bytes per pixel, for X < width, Y < height; fullWidth x fullHeight is
// the level's size over the whole photograph.
struct LevelView {
  const uint8_t* const* rows = nullptr;
  int left = 0, top = 0, width = 0, height = 0;
  int fullWidth = 0, fullHeight = 0;
};

// Texture pixels (j .. j + count - 1, i), 1 <= count <= 4, each the mean of n x rows
// bilinear samples of a level of scale 1 / inverse, through the homography m (texture to
// photograph) of a photoWidth x photoHeight photograph.
struct Run {
  double m[3][3] = {};
  double photoWidth = 0, photoHeight = 0;
  double inverse = 1;
  int j = 0, i = 0, count = 1, n = 1, rows = 1;
};

// Writes the run's pixels to out (its first pixel), bytesPerPixel 1, 3 or 4.
void AverageRunSse2(int bytesPerPixel, const Run& run, const LevelView& level, uint8_t* out);
void AverageRunAvx2(int bytesPerPixel, const Run& run, const LevelView& level, uint8_t* out);

// For texture pixels (0 .. w - 1, i): the lengths of the derivatives of (X / Z, Y / Z) along
// j and along i, as square roots of the sums of squares (within a few units in the last
// place of hypot's); NaN where a squared length lies outside (1e-250, 1e250).
void RowExtentsSse2(const double (&m)[3][3], int i, int w, double* along, double* across);
void RowExtentsAvx2(const double (&m)[3][3], int i, int w, double* along, double* across);
// The same squared, computed as ((m00 - x m20)^2 + (m10 - y m20)^2) / Z^2 (and with m01,
// m11, m21 across), x = X / Z, y = Y / Z, whatever their size.
void RowSquaresSse2(const double (&m)[3][3], int i, int w, double* along2, double* across2);
void RowSquaresAvx2(const double (&m)[3][3], int i, int w, double* along2, double* across2);

// BuildSmoothTexture on the given path (the AVX2 one only where the processor has it).
[[nodiscard]] bool BuildSmoothTextureOn(texture_sampling::Path path, const RasterImage& photo,
                                        const std::vector<Point>& orderedCorners, int w, int h,
                                        RasterImage& texture, const PhotoPart* part = nullptr,
                                        const RowSplitter* split = nullptr);

}  // namespace smooth_kernel
