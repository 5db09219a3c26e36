#pragma once
#include <cstdint>

// A rectangle in pixels; right and bottom lie just outside it.
struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  // Edges included, right and bottom too.
  bool ContainsInclusive(int32_t x, int32_t y) const {
    return x >= left && x <= right && y >= top && y <= bottom;
  }
  bool operator==(const Rect&) const = default;
};

inline Rect RectAt(int32_t x, int32_t y, int32_t width, int32_t height) {
  return {x, y, x + width, y + height};
}

// Where a control goes: position and size in the dialog's client coordinates.
struct ControlMove {
  int32_t id = 0;
  Rect rect;
  bool operator==(const ControlMove&) const = default;
};

// The window's placement as a run leaves it: its normal (not maximised) rectangle and
// whether it was maximised.
struct WindowPlacement {
  Rect normal;
  bool maximised = false;
  bool operator==(const WindowPlacement&) const = default;
};
