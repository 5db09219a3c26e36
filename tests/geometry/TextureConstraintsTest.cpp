/*
 * Checks the conversions behind a texture size form: slider position to ratio and back, field text
 * to numbers and back, a quotient to a whole side length, and the fixed side to the side that
 * changes. Each test calls free functions with literal values, so the tests share no state and
 * need no order. Infinities, NaN and numbers beyond int must still come out as defined values,
 * because the size limits can only refuse what was converted predictably.
 */
#include "geometry/TextureConstraints.h"

#include <climits>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

// The scale is linear on each side of 1024, with two slopes. Above it 256 positions add 1.0, so
// 1280 gives 2.0; below it the ratio is 0.2 + position / 1280, so 384 gives 0.5.
TEST(SliderScale, RatioFromPosition) {
  struct Case {
    int position;
    double ratio;
  } cases[] = {{1024, 1.0}, {2048, 5.0}, {0, 0.2}, {1280, 2.0}, {384, 0.5}, {1025, 1.00390625}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(RatioFromSlider(c.position), c.ratio) << c.position;
}

// Ratios outside 0.2 to 5.0 stop at the ends of the slider, and NaN takes position 0.
TEST(SliderScale, PositionFromRatio) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double ratio;
    int position;
  } cases[] = {
      {1.0, 1024}, {2.0, 1280},  {0.5, 384}, {10.0, 2048}, {1.5, 1152},  // 300 x 200
      {0.2, 0},    {0.01, 0},    {5.0, 2048}, {inf, 2048},  {-3.0, 0},
      {std::nan(""), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(SliderFromRatio(c.ratio), c.position) << c.ratio;
  // Every position maps back onto itself.
  for (int p = 0; p <= 2048; ++p) ASSERT_EQ(SliderFromRatio(RatioFromSlider(p)), p);
}

// The prefix picks the base: 017 is octal 15. 4294967298 is 2^32 + 2, so wrapping would turn it
// into 2, a size the limits accept.
TEST(FieldText, SizesReadAsScanfIntegerConversion) {
  struct Case {
    const char* text;
    bool readable;
    int value;
  } cases[] = {
      {"300", true, 300},   {"  42", true, 42}, {"12abc", true, 12}, {"0x1F", true, 31},
      {"017", true, 15},    {"-5", true, -5},   {"+7", true, 7},     {"", false, 0},
      {"abc", false, 0},    {"   ", false, 0},  {"x12", false, 0},
      // Beyond int: saturated, so the limits refuse it, never wrapped into them.
      {"2147483647", true, INT_MAX},  {"2147483648", true, INT_MAX},
      {"4294967298", true, INT_MAX},  {"-2147483649", true, INT_MIN},
      {"0x100000002", true, INT_MAX}, {"99999999999999999999999", true, INT_MAX},
  };
  for (const Case& c : cases) {
    // No case reads as -999, so finding it afterwards proves that refused text leaves the caller's
    // value untouched.
    int value = -999;
    EXPECT_EQ(ReadSizeText(c.text, value), c.readable) << c.text;
    if (c.readable) EXPECT_EQ(value, c.value) << c.text;
    else EXPECT_EQ(value, -999) << c.text;
  }
}

TEST(FieldText, StepsSaturateAtTheEndsOfInt) {
  EXPECT_EQ(StepSideValue(300, 1), 301);
  EXPECT_EQ(StepSideValue(300, -1), 299);
  EXPECT_EQ(StepSideValue(INT_MAX, 1), INT_MAX);
  EXPECT_EQ(StepSideValue(INT_MIN, -1), INT_MIN);
  EXPECT_EQ(StepSideValue(INT_MAX, -1), INT_MAX - 1);
}

TEST(FieldText, RatiosReadIntoAFloatAndWrittenWithFourDecimals) {
  float value = 0;
  ASSERT_TRUE(ReadRatioText("1.33333333", value));
  EXPECT_EQ(value, 1.33333333f);
  ASSERT_TRUE(ReadRatioText("2.5x", value));
  EXPECT_EQ(value, 2.5f);
  EXPECT_FALSE(ReadRatioText("ratio", value));
  EXPECT_FALSE(ReadRatioText("", value));
  EXPECT_FALSE(ReadRatioText(" -", value));

  // Beyond the float's range at either end, with the blanks and tails the field allows.
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* text;
    float value;
  } cases[] = {{"1e999", inf},   {"-1e999", -inf}, {" \t1e40x", inf}, {"1e-999", 0.0f},
               {"  -1e-999", -0.0f}, {"INF", inf}, {"-infinity", -inf}, {"\n0x1p3", 8.0f},
               {"3e38", 3e38f}};
  for (const auto& c : cases) {
    // Reset so that a result left by the previous case cannot pass for this one.
    value = 7;
    ASSERT_TRUE(ReadRatioText(c.text, value)) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    // -0.0f compares equal to 0.0f, so only the sign bit shows that -1e-999 kept its sign.
    EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
  }
  ASSERT_TRUE(ReadRatioText(" nan", value));
  EXPECT_TRUE(std::isnan(value));

  EXPECT_EQ(RatioText(300.0 / 200), "1.5000");
  EXPECT_EQ(RatioText(4.0 / 3), "1.3333");
  EXPECT_EQ(RatioText(2.0 / 3), "0.6667");
  EXPECT_EQ(SizeText(2048), "2048");
}

// Half up is floor(x + 0.5), so -2.5 gives -2. Casting NaN or an out-of-range value to int is
// undefined in C++, so the helpers must settle those inputs before they convert.
TEST(DerivedSide, RoundsHalfUpAndStaysDefinedForAnyRatio) {
  EXPECT_EQ(RoundSide(112.5), 113);
  EXPECT_EQ(RoundSide(-2.5), -2);
  EXPECT_EQ(RoundSideF(199.5f), 200);
  EXPECT_EQ(TruncSide(224.999), 224);
  // Quotients by a zero ratio, or of a zero face, land far outside the limits.
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_GT(RoundSide(300 / 0.0), 2048);
  EXPECT_GT(RoundSideF(300 / 0.0f), 2048);
  EXPECT_GT(TruncSide(inf), 2048);
  EXPECT_LT(TruncSide(-inf), 2);
  // NaN becomes 0, which lies below the smallest allowed size of 2 and so is refused by the
  // limits.
  EXPECT_EQ(TruncSide(std::nan("")), 0);
  EXPECT_EQ(RoundSideF(std::nanf("")), 0);
}

TEST(ModelChoice, FollowsTheFixedSide) {
  EXPECT_EQ(ModelChangeForFixedSide(FixWidth), ChangeHeight);
  EXPECT_EQ(ModelChangeForFixedSide(FixHeight), ChangeWidth);
}
