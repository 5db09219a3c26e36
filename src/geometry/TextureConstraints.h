#pragma once
#include <cstdint>
#include <string>

// The pure parts of the texture resolution and ratio rules: the ratio slider's scale, the
// text forms of the size and ratio fields, and rounding that stays defined for any ratio.

// Slider positions 0..2048; 1024 is ratio 1.0. Above it a step is 1/256 (2048 gives 5.0),
// below it 1/1280 (0 gives 0.2), so ratios under 1 get the finer steps.
constexpr int kSliderMin = 0;
constexpr int kSliderOne = 1024;
constexpr int kSliderMax = 2048;

double RatioFromSlider(int position);
// The nearest position (rounded half up), limited to 0..2048; NaN gives 0.
int SliderFromRatio(double ratio);

// The one reader of integers typed into the dialog's fields. Reads what sscanf's "%i" (base
// 0) or "%d" (base 10) reads: leading blanks, a sign, then digits ("0x1F" hexadecimal and
// "017" octal in base 0). A number beyond int saturates to INT_MAX or INT_MIN, so that it
// counts as outside any limit instead of wrapping. False when no number starts the text;
// otherwise `end` is the index just past the number.
bool ReadFieldInteger(const std::string& text, int base, int& value, size_t& end);
// A side stepped by delta, saturating at the ends of int.
int StepSideValue(int value, int delta);

// Sizes are read as sscanf's "%i" reads them: leading blanks skipped, trailing text ignored
// ("12abc" is 12), "0x1F" hexadecimal and "017" octal. False when no number starts the text.
bool ReadSizeText(const std::string& text, int& value);
// Ratios as "%f" reads them into a 32-bit float: leading blanks skipped, trailing text
// ignored, "inf" and "nan" included; a value beyond the float's range reads as an infinity,
// one too small for it as zero (or the nearest tiny float). False when no number starts it.
bool ReadRatioText(const std::string& text, float& value);
std::string SizeText(int value);      // "%i"
std::string RatioText(double ratio);  // "%.4f"

// Rounding half up, and truncation, of a derived texture side. A quotient by a zero or
// absurd ratio may be infinite, NaN or beyond int; such values come back as a number far
// outside the texture limits (NaN as 0) instead of an undefined conversion.
int RoundSide(double v);
int RoundSideF(float v);
int TruncSide(double v);

// The model-change choices of the host.
enum ModelChange : int32_t {
  DoNotChange = 0,
  ChangeWidth = 1,
  ChangeHeight = 2,
};

// Which side stays when the ratio changes.
enum FixedSide : int32_t {
  FixWidth = 0,
  FixHeight = 1,
};

// A ratio change that keeps the fixed side changes the model's other side.
inline int32_t ModelChangeForFixedSide(int32_t fixedSide) {
  return fixedSide == FixHeight ? ChangeWidth : ChangeHeight;
}
