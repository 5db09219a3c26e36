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
// n and m being the footprint's extents along the two axes rounded up, so that the samples
// lie at most a photograph pixel apart and every pixel under the footprint counts. Samples
// off the photograph count as zeros, as in the bilinear build. Pixels whose footprint is a
// pixel or less are the bilinear build's bytes exactly, so a texture not smaller than the
// wall equals BuildFinalTexture. Same arguments, limits and failures as BuildFinalTexture;
// with `part`, samples outside the part held but inside the photograph take the part's
// nearest edge pixels, so the part should hold the footprints too.
[[nodiscard]] bool BuildSmoothTexture(const RasterImage& photo,
                                      const std::vector<Point>& orderedCorners, int w, int h,
                                      RasterImage& texture, const PhotoPart* part = nullptr);
