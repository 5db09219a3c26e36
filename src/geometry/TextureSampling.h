#pragma once
#include <cstdint>
#include <vector>

#include "geometry/Homography.h"
#include "image/RasterImage.h"

// The per-pixel machinery behind the texture builds, in a plain and a vector (AVX2)
// variant that give the same bytes. Exposed so that tests can hold the two against each
// other and against the arithmetic written out.
namespace texture_sampling {

enum class Path { Scalar, Avx2 };

// Whether this processor (and its system) runs the AVX2 path.
bool Avx2Available();
// The path the builds use.
Path DefaultPath();

// Below this, a position that misses the photograph on the low side is off it.
constexpr double kEdgeTolerance = 0.001;
// Added to a bilinear sum before truncation: four equal neighbours may weigh one unit in
// the last place less than 1.
constexpr double kTruncationBias = 1e-9;

// Photograph positions of texture pixels (j0 .. j0 + count - 1, i).
void MapRow(Path path, const Homography& h, int i, int j0, int count, double* x, double* y);

// Fill texture (already created, same format and depth as the photograph) by nearest or
// bilinear sampling through h. False, texture untouched, when the layouts do not match.
bool SampleNearest(Path path, const RasterImage& photo, const Homography& h, RasterImage& texture);
bool SampleBilinear(Path path, const RasterImage& photo, const Homography& h, RasterImage& texture);

// What a row kernel needs: the photograph's rows in picture order and the matrix.
struct Source {
  std::vector<const uint8_t*> rows;  // picture row y at index y
  int width = 0, height = 0, bytesPerPixel = 0;
  double h[3][3] = {};
};

// Row kernels: texture pixels (j0 .. j0 + count - 1, i) into out (pixel j0 first);
// `last` tells whether the segment ends the texture row (no byte past it may be written).
using RowKernel = void (*)(const Source& source, int i, int j0, int count, bool last,
                           uint8_t* out);
void NearestRowScalar(const Source&, int i, int j0, int count, bool last, uint8_t* out);
void BilinearRowScalar(const Source&, int i, int j0, int count, bool last, uint8_t* out);
void MapRowScalar(const Source&, int i, int j0, int count, double* x, double* y);
void NearestRowAvx2(const Source&, int i, int j0, int count, bool last, uint8_t* out);
void BilinearRowAvx2(const Source&, int i, int j0, int count, bool last, uint8_t* out);
void MapRowAvx2(const Source&, int i, int j0, int count, double* x, double* y);

// Longest segment a row kernel takes.
constexpr int kSegment = 64;

}  // namespace texture_sampling
