// The texture resolution and ratio rules of the main dialog: what each input changes, the
// limits and their messages, and the automatic model-change choice.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "geometry/RatioEstimate.h"
#include "geometry/Rounding.h"
#include "geometry/TextureConstraints.h"
#include "platform/Prompts.h"
#include "ui/CTextureDlg.h"
#include "ui/ControlIds.h"
#include "ui/DialogWindow.h"

namespace {

constexpr const char* kResolutionCaption = "Texture Resolution";
constexpr const char* kRatioCaption = "Texture Ratio";
constexpr const char* kGuessCaption = "Guess Ratio";
constexpr const char* kEnterSize = "Please enter number from 2 to 2048.";
constexpr const char* kEnterRatio = "Please enter number from 0.001 to 1024.";
constexpr const char* kCannotMeet = "Texture resolution constraints does not allow entered value.";
constexpr const char* kOriginalQuestion =
    "Resolution and ratio constraints do not allow to set original ratio.\nCan texture "
    "resolution be changed to set original ratio and fit all the constraints?";
constexpr const char* kGuessQuestion =
    "Resolution and ratio constraints do not allow to set guessed ratio.\nCan texture "
    "resolution be changed to set guessed ratio and fit all the constraints?";

// A relative amount as a percentage of one decimal, "0.4 %"; at least 0.1, whole from 10.
std::string PercentText(double fraction) {
  // The floor keeps a tiny spread from printing as zero: 0.0002 is 0.02 percent and shows as "0.1
  // %", while 0.123 shows as "12 %".
  const double percent = std::max(0.1, 100 * fraction);
  char text[32];
  std::snprintf(text, sizeof text, percent < 10 ? "%.1f %%" : "%.0f %%", percent);
  return text;
}

// Where the guessed ratio's focal length came from and how far the ratio may be off.
std::string GuessStatusText(const RatioGuess& guess) {
  // A spread that is not finite means no bound is known, so the text leaves the percentage out.
  const bool known = std::isfinite(guess.ratioSpread);
  const std::string within = known ? "; ratio within " + PercentText(guess.ratioSpread) : "";
  switch (guess.source) {
    case FocalLengthSource::Outline:
      return "Focal length estimated from the wall's perspective" + within;
    case FocalLengthSource::FocalOnly:
    case FocalLengthSource::Default:
      if (!known) return "Focal length guessed";
      return "Focal length guessed: the ratio may be off by up to " + PercentText(guess.ratioSpread);
    case FocalLengthSource::Given:
      return "Focal length given" + within;
    case FocalLengthSource::Sensor:
    case FocalLengthSource::Equivalent35mm:
      break;
  }
  // The two Exif sources get here by the break above. A contradiction by the perspective takes the
  // place of the spread, even when a spread is known.
  if (guess.exifDisagrees)
    return "Focal length from the photograph's Exif data, which the wall's perspective "
           "contradicts: a cropped or resized photograph?";
  return "Focal length from the photograph's Exif data" + within;
}

}  // namespace

void CTextureDlg::RefuseResolution() {
  prompts_.Beep();
  Message(kCannotMeet, kResolutionCaption, platform::MessageIcon::Warning);
}

// Without the automatic choice, the model change in the fields stays as it was set.
void CTextureDlg::ChooseModelChangeForFixedSide() {
  if (automaticModelChange_) fields_.modelChange = ModelChangeForFixedSide(fields_.fixedSide);
}

// Takes a computed side only if it is within the limits. On refusal nothing is written, so the
// caller still has its old width and height. On success the number, the field text and the
// outline's text change together, but the window shows it only after the caller's ShowFields.
bool CTextureDlg::TakeDerivedSide(bool widthSide, int derived, int& width, int& height) {
  if (!WithinTextureLimits(derived)) return false;
  (widthSide ? width : height) = derived;
  std::string& text = widthSide ? fields_.widthText : fields_.heightText;
  text = SizeText(derived);
  (widthSide ? outline_.widthText : outline_.heightText) = text;
  return true;
}

// The outline's texts are what a refused size edit falls back to. SyncRatioFromSize does not store
// them, so this is called after it wherever the build itself settled the size.
void CTextureDlg::KeepShownSize() {
  outline_.widthText = fields_.widthText;
  outline_.heightText = fields_.heightText;
}

