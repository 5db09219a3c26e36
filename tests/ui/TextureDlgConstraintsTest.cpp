// The resolution and ratio rules: typed sizes and ratios, the slider, steps, Original and
// Guess, with their messages and the model-change choice. Every case starts from the
// 300 x 225 texture a new outline gets with a 4:3 face (ratio text "1.3333").
#include "DialogScript.h"

namespace {

constexpr const char* kEnterSize = "Please enter number from 2 to 2048.";
constexpr const char* kCannotMeet = "Texture resolution constraints does not allow entered value.";

enum class Field { Width, Height, Ratio };

struct EditCase {
  const char* name;
  int constrain;
  int fixedSide;
  Field field;
  const char* typed;
  const char* width;   // shown afterwards
  const char* height;
  const char* ratio;
  const char* message;  // nullptr: none
  const char* caption;
  int modelChange;
  int pushes;  // history entries added
};

class EditTest : public DialogTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditTest, FollowsTheRules) {
  const EditCase& c = GetParam();
  OpenAndOutline();
  ASSERT_EQ(ShownSize(), "300x225");
  window.Controls().constrainRatio = c.constrain;
  window.Controls().fixedSide = c.fixedSide;
  int count = dlg.History().Count();

  if (c.field == Field::Width) TypeWidth(c.typed);
  if (c.field == Field::Height) TypeHeight(c.typed);
  if (c.field == Field::Ratio) TypeRatio(c.typed);

  EXPECT_EQ(Shown().widthText, c.width);
  EXPECT_EQ(Shown().heightText, c.height);
  EXPECT_EQ(Shown().ratioText, c.ratio);
  EXPECT_EQ(Shown().modelChange, c.modelChange);
  EXPECT_EQ(dlg.History().Count() - count, c.pushes);
  if (c.message == nullptr) {
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(prompts.beeps, 0);
  } else {
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, c.message);
    EXPECT_EQ(prompts.messages[0].caption, c.caption);
    EXPECT_EQ(prompts.messages[0].icon, platform::MessageIcon::Warning);
    EXPECT_EQ(prompts.beeps, 1);
  }
  // The texture always has the size the fields show.
  EXPECT_EQ(std::to_string(dlg.Outline().builtWidth), c.width);
  EXPECT_EQ(std::to_string(dlg.Outline().builtHeight), c.height);
}

constexpr const char* kSize = "Texture Resolution";
constexpr const char* kRatio = "Texture Ratio";

