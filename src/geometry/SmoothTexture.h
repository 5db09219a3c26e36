#pragma once
#include <vector>

#include "geometry/Quadrangle.h"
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
// BuildFinalTexture; with `part`, the pyramid covers the part held and samples outside it
// but inside the photograph take its nearest edge pixels, so the part should hold the
// footprints too.
[[nodiscard]] bool BuildSmoothTexture(const RasterImage& photo,
                                      const std::vector<Point>& orderedCorners, int w, int h,
                                      RasterImage& texture, const PhotoPart* part = nullptr);