// Makes the ratio follow the size: the text, the outline's copies and the slider are all
// recomputed from the two size fields, so 1024 by 512 gives ratio 2. It starts by pulling the
// fields, so a caller that changed them must have called ShowFields first. Both size fields are
// expected to hold readable numbers.
void CTextureDlg::SyncRatioFromSize() {
  PullFields();
  int width = 0;
  int height = 0;
  ReadSizeText(fields_.widthText, width);
  ReadSizeText(fields_.heightText, height);
  double ratio = double(width) / height;
  fields_.ratioText = RatioText(ratio);
  outline_.lastValidRatioText = fields_.ratioText;
  outline_.ratioText = fields_.ratioText;
  fields_.sliderPosition = SliderFromRatio(ratio);
  ShowFields();
}

// Runs when the fourth corner is set or moved. The corners are ordered before the guess, which
// works on the ordered ones. A new outline then starts from the face's ratio, while an edited one
// keeps the ratio field and recomputes the side that is not fixed.
void CTextureDlg::QuadrangleComplete() {
  if (constructionGuard_) return;
  OrderCorners(outline_);
  ratioGuess_ = GuessRatio(outline_.orderedCorners, camera_.principalPoint, sourceWidth_,
                           sourceHeight_, {focalLength_, camera_.focalSource});
  guessedRatio_ = ratioGuess_.ratio;
  // No accepted size is negative, so the slider's test for an unchanged size cannot match and skip
  // the first build for the moved corners.
  outline_.builtWidth = -2;
  outline_.builtHeight = -2;

  if (outline_.newOutline) {
    // A new outline takes the ratio of the selected face and covers the outline.
    if (automaticModelChange_) {
      fields_.modelChange = DoNotChange;
      ShowFields();
    }
    BuildAtFaceRatio(1);
    SyncRatioFromSize();
    KeepShownSize();
    return;
  }

  // An edited outline keeps the ratio set before and the fixed side.
  PullFields();
  float ratio = 0;
  if (fields_.ratioText.empty() || !ReadRatioText(fields_.ratioText, ratio)) return;
  int width = 0;
  int height = 0;
  ReadSizeText(fields_.widthText, width);
  ReadSizeText(fields_.heightText, height);
  // The side that is not fixed is the one computed. With ratio 2, a fixed height of 256 gives
  // width 512, and a fixed width of 512 gives height 256.
  const bool widthSide = fields_.fixedSide == FixHeight;
  if (automaticModelChange_) {
    ChooseModelChangeForFixedSide();
    ShowFields();
  }
  int derived = widthSide ? RoundSideF(static_cast<float>(height) * ratio)
                          : RoundSideF(static_cast<float>(width) / ratio);
  // A ratio of 3 on a fixed height of 1024 asks for width 3072, beyond the 2048 named in the size
  // message. The build then settles the size from the outline, and the ratio and kept texts are
  // taken from the result.
  if (!TakeDerivedSide(widthSide, derived, width, height)) {
    if (widthSide)
      BuildTexture(derived, height, SizeMode::FromOutline, 0);
    else
      BuildTexture(width, derived, SizeMode::FromOutline, 0);
    SyncRatioFromSize();
    KeepShownSize();
    return;
  }
  // The new side must be in the window before SyncRatioFromSize pulls the fields again.
  ShowFields();
  BuildTexture(width, height, SizeMode::Explicit, 0);
  SyncRatioFromSize();
}

void CTextureDlg::OnWidthChanged() { OnSideChanged(true); }
void CTextureDlg::OnHeightChanged() { OnSideChanged(false); }

// Shared by both size edits. The outline's text holds the last accepted value, and each refusal
// puts it back in the field. With the constraint off both sides stand as they are and the ratio
// follows; with it on the other side is computed from the ratio.
void CTextureDlg::OnSideChanged(bool widthSide) {
  PullFields();
  std::string& text = widthSide ? fields_.widthText : fields_.heightText;
  std::string& kept = widthSide ? outline_.widthText : outline_.heightText;
  int value = 0;
  if (text.empty() || !ReadSizeText(text, value)) {
    text = kept;
    ShowFields();
    return;
  }
  if (!WithinTextureLimits(value)) {
    prompts_.Beep();
    Message(kEnterSize, kResolutionCaption, platform::MessageIcon::Warning);
    text = kept;
    ShowFields();
    return;
  }

  // StepRatio clears honourConstrain_ for the length of its call, so its step takes this branch
  // even with the constraint box ticked.
  if (!honourConstrain_ || !fields_.constrainRatio) {
    // The ratio follows the new size.
    int other = 0;
    if (!ReadSizeText(widthSide ? fields_.heightText : fields_.widthText, other)) return;
    if (widthSide)
      BuildTexture(value, other, SizeMode::Explicit, 0);
    else
      BuildTexture(other, value, SizeMode::Explicit, 0);
    SyncRatioFromSize();
    if (automaticModelChange_) {
      ChooseModelChangeForFixedSide();
      ShowFields();
    }
    // The accepted text is stored before the push, so the history entry carries it.
    kept = text;
    PushHistory(outline_);
    return;
  }

  // The other side follows the typed one, whichever side is fixed.
  float ratio = 0;
  if (!ReadRatioText(fields_.ratioText, ratio)) return;
  // A typed width of 300 at ratio 1.5 gives height 200. A typed height of 200 gives width 300.
  int width = widthSide ? value : RoundSideF(static_cast<float>(value) * ratio);
  int height = widthSide ? RoundSideF(static_cast<float>(value) / ratio) : value;
  // The typed side was checked above, so only the computed one can still fail here.
  if (!WithinTextureLimits(widthSide ? height : width)) {
    RefuseResolution();
    text = kept;
    ShowFields();
    return;
  }
  fields_.widthText = SizeText(width);
  fields_.heightText = SizeText(height);
  ShowFields();
  outline_.widthText = fields_.widthText;
  outline_.heightText = fields_.heightText;
  BuildTexture(width, height, SizeMode::Explicit, 0);
  // Rounding moves the ratio a little: width 100 at ratio 3 gives height 33, and the field then
  // shows about 3.03.
  SyncRatioFromSize();
  PushHistory(outline_);
}

