#pragma once

// Rounding half up and the texture side limits shared by the geometry and the views.

constexpr int kMinTextureSize = 2;
constexpr int kMaxTextureSize = 2048;

// floor(v), or ceil(v) when v - floor(v) >= 0.5. Values beyond the int range saturate and
// NaN gives 0, so a degenerate ratio never converts out of range.
int RoundHalfUp(double v);
// The same in single precision: the argument is a float, floorf/ceilf decide.
int RoundHalfUpF(float v);

// Limits v to 2..2048: below 2 gives 2, above 2048 gives 2048.
int LimitTextureSize(int v);
// 2 <= v <= 2048.
bool WithinTextureLimits(int v);
