/*
 * Checks how a requested size or a face ratio becomes a texture size between 2 and 2048 on each
 * side, and how that size shrinks for a preview. Rounding and limiting are tested first because
 * the expected sizes further down follow from them. The size table feeds one parameterized test:
 * each row supplies the request, the mode and the outline extents, and the test builds four
 * corners from the extents before it compares the result.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "geometry/Rounding.h"
#include "geometry/TextureSize.h"

namespace {

// The result matches floor(x + 0.5): -2.5 gives floor(-2.0) = -2, while -2.6 gives floor(-2.1) =
// -3. Values beyond int saturate and NaN gives 0.
TEST(Rounding, HalfUpOnDoublesAndFloats) {
  EXPECT_EQ(RoundHalfUp(2.5), 3);
  EXPECT_EQ(RoundHalfUp(2.4999999), 2);
  EXPECT_EQ(RoundHalfUp(-2.5), -2);
  EXPECT_EQ(RoundHalfUp(-2.6), -3);
  EXPECT_EQ(RoundHalfUp(682.6666), 683);
  EXPECT_EQ(RoundHalfUpF(2.5f), 3);
  // 1.4999999999 is 1.5 as a float.
  EXPECT_EQ(RoundHalfUpF(static_cast<float>(1.4999999999)), 2);
  EXPECT_EQ(RoundHalfUp(1.4999999999), 1);
  EXPECT_EQ(RoundHalfUp(1e300), INT_MAX);
  EXPECT_EQ(RoundHalfUp(-INFINITY), INT_MIN);
  EXPECT_EQ(RoundHalfUp(NAN), 0);
}

TEST(Rounding, Limits) {
  EXPECT_EQ(LimitTextureSize(1), 2);
  EXPECT_EQ(LimitTextureSize(-5), 2);
  EXPECT_EQ(LimitTextureSize(2049), 2048);
  EXPECT_EQ(LimitTextureSize(700), 700);
  EXPECT_TRUE(WithinTextureLimits(2));
  EXPECT_TRUE(WithinTextureLimits(2048));
  EXPECT_FALSE(WithinTextureLimits(1));
  EXPECT_FALSE(WithinTextureLimits(2049));
}

struct SizeCase {
  // Becomes part of the test's name, so it must be unique in the table and hold no spaces or
  // punctuation.
  const char* name;
  // Width and height in pixels for kExplicit, but only the proportions of the face for kOutline.
  int a, b;
  SizeMode mode;
  int w0, h0;  // outline extents
  TextureSize expected;  // fitted: the limits changed the requested or the covering size
};

class ResolveSize : public testing::TestWithParam<SizeCase> {};

TEST_P(ResolveSize, GivesTheExpectedSize) {
  const SizeCase& c = GetParam();
  // The corners are skewed so that the way of measuring matters. With extents 400 x 300 the first
  // two corners lie 500 - 100 = 400 apart in x, and the first and last 350 - 50 = 300 apart in y.
  // A bounding box would run from 95 to 500 and give 405.
  const std::vector<Point> corners = {{100, 50}, {100 + c.w0, 60}, {90 + c.w0, 40 + c.h0}, {95, 50 + c.h0}};
  const TextureSize size = ResolveTextureSize(c.a, c.b, c.mode, corners);
  EXPECT_EQ(size.width, c.expected.width);
  EXPECT_EQ(size.height, c.expected.height);
  EXPECT_EQ(size.fitted, c.expected.fitted);
}

constexpr SizeMode kExplicit = SizeMode::Explicit;
constexpr SizeMode kOutline = SizeMode::FromOutline;

// Limiting one side recomputes the other from the ratio: 3000 x 1000 becomes 2048 wide and 2048 /
// 3 = 682.67, so 683 high. An outline size keeps the face ratio and covers both extents: a 2:1
// face over 400 x 300 needs 300 * 2 = 600 of width. If the ratio cannot fit, the limits win, as
// 5000 x 2 gives 2048 x 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveSize,
    testing::Values(
        SizeCase{"ExplicitWithinLimits", 300, 200, kExplicit, 0, 0, {300, 200}},
        SizeCase{"ExplicitWideLimitsWidth", 3000, 1000, kExplicit, 0, 0, {2048, 683, true}},
        SizeCase{"ExplicitTallLimitsHeight", 1000, 3000, kExplicit, 0, 0, {683, 2048, true}},
        SizeCase{"ExplicitNarrowRaisesWidth", 1, 1000, kExplicit, 0, 0, {2, 2000, true}},
        SizeCase{"ExplicitBothBeyond", 5000, 4000, kExplicit, 0, 0, {2048, 1638, true}},
        SizeCase{"ExplicitRatioTooWide", 5000, 2, kExplicit, 0, 0, {2048, 2, true}},
        SizeCase{"ExplicitZeroHeight", 100, 0, kExplicit, 0, 0, {2048, 2, true}},
        SizeCase{"ExplicitZeroBoth", 0, 0, kExplicit, 0, 0, {2, 2, true}},
        SizeCase{"OutlineFaceFourByThree", 4, 3, kOutline, 400, 300, {400, 300}},
        SizeCase{"OutlineSquareFace", 1, 1, kOutline, 400, 300, {400, 400}},
        SizeCase{"OutlineTwoByOneFace", 2, 1, kOutline, 400, 300, {600, 300}},
        SizeCase{"OutlineTooWide", 2, 1, kOutline, 2800, 1000, {2048, 1024, true}},
        SizeCase{"OutlineHeightDrivesPastLimit", 3, 1, kOutline, 400, 1000, {2048, 683, true}},
        SizeCase{"OutlineTallBeyondBoth", 1, 2, kOutline, 3000, 3000, {1024, 2048, true}},
        SizeCase{"OutlineTinyRaisedToTwo", 1, 1, kOutline, 1, 1, {2, 2, true}},
        SizeCase{"OutlineZeroFaceHeight", 5, 0, kOutline, 400, 300, {2048, 2, true}},
        SizeCase{"ExplicitAtBothLimits", 2048, 2, kExplicit, 0, 0, {2048, 2}},
        SizeCase{"OutlineCoversAtTheLimit", 1, 1, kOutline, 2048, 2048, {2048, 2048}},
        // The height should cover (4 x 1) but lies below the limits: the width covers instead.
        SizeCase{"OutlineFlatHeightBelowLimit", 4, 1, kOutline, 3, 1, {8, 2, true}},
        SizeCase{"OutlineWidthCoversPastLimit", 4, 1, kOutline, 2400, 300, {2048, 512, true}},
        SizeCase{"OutlineWidthCoversTallFace", 1, 2, kOutline, 400, 300, {400, 800}}),
    [](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

// With no corners there is nothing to measure, so only the limits are promised here, not a
// particular size.
TEST(ResolveSize, FromOutlineWithoutCornersStaysWithinLimits) {
  const TextureSize size = ResolveTextureSize(4, 3, SizeMode::FromOutline, {});
  EXPECT_TRUE(WithinTextureLimits(size.width) && WithinTextureLimits(size.height));
}

// The shorter side is scaled by the same factor and truncated: 400 * 256 / 1000 = 102.4 gives 102.
// With false as the last argument the size passes through unchanged.
TEST(PreviewSampling, ReducesTheLongerSideTo256) {
  EXPECT_EQ(PreviewSamplingSize(1000, 400, true), (TextureSize{256, 102}));
  EXPECT_EQ(PreviewSamplingSize(300, 900, true), (TextureSize{85, 256}));
  EXPECT_EQ(PreviewSamplingSize(200, 256, true), (TextureSize{200, 256}));
  EXPECT_EQ(PreviewSamplingSize(1000, 1000, true), (TextureSize{256, 256}));
  EXPECT_EQ(PreviewSamplingSize(1000, 400, false), (TextureSize{1000, 400}));
  EXPECT_EQ(PreviewSamplingSize(2048, 2048, false), (TextureSize{2048, 2048}));
}

TEST(PreviewSampling, AVeryWideTextureKeepsTwoRows) {
  // 7 * 256 / 2048 truncates to 0: a texture no pixel high would fail to build.
  EXPECT_EQ(PreviewSamplingSize(2048, 7, true), (TextureSize{256, 2}));
  // The width has the same floor: 2 * 256 / 2048 truncates to 0 and is raised to 2.
  EXPECT_EQ(PreviewSamplingSize(2, 2048, true), (TextureSize{2, 256}));
}

}  // namespace