void CTextureDlg::StepWidth(int delta) {
  PullFields();
  int width = 0;
  if (fields_.widthText.empty() || !ReadSizeText(fields_.widthText, width)) return;
  // The stepped value goes through the window and OnWidthChanged, so it meets the same limits and
  // constraint as a typed one.
  fields_.widthText = SizeText(StepSideValue(width, delta));
  ShowFields();
  OnWidthChanged();
}

void CTextureDlg::StepHeight(int delta) {
  PullFields();
  int height = 0;
  if (fields_.heightText.empty() || !ReadSizeText(fields_.heightText, height)) return;
  fields_.heightText = SizeText(StepSideValue(height, delta));
  ShowFields();
  OnHeightChanged();
}

void CTextureDlg::StepRatio(bool up) {
  // The fixed side stays; the other side moves by one pixel against the ratio constraint.
  honourConstrain_ = 0;
  // A higher ratio needs a smaller height when the width is fixed: 512 by 256 is 2, and 512 by 255
  // is about 2.008.
  if (fields_.fixedSide == FixWidth)
    StepHeight(up ? -1 : 1);
  else
    StepWidth(up ? 1 : -1);
  // Left at 0, it would make later size edits ignore the ratio constraint.
  honourConstrain_ = 1;
}

void CTextureDlg::OnRatioChanged() {
  PullFields();
  // Leaving the field without typing is no change; the outline keeps the text it shows.
  if (fields_.ratioText == outline_.ratioText) return;
  // An emptied field is not an error: the ratio is filled in again from the present size.
  if (fields_.ratioText.empty()) {
    SyncRatioFromSize();
    PushHistory(outline_);
    return;
  }
  float ratio = 0;
  if (!ReadRatioText(fields_.ratioText, ratio)) {
    prompts_.Beep();
    Message(kEnterRatio, kRatioCaption, platform::MessageIcon::Warning);
    fields_.ratioText = outline_.lastValidRatioText;
    ShowFields();
    // Matching the outline's text to the restored field keeps the next focus loss from counting as
    // a change.
    outline_.ratioText = fields_.ratioText;
    return;
  }
  int width = 0;
  int height = 0;
  ReadSizeText(fields_.widthText, width);
  ReadSizeText(fields_.heightText, height);
  const bool widthSide = fields_.fixedSide == FixHeight;
  // With a fixed height of 300, a typed 1.337 gives 401.1, so width 401.
  int derived = widthSide ? RoundSideF(static_cast<float>(height) * ratio)
                          : RoundSideF(static_cast<float>(width) / ratio);
  outOfRange_ = TakeDerivedSide(widthSide, derived, width, height) ? 0 : 1;

  if (outOfRange_) {
    // The field shows the ratio of the unchanged size again, and that state replaces the
    // current history entry.
    SyncRatioFromSize();
    // Stepping back before the push makes the new entry take the place of the current one; at
    // index 0 there is no step back.
    if (history_.CurrentIndex() > 0) history_.StepBack();
    PushHistory(outline_);
    RefuseResolution();
    return;
  }

  // The typed text is kept as the last valid one, while the field and slider show the ratio that
  // whole pixels reach, such as 401 / 300 for a typed 1.337.
  outline_.lastValidRatioText = fields_.ratioText;
  double reached = double(width) / height;
  fields_.sliderPosition = SliderFromRatio(reached);
  fields_.ratioText = RatioText(reached);
  ChooseModelChangeForFixedSide();
  ShowFields();
  BuildTexture(width, height, SizeMode::Explicit, 0);
  outline_.ratioText = fields_.ratioText;
  PushHistory(outline_);
}

