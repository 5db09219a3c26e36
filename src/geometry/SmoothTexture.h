#pragma once
#include <memory>
#include <vector>

#include "geometry/Quadrangle.h"
#include "geometry/RowSplit.h"
#include "geometry/TextureSampling.h"
#include "image/PhotoRegion.h"
#include "image/RasterImage.h"

// The final build for textures smaller than the wall: a bilinear sample at one point per
// texture pixel skips photograph pixels when the wall is reduced, and fine patterns (bricks,
// tiles, railings) turn into false ones. Here every texture pixel whose footprint (the image
// of its square, from the homography's local scale) spans more than one photograph pixel
// along a texture axis is the mean of n x m bilinear samples spread evenly over that square,
// so that every pixel under the footprint counts. The samples are read on a box pyramid of
// the photograph (levels of 2 x 2 means), on the coarsest level whose pixels fit four times
// across the footprint's narrower extent, and lie at most one of that level's pixels apart.
// Samples off the photograph count as zeros, as in the bilinear build. Pixels whose
// footprint is a pixel or less are the bilinear build's bytes exactly, so a texture not
// smaller than the wall equals BuildFinalTexture. Same arguments, limits and failures as
// BuildFinalTexture, the rows shared out by `split` alike. The pyramid is built only over
// the pixels the samples can reach (a window of the photograph on the coarsest level's
// grid), and its pixels are those of a pyramid over the whole photograph; with `part`, the
// part must hold SmoothReadRegion for the texture to be the whole photograph's (what lies
// outside it is read as its nearest pixels held).
[[nodiscard]] bool BuildSmoothTexture(const RasterImage& photo,
                                      const std::vector<Point>& orderedCorners, int w, int h,
                                      RasterImage& texture, const PhotoPart* part = nullptr,
                                      const RowSplitter* split = nullptr);

// Every pixel of a photoWidth x photoHeight photograph the smooth build of a w x h texture
// (limited as the build limits it) can read, clamped to the photograph: the outline's box
// widened by half a texture pixel's footprint and the deepest level's reach. The whole
// photograph when the outline cannot be mapped.
PhotoRegion SmoothReadRegion(const std::vector<Point>& orderedCorners, int w, int h,
                             int photoWidth, int photoHeight);

// BuildSmoothTexture in steps, for a caller that must not hold its thread for the whole
// build: its stages (every row's footprints, the bilinear rows, the pyramid's levels, the
// reduced pixels) run a range of rows at a time, and the texture ends with the same bytes
// and the same result; BuildSmoothTexture runs this job in one go. The photograph and the
// texture must stay untouched until the job finishes or is dropped; the corners and the
// part are copied. The texture is created by the first bilinear step.
class SmoothTextureJob {
 public:
  SmoothTextureJob(const RasterImage& photo, const std::vector<Point>& orderedCorners, int w,
                   int h, RasterImage& texture, const PhotoPart* part = nullptr,
                   texture_sampling::Path path = texture_sampling::DefaultPath());
  ~SmoothTextureJob();
  SmoothTextureJob(const SmoothTextureJob&) = delete;
  SmoothTextureJob& operator=(const SmoothTextureJob&) = delete;

  // Up to `rows` rows of the current stage, shared out by split; the next stage begins
  // with the next call. Nothing once finished.
  void Advance(int rows, const RowSplitter* split = nullptr);
  // The remaining steps at once.
  void Finish(const RowSplitter* split = nullptr);
  bool Finished() const;
  // Once finished, BuildSmoothTexture's result; false before.
  bool Succeeded() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};
