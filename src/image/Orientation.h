#pragma once
#include "image/PhotoRegion.h"
#include "image/RasterImage.h"

// The Exif orientation of a stored picture, 1..8: how it must be turned or mirrored to be
// shown as the camera was held. Every other value means 1 (stored upright).
//   1 as stored        2 mirrored left-right   3 turned 180°        4 mirrored top-bottom
//   5 transposed       6 turned 90° clockwise  7 transversed        8 turned 90° anticlockwise
namespace orientation {

// 5..8 exchange width and height.
bool SwapsSides(int orientation);

// The upright size of a storedWidth x storedHeight picture.
void UprightSize(int orientation, int storedWidth, int storedHeight, int& width, int& height);

// The stored pixel shown at upright position (x, y) of a storedWidth x storedHeight picture.
void StoredPosition(int orientation, int storedWidth, int storedHeight, int x, int y, int& storedX,
                    int& storedY);

// The upright position at which stored pixel (storedX, storedY) is shown.
void ShownPosition(int orientation, int storedWidth, int storedHeight, int storedX, int storedY,
                   int& x, int& y);

// The stored pixels that show an upright region of a storedWidth x storedHeight picture.
PhotoRegion StoredRegion(int orientation, int storedWidth, int storedHeight, const PhotoRegion& upright);

// Where an image turned upright lies in the upright photograph, from where it lay in the
// stored one (`stored`, the image being imageWidth x imageHeight as stored).
PhotoPart UprightPart(int orientation, const PhotoPart& stored, int imageWidth, int imageHeight);

// Turns the picture upright where that keeps its size (2, 3, 4), in place; true when the
// picture is now upright, false for 5..8, which need OrientInto.
bool OrientInPlace(RasterImage& image, int orientation);

// Writes the upright picture of `stored` into `upright`, re-created with the stored layout
// and row order, in one pass. False, `upright` unspecified, when it cannot be created or
// `upright` is `stored` itself.
[[nodiscard]] bool OrientInto(const RasterImage& stored, int orientation, RasterImage& upright);

}  // namespace orientation
