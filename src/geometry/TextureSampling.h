#pragma once
#include <cstdint>
#include <vector>

#include "geometry/Homography.h"
#include "geometry/RowSplit.h"
#include "image/PhotoRegion.h"
#include "image/RasterImage.h"

// The per-pixel machinery behind the texture builds, in a plain and a vector (AVX2)
// variant that give the same bytes. Exposed so that tests can hold the two against each
// other and against the arithmetic written out.
namespace texture_sampling {

enum class Path { Scalar, Avx2 };

// Whether this processor (and its system) runs the AVX2 path.
bool Avx2Available();
// The path the builds use: AVX2 where available.
Path DefaultPath();

// Below this, a position that misses the photograph on the low side is off it.
constexpr double kEdgeTolerance = 0.001;
// Added to a bilinear sum before truncation: four equal neighbours may weigh one unit in
// the last place less than 1.
constexpr double kTruncationBias = 1e-9;

// Photograph positions of texture pixels (j0 .. j0 + count - 1, i).
void MapRow(Path path, const Homography& h, int i, int j0, int count, double* x, double* y);

// Fill texture (already created, same format and depth as the photograph, TopDown) by
// nearest or bilinear sampling through h. False, texture untouched, when the layouts do
// not match, and for bilinear sampling of samples wider than a byte: weighing their bytes
// one by one would scramble them.
bool SampleNearest(Path path, const RasterImage& photo, const Homography& h, RasterImage& texture);
bool SampleBilinear(Path path, const RasterImage& photo, const Homography& h, RasterImage& texture);
// The same where the photograph holds only `part` of a larger one (null: all of it):
// positions are taken in the whole photograph, and every pixel they read must lie in the
// part (the outline's box with a pixel around it). The texture's rows are shared out by
// `split` (null: all on this thread).
bool SampleNearestPart(Path path, const RasterImage& photo, const PhotoPart* part,
                       const Homography& h, RasterImage& texture,
                       const RowSplitter* split = nullptr);
bool SampleBilinearPart(Path path, const RasterImage& photo, const PhotoPart* part,
                        const Homography& h, RasterImage& texture,
                        const RowSplitter* split = nullptr);

// ---- Kernels (used by the sampling above) ----

// Longest row segment a kernel takes.
constexpr int kSegment = 64;

// The photograph's rows in picture order and the matrix.
struct Source {
  std::vector<const uint8_t*> rows;  // picture row y at index y
  int width = 0, height = 0, bytesPerPixel = 0;
  double h[3][3] = {};
};

// Where each pixel of a row segment reads: py -1 for outside the photograph.
struct NearestPlan {
  alignas(32) int32_t px[kSegment + 4];
  alignas(32) int32_t py[kSegment + 4];
};

// The four neighbours (y0 -1 for outside) and their weights for (x0, y0), (x0, y1),
// (x1, y0), (x1, y1).
struct BilinearPlan {
  alignas(32) int32_t x0[kSegment + 4];
  alignas(32) int32_t x1[kSegment + 4];
  alignas(32) int32_t y0[kSegment + 4];
  alignas(32) int32_t y1[kSegment + 4];
  alignas(32) double w00[kSegment + 4];
  alignas(32) double w01[kSegment + 4];
  alignas(32) double w10[kSegment + 4];
  alignas(32) double w11[kSegment + 4];
};

// Plans texture pixels (j0 .. j0 + count - 1, i) and prefetches the pixels they read.
void PlanNearestScalar(const Source&, int i, int j0, int count, NearestPlan& plan);
void PlanNearestAvx2(const Source&, int i, int j0, int count, NearestPlan& plan);
void PlanBilinearScalar(const Source&, int i, int j0, int count, BilinearPlan& plan);
void PlanBilinearAvx2(const Source&, int i, int j0, int count, BilinearPlan& plan);
void MapRowScalar(const Source&, int i, int j0, int count, double* x, double* y);
void MapRowAvx2(const Source&, int i, int j0, int count, double* x, double* y);

// Writes the planned pixels to out (count pixels); `last` tells that the segment ends the
// texture row, so no byte past it may be written.
void ReadNearest(const Source&, const NearestPlan&, int count, bool last, uint8_t* out);
void ReadBilinearScalar(const Source&, const BilinearPlan&, int count, bool last, uint8_t* out);
void ReadBilinearAvx2(const Source&, const BilinearPlan&, int count, bool last, uint8_t* out);

}  // namespace texture_sampling
