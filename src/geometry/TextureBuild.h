#pragma once
#include <vector>

#include "geometry/Quadrangle.h"
#include "geometry/RowSplit.h"
#include "image/PhotoRegion.h"
#include "image/RasterImage.h"

// The two builds of the texture from the outline. Texture pixel (j, i) is mapped by the
// homography from the texture rectangle (0, 0), (w-1, 0), (w-1, h-1), (0, h-1) onto the
// ordered corners, position (x, y) = (X / Z, Y / Z) of H * (j, i, 1). A position outside
// the photograph gives a pixel of zeros; one that misses it by less than 0.001 pixel on
// the low side counts as on its edge, so an outline on the border keeps its border pixels.
// The texture is re-created w x h with the photograph's format and depth, TopDown.
//
// Both return false, leaving the texture unspecified, for fewer than four ordered corners,
// an invalid photograph, a failed estimation or allocation, and an outline whose
// projective denominator Z is 0 or changes sign over the texture (a self-intersecting or
// non-convex outline): the caller reports these as a failed construction.

// With `part`, the photograph holds only that part of a larger one, which must contain
// OutlineReadRegion of the corners; the texture is the same as from the whole photograph.

// Nearest pixel (rounding half up), at the sampling size w x h; false for a side below 2.
// The rows are shared out by `split` as in the final build.
[[nodiscard]] bool BuildPreviewTexture(const RasterImage& photo,
                                       const std::vector<Point>& orderedCorners, int w, int h,
                                       RasterImage& texture, const PhotoPart* part = nullptr,
                                       const RowSplitter* split = nullptr);
// Bilinear, at w x h each limited to 2..2048; false for a photograph with samples wider
// than 8 bits. Each byte is the sum in double of the four
// neighbours' bytes weighted (1-u)(1-v), (1-u)v, u(1-v), uv in this order, truncated
// (after adding 1e-9, so that four equal neighbours keep their value). The texture's rows
// are shared out by `split` (null: all on this thread), with the same bytes.
[[nodiscard]] bool BuildFinalTexture(const RasterImage& photo,
                                     const std::vector<Point>& orderedCorners, int w, int h,
                                     RasterImage& texture, const PhotoPart* part = nullptr,
                                     const RowSplitter* split = nullptr);

// For a final (bilinear) build of a w x h texture, limited as it limits them: for each
// texture row i, one past the lowest photograph row the build's samples of that row can
// read (not clamped to the photograph), into `below` (h entries). A row maps onto a line
// segment of the photograph, lowest at one of its ends; two rows are added for the lower
// neighbours and the rounding of positions. False, when the build would fail or a position
// is not finite: then any row may be read.
bool FinalBuildRowReach(const std::vector<Point>& orderedCorners, int w, int h,
                        std::vector<int64_t>& below);

// Every photograph pixel either build of an outline with these corners can read: their
// bounding box with two pixels around it, for positions that rounding puts a hair outside
// and for the right and lower neighbours of bilinear sampling. Not clamped to the photograph.
PhotoRegion OutlineReadRegion(const Point* corners, int count);
