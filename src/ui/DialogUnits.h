#pragma once

// Dialog units: a quarter of the dialog font's average character width horizontally and an
// eighth of its height vertically, so a dialog's layout scales with its font.
struct DialogUnits {
  int baseX = 6;   // average character width in pixels
  int baseY = 13;  // character height in pixels

  // Pixels of a horizontal or vertical length in dialog units, rounded to the nearest.
  int ToPixelsX(int units) const { return Scale(units, baseX, 4); }
  int ToPixelsY(int units) const { return Scale(units, baseY, 8); }

  // The average character width from the width of the 52 letters A..Z, a..z, rounded.
  static int AverageCharWidth(int widthOf52Letters) { return (widthOf52Letters / 26 + 1) / 2; }

 private:
  static int Scale(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : -((-product + half) / denominator));
  }
};
