#pragma once
#include <cstdint>

// A rectangle of a photograph in picture coordinates: columns left .. right - 1 and rows
// top .. bottom - 1, the top row first.
struct PhotoRegion {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  bool IsEmpty() const { return right <= left || bottom <= top; }
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool operator==(const PhotoRegion&) const = default;
};

// Where an image that holds only part of a photograph lies in it: the image's picture
// pixel (x, y) is the photograph's pixel (left + x, top + y).
struct PhotoPart {
  int32_t left = 0;
  int32_t top = 0;
  int32_t photoWidth = 0;  // the whole photograph
  int32_t photoHeight = 0;
};