bool CTextureDlg::OnSliderMoved() {
  if (textureState_ != kPresent) return false;
  // Read before PullFields replaces it with the new position; a refusal and the direction of the
  // drag both need the old one.
  int previous = fields_.sliderPosition;
  PullFields();
  int position = fields_.sliderPosition;
  double ratio = RatioFromSlider(position);
  int width = 0;
  int height = 0;
  ReadSizeText(fields_.widthText, width);
  ReadSizeText(fields_.heightText, height);
  const bool widthSide = fields_.fixedSide == FixHeight;
  int derived = widthSide ? RoundSide(height * ratio) : RoundSide(width / ratio);
  outOfRange_ = TakeDerivedSide(widthSide, derived, width, height) ? 0 : 1;

  if (outOfRange_) {
    fields_.sliderPosition = previous;
    ShowFields();
    RefuseResolution();
    return true;
  }
  // Small moves of the thumb can round to the size already built, and then neither a build nor a
  // history entry is made.
  if (width == outline_.builtWidth && height == outline_.builtHeight) return true;

  double reached = double(width) / height;
  fields_.ratioText = RatioText(reached);
  outline_.lastValidRatioText = fields_.ratioText;
  outline_.ratioText = fields_.ratioText;
  fields_.sliderPosition = SliderFromRatio(reached);
  // A one-pixel change can map back onto the old position; the thumb must still move.
  if (fields_.sliderPosition == previous) {
    fields_.sliderPosition =
        position > previous ? std::min(previous + 2, kSliderMax) : std::max(previous - 2, kSliderMin);
  }
  ChooseModelChangeForFixedSide();
  ShowFields();
  BuildTexture(width, height, SizeMode::Explicit, 0);
  PushHistory(outline_);
  return true;
}

void CTextureDlg::OnOriginal() { RatioCommand(false); }
void CTextureDlg::OnGuess() {
  RatioCommand(true);
  // Until the next step text: how much the ratio just set can be trusted.
  window_->SetStatusText(kStepPane, GuessStatusText(ratioGuess_));
}

// Original takes the ratio of the selected face, Guess the one QuadrangleComplete stored. Either
// is applied to the side that is not fixed, and when that side breaks the limits the user is asked
// whether the size may change.
void CTextureDlg::RatioCommand(bool guess) {
  PullFields();
  int width = 0;
  int height = 0;
  ReadSizeText(fields_.widthText, width);
  ReadSizeText(fields_.heightText, height);
  double ratio = guessedRatio_;
  if (!guess) {
    int faceWidth = 1;
    int faceHeight = 1;
    FaceRatio(faceWidth, faceHeight);
    ratio = double(faceWidth) / faceHeight;
  }
  if (guess) ChooseModelChangeForFixedSide();

  bool fixWidth = fields_.fixedSide == FixWidth;
  int derived = fixWidth ? TruncSide(width / ratio) : TruncSide(height * ratio);
  // Saved ahead of the build and joined back after it, so an earlier fitted size stays marked even
  // if the build clears the flag.
  const bool keptFitted = sizeFitted_;
  if (!TakeDerivedSide(!fixWidth, derived, width, height)) {
    platform::MessageAnswer answer =
        Ask(guess ? kGuessQuestion : kOriginalQuestion, kGuessCaption,
            platform::MessageIcon::Question, platform::MessageButtons::YesNo);
    if (answer == platform::MessageAnswer::Yes) {
      // The texture covers the outline at the ratio, within the limits.
      if (!guess && automaticModelChange_) fields_.modelChange = DoNotChange;
      ShowFields();
      // The fixed side and the refused one go in as they are; the size that results is read back
      // from the fields below.
      if (fixWidth)
        BuildTexture(width, derived, SizeMode::FromOutline, 0);
      else
        BuildTexture(derived, height, SizeMode::FromOutline, 0);
      sizeFitted_ = true;  // the derived side was outside the limits
      SyncRatioFromSize();
      KeepShownSize();
      if (guess) PushHistory(outline_);
      return;
    }
  }
  // Also reached after an answer other than Yes. Width and height are then unchanged, so the
  // texture is built at the size it had.
  if (!guess && automaticModelChange_) fields_.modelChange = DoNotChange;
  ShowFields();
  BuildTexture(width, height, SizeMode::Explicit, 0);
  sizeFitted_ = sizeFitted_ || keptFitted;
  SyncRatioFromSize();
  PushHistory(outline_);
}