INSTANTIATE_TEST_SUITE_P(
    Cases, EditTest,
    ::testing::Values(
        // Constrained: the other side follows, whichever side is fixed; the choice stays.
        EditCase{"WidthDrivesHeight", 1, 0, Field::Width, "400", "400", "300", "1.3333", nullptr,
                 nullptr, DoNotChange, 1},
        EditCase{"HeightDrivesWidthWithFixWidth", 1, 0, Field::Height, "150", "200", "150",
                 "1.3333", nullptr, nullptr, DoNotChange, 1},
        EditCase{"HexadecimalNormalised", 1, 0, Field::Width, "0x190", "400", "300", "1.3333",
                 nullptr, nullptr, DoNotChange, 1},
        EditCase{"TrailingTextIgnored", 1, 0, Field::Width, "400px", "400", "300", "1.3333",
                 nullptr, nullptr, DoNotChange, 1},
        EditCase{"UnreadableRestoredSilently", 1, 0, Field::Width, "wide", "300", "225",
                 "1.3333", nullptr, nullptr, DoNotChange, 0},
        EditCase{"EmptyRestoredSilently", 1, 0, Field::Height, "", "300", "225", "1.3333",
                 nullptr, nullptr, DoNotChange, 0},
        EditCase{"BeyondLimits", 1, 0, Field::Width, "3100", "300", "225", "1.3333", kEnterSize,
                 kSize, DoNotChange, 0},
        EditCase{"BelowLimits", 0, 0, Field::Height, "1", "300", "225", "1.3333", kEnterSize,
                 kSize, DoNotChange, 0},
        EditCase{"OtherSideBeyondLimits", 1, 0, Field::Height, "2000", "300", "225", "1.3333",
                 kCannotMeet, kSize, DoNotChange, 0},
        // Unconstrained: the ratio follows the size; the model's other side changes.
        EditCase{"FreeWidth", 0, 0, Field::Width, "300", "300", "225", "1.3333", nullptr,
                 nullptr, ChangeHeight, 1},
        EditCase{"FreeWidthNewRatio", 0, 0, Field::Width, "400", "400", "225", "1.7778",
                 nullptr, nullptr, ChangeHeight, 1},
        EditCase{"FreeHeightWithFixHeight", 0, 1, Field::Height, "300", "300", "300", "1.0000",
                 nullptr, nullptr, ChangeWidth, 1},
        // Ratio: the fixed side stays; the field shows the ratio reached.
        EditCase{"RatioFixWidth", 1, 0, Field::Ratio, "1.5", "300", "200", "1.5000", nullptr,
                 nullptr, ChangeHeight, 1},
        EditCase{"RatioFixHeight", 1, 1, Field::Ratio, "0.5", "113", "225", "0.5022", nullptr,
                 nullptr, ChangeWidth, 1},
        EditCase{"RatioUnreadable", 1, 0, Field::Ratio, "tall", "300", "225", "1.3333",
                 "Please enter number from 0.001 to 1024.", kRatio, DoNotChange, 0},
        // Out of range: the current history entry is replaced, not added to.
        EditCase{"RatioBeyondLimits", 1, 0, Field::Ratio, "0.001", "300", "225", "1.3333",
                 kCannotMeet, kSize, DoNotChange, 0},
        EditCase{"RatioZero", 1, 0, Field::Ratio, "0", "300", "225", "1.3333", kCannotMeet,
                 kSize, DoNotChange, 0},
        EditCase{"RatioEmptyShowsTheSizesRatio", 1, 0, Field::Ratio, "", "300", "225", "1.3333",
                 nullptr, nullptr, DoNotChange, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, RatioFieldRemembersTheTextAsTyped) {
  OpenAndOutline();
  TypeRatio("1.50");
  EXPECT_EQ(Shown().ratioText, "1.5000");
  EXPECT_EQ(Shown().sliderPosition, 1152);
  EXPECT_EQ(dlg.Outline().lastValidRatioText, "1.50");
  TypeRatio("x");
  EXPECT_EQ(Shown().ratioText, "1.50");
  EXPECT_EQ(dlg.Outline().ratioText, "1.50");
}

// Tabbing through the ratio field without typing is no change: the model choice and the
// history stay; a changed text still is a change.
TEST_F(DialogTest, LeavingTheRatioFieldUnchangedChangesNothing) {
  OpenAndOutline();
  ASSERT_EQ(dlg.ModelChangeChoice(), DoNotChange);
  const int entry = dlg.History().CurrentIndex();
  dlg.OnEditFocusLost(IdRatio);
  EXPECT_EQ(dlg.ModelChangeChoice(), DoNotChange);
  EXPECT_EQ(dlg.History().CurrentIndex(), entry);
  TypeRatio("2");
  EXPECT_NE(dlg.ModelChangeChoice(), DoNotChange);
  EXPECT_EQ(dlg.History().CurrentIndex(), entry + 1);
}

TEST_F(DialogTest, RefusedWidthComesBackToTheLastAcceptedOne) {
  OpenAndOutline();
  TypeRatio("1.5");
  TypeHeight("200");  // constrained, Fix width: the width follows
  EXPECT_EQ(ShownSize(), "300x200");
  TypeWidth("3100");
  EXPECT_EQ(ShownSize(), "300x200");
  EXPECT_EQ(prompts.messages.back().text, kEnterSize);
}

TEST_F(DialogTest, StepsAndSpinsMoveOnePixel) {
  OpenAndOutline();
  window.Controls().constrainRatio = 0;
  dlg.StepWidth(1);
  EXPECT_EQ(ShownSize(), "301x225");
  dlg.OnHeightSpin(-1);  // the up arrow reports -1
  EXPECT_EQ(ShownSize(), "301x226");
  dlg.OnWidthSpin(1);
  EXPECT_EQ(ShownSize(), "300x226");
}

// Numbers beyond int count as outside the limits; a spin step at the end of int saturates
// instead of overflowing.
TEST_F(DialogTest, SizesBeyondIntGetTheLimitsMessageAndStepsSaturate) {
  OpenAndOutline();
  window.Controls().constrainRatio = 0;
  for (const char* typed : {"2147483647", "2147483648", "4294967298", "-2147483649"}) {
    prompts.messages.clear();
    TypeWidth(typed);
    EXPECT_EQ(ShownSize(), "300x225") << typed;
    ASSERT_EQ(prompts.messages.size(), 1u) << typed;
    EXPECT_EQ(prompts.messages[0].text, kEnterSize) << typed;
  }
  for (const char* typed : {"2147483647", "4294967298"}) {
    prompts.messages.clear();
    window.Controls().widthText = typed;
    dlg.OnWidthSpin(-1);  // the up arrow
    EXPECT_EQ(ShownSize(), "300x225") << typed;
    ASSERT_EQ(prompts.messages.size(), 1u) << typed;
    EXPECT_EQ(prompts.messages[0].text, kEnterSize) << typed;
  }
  window.Controls().heightText = "-2147483648";
  dlg.OnHeightSpin(1);  // the down arrow
  EXPECT_EQ(ShownSize(), "300x225");
}

TEST_F(DialogTest, RatioStepsIgnoreTheConstraintAndKeepTheFixedSide) {
  OpenAndOutline();
  ASSERT_EQ(Shown().constrainRatio, 1);
  dlg.StepRatio(true);  // Fix width: up makes the height one less
  EXPECT_EQ(ShownSize(), "300x224");
  EXPECT_EQ(Shown().ratioText, "1.3393");
  window.Controls().fixedSide = FixHeight;
  dlg.PullFields();  // the key filter pulls the controls before any key step
  dlg.StepRatio(false);  // Fix height: down makes the width one less
  EXPECT_EQ(ShownSize(), "299x224");
  EXPECT_EQ(dlg.HonourConstrain(), 1);
  EXPECT_EQ(Shown().modelChange, ChangeWidth);
}

TEST_F(DialogTest, SliderSetsTheRatioAndRefusesWhatTheLimitsForbid) {
  OpenAndOutline();
  int count = dlg.History().Count();
  window.Controls().sliderPosition = 1280;  // ratio 2.0
  EXPECT_TRUE(dlg.OnSliderMoved());
  EXPECT_EQ(ShownSize(), "300x150");
  EXPECT_EQ(Shown().ratioText, "2.0000");
  EXPECT_EQ(Shown().sliderPosition, 1280);
  EXPECT_EQ(dlg.Outline().lastValidRatioText, "2.0000");
  EXPECT_EQ(Shown().modelChange, ChangeHeight);
  EXPECT_EQ(dlg.History().Count(), count + 1);

  TypeWidth("1000");  // constrained: 1000 x 500
  window.Controls().sliderPosition = 0;  // ratio 0.2 would need a height of 5000
  EXPECT_TRUE(dlg.OnSliderMoved());
  EXPECT_EQ(ShownSize(), "1000x500");
  EXPECT_EQ(Shown().sliderPosition, 1280);
  EXPECT_EQ(dlg.OutOfRange(), 1);
  EXPECT_EQ(prompts.messages.back().text, kCannotMeet);
  EXPECT_EQ(prompts.beeps, 1);
}

TEST_F(DialogTest, SliderThatTheNewSizeWouldLeaveInPlaceMovesTwoSteps) {
  OpenAndOutline();
  window.Controls().constrainRatio = 0;
  struct Case {
    const char* width;
    const char* height;
    int fixedSide;
    int position;  // moved to, one step from the end the size's ratio lies beyond
    const char* size;
    int shown;
  } cases[] = {
      {"2", "225", FixWidth, 1, "2x10", 2},        // 2 / 10 is 0.2, position 0 again
      {"600", "2", FixHeight, 2047, "10x2", 2046},  // 10 / 2 is 5.0, position 2048 again
  };
  for (const Case& c : cases) {
    TypeWidth(c.width);
    TypeHeight(c.height);
    ASSERT_EQ(Shown().sliderPosition, c.position == 1 ? 0 : 2048);
    window.Controls().fixedSide = c.fixedSide;
    window.Controls().sliderPosition = c.position;
    EXPECT_TRUE(dlg.OnSliderMoved());
    EXPECT_EQ(ShownSize(), c.size);
    EXPECT_EQ(Shown().sliderPosition, c.shown) << c.size;
  }
}

TEST_F(DialogTest, SliderIsIgnoredWithoutATexture) {
  dlg.OpenImage(photoPath);
  window.Controls().sliderPosition = 1500;
  EXPECT_FALSE(dlg.OnSliderMoved());
  EXPECT_EQ(dlg.Fields().sliderPosition, 0);
}

struct RatioCommandCase {
  const char* name;
  bool guess;
  int fixedSide;
  int faceWidth, faceHeight;  // Original's ratio
  platform::MessageAnswer answer;
  const char* width;
  const char* height;
  bool asked;
  int modelChange;
  int pushes;
  bool fitted;  // the derived side was outside the limits
};

class RatioCommandTest : public DialogTest,
                         public ::testing::WithParamInterface<RatioCommandCase> {};

TEST_P(RatioCommandTest, SetsTheRatioOrAsks) {
  const RatioCommandCase& c = GetParam();
  OpenAndOutline();  // guessed ratio 300 / 225 for the upright rectangle
  TypeRatio("2");
  ASSERT_EQ(ShownSize(), "300x150");
  ASSERT_EQ(Shown().modelChange, ChangeHeight);
  window.Controls().fixedSide = c.fixedSide;
  dlg.SetFaceSize(c.faceWidth, c.faceHeight);
  prompts.answers.push_back(c.answer);
  int count = dlg.History().Count();

  if (c.guess)
    dlg.OnGuess();
  else
    dlg.OnOriginal();

  const double g = dlg.GuessedRatio();
  ASSERT_NEAR(g, 4.0 / 3, 1e-9);
  EXPECT_EQ(Shown().widthText, c.width ? c.width : std::to_string(static_cast<int>(150 * g)));
  EXPECT_EQ(Shown().heightText, c.height ? c.height : std::to_string(static_cast<int>(300 / g)));
  EXPECT_EQ(Shown().modelChange, c.modelChange);
  EXPECT_EQ(dlg.History().Count() - count, c.pushes);
  EXPECT_EQ(dlg.SizeFitted(), c.fitted);
  // The outline keeps the size shown: a refused entry comes back to it.
  EXPECT_EQ(dlg.Outline().widthText, Shown().widthText);
  EXPECT_EQ(dlg.Outline().heightText, Shown().heightText);
  ASSERT_EQ(prompts.messages.size(), c.asked ? 1u : 0u);
  if (c.asked) {
    const std::string what = c.guess ? "guessed" : "original";
    EXPECT_EQ(prompts.messages[0].text,
              "Resolution and ratio constraints do not allow to set " + what +
                  " ratio.\nCan texture resolution be changed to set " + what +
                  " ratio and fit all the constraints?");
    EXPECT_EQ(prompts.messages[0].caption, "Guess Ratio");
    EXPECT_EQ(prompts.messages[0].icon, platform::MessageIcon::Question);
    EXPECT_EQ(prompts.messages[0].buttons, platform::MessageButtons::YesNo);
  }
}

using platform::MessageAnswer;
INSTANTIATE_TEST_SUITE_P(
    Cases, RatioCommandTest,
    ::testing::Values(
        // The guessed ratio of the upright rectangle is 4:3 to rounding; nullptr sides are
        // the truncated quotient by the guessed ratio.
        RatioCommandCase{"GuessFixWidth", true, 0, 4, 3, MessageAnswer::No, "300", nullptr, false,
                         ChangeHeight, 1, false},
        RatioCommandCase{"GuessFixHeight", true, 1, 4, 3, MessageAnswer::No, nullptr, "150", false,
                         ChangeWidth, 1, false},
        RatioCommandCase{"OriginalSquare", false, 0, 5, 5, MessageAnswer::No, "300", "300", false,
                         DoNotChange, 1, false},
        // A face 1:10 would need a height of 2999: the question; No keeps the size.
        RatioCommandCase{"OriginalRefused", false, 0, 1, 10, MessageAnswer::No, "300", "150",
                         true, DoNotChange, 1, false},
        // Yes covers the outline at ratio 300 / 2999 within the limits; Original pushes nothing.
        RatioCommandCase{"OriginalResized", false, 0, 1, 10, MessageAnswer::Yes, "205", "2048",
                         true, DoNotChange, 0, true},
        RatioCommandCase{"OriginalFixHeightResized", false, 1, 20, 1, MessageAnswer::Yes, "2048",
                         "102", true, DoNotChange, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, GuessBeyondTheLimitsAsksAndResizesOnYes) {
  // A wall guessed far wider than high: Fix width would need a height below 2.
  const Point wide[4] = {{10, 100}, {390, 100}, {390, 101}, {10, 101}};
  dlg.OpenImage(photoPath);
  dlg.PlaceOutline(wide);
  ASSERT_EQ(dlg.TextureState(), CTextureDlg::kPresent);
  ASSERT_GT(dlg.GuessedRatio(), 200.0);
  prompts.answers.push_back(platform::MessageAnswer::Yes);
  int count = dlg.History().Count();
  dlg.OnGuess();
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].caption, "Guess Ratio");
  EXPECT_EQ(ShownSize(), "2048x2");
  EXPECT_TRUE(dlg.SizeFitted());
  EXPECT_EQ(dlg.History().Count(), count + 1);
  // Undo and redo bring back the size with its ratio.
  const std::string ratio = Shown().ratioText;
  dlg.OnUndo();
  dlg.OnRedo();
  EXPECT_EQ(ShownSize(), "2048x2");
  EXPECT_EQ(Shown().ratioText, ratio);
  EXPECT_EQ(dlg.Outline().builtWidth, 2048);
}

TEST_F(DialogTest, ClickedModelChoiceStaysForTheRun) {
  OpenAndOutline();
  window.Controls().modelChange = ChangeWidth;
  dlg.OnModelChangeClicked();
  EXPECT_EQ(dlg.AutomaticModelChange(), 0);
  TypeRatio("1.5");  // would choose "Change height"
  dlg.OnOriginal();  // would choose "Do not change"
  EXPECT_EQ(dlg.ModelChangeChoice(), ChangeWidth);

  dlg.StartRun();  // the next run chooses again
  EXPECT_EQ(dlg.AutomaticModelChange(), 1);
  TypeRatio("2");
  EXPECT_EQ(dlg.ModelChangeChoice(), ChangeHeight);
}

}  // namespace
