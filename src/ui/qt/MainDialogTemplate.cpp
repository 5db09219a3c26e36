/*
 * Holds the layouts of two dialogs as constant tables, one per function, each built on the first
 * call and shared by later callers. Rows are positional: number, kind, text, x, y, width, height,
 * styles and, for the logo alone, a bitmap number. Row order carries meaning, because a row with
 * kGroup starts a group that runs on to the next such row. IdOk and IdCancel stand in both tables,
 * so a control number names a control only together with its dialog.
 */
#include "ui/qt/MainDialogTemplate.h"

#include "ui/ControlIds.h"
#include "ui/qt/resources/Artwork.h"

namespace {

using K = ControlKind;

// Where the maker's name and web address would stand, this project names itself and points
// to its user guide.
constexpr const char* kMakerName = "Orv Morvandel";

}  // namespace

// The radio buttons form two sets, opened by IdNoModelChange and IdFixWidth. Without kGroup on
// IdFixWidth the fix choice would join the model choices, and picking one would clear the other.
// The spin arrows have no buddy, so they are placed by hand: the width field starts at 176 and is
// 21 wide, which puts its arrows at 197. Moving a field means moving its arrows too.
const DialogTemplate& MainDialogTemplate() {
  // The two hidden frames are equal: the first ends at 4 + 270 = 274, the second starts 4 units
  // later at 278 and ends at 548, 4 short of the client width of 552. The caption is a literal of
  // its own, so a change to kMakerName does not reach it.
  static const DialogTemplate dialog{
      kMainDialogId,
      "Orv Morvandel",
      552,
      330,
      kResizable,
      {
          {IdOk, K::PushButton, "&OK", 396, 301, 48, 14, kTabStop},
          {IdCancel, K::PushButton, "&Cancel", 448, 301, 48, 14, kTabStop},
          {IdSourceFrame, K::Frame, "", 4, 86, 270, 186, kHidden},
          {IdPreviewFrame, K::Frame, "", 278, 86, 270, 186, kHidden},
          {IdWidthLabel, K::Text, "Width:", 146, 26, 25, 8, kGroup},
          {IdHeightLabel, K::Text, "Height:", 146, 42, 25, 8, kGroup},
          {IdResolutionGroup, K::GroupBox, "Texture resolution", 140, 9, 96, 67, 0},
          {IdWidth, K::Edit, "", 176, 24, 21, 14, kRightAligned | kTabStop},
          {IdHeight, K::Edit, "", 176, 40, 21, 14, kRightAligned | kTabStop},
          {IdOriginal, K::PushButton, "Origi&nal", 356, 24, 48, 14, kTabStop},
          {IdGuess, K::PushButton, "&Guess", 356, 40, 48, 14, kTabStop},
          {IdOptions, K::PushButton, "O&ptions", 330, 301, 48, 14, kTabStop | kDisabled},
          {IdOpen, K::IconButton, "", 4, 275, 19, 18, kTabStop},
          {IdUndo, K::IconButton, "", 24, 275, 19, 18, kTabStop | kDisabled},
          {IdRedo, K::IconButton, "", 44, 275, 19, 18, kTabStop | kDisabled},
          {IdPrevious, K::IconButton, "", 68, 275, 19, 18, kTabStop | kDisabled},
          {IdNext, K::IconButton, "", 88, 275, 19, 18, kTabStop | kDisabled},
          {IdSourceZoomOut, K::IconButton, "", 125, 275, 19, 18, kTabStop | kDisabled},
          {IdSourceZoomIn, K::IconButton, "", 145, 275, 19, 18, kTabStop | kDisabled},
          {IdSourceFit, K::IconButton, "", 193, 275, 19, 18, kTabStop | kDisabled},
          {IdSourceZoomLabel, K::Text, "", 163, 275, 29, 18, kCentred | kGroup},
          {IdPreviewZoomOut, K::IconButton, "", 369, 275, 19, 18, kTabStop | kDisabled},
          {IdPreviewZoomIn, K::IconButton, "", 389, 275, 19, 18, kTabStop | kDisabled},
          {IdPreviewFit, K::IconButton, "", 437, 275, 19, 18, kTabStop | kDisabled},
          {IdPreviewZoomLabel, K::Text, "", 409, 275, 29, 18, kCentred | kGroup},
          {IdClear, K::PushButton, "Clea&r", 278, 301, 48, 14, kTabStop},
          {IdRatioGroup, K::GroupBox, "Texture aspect ratio", 241, 9, 169, 67, 0},
          {IdConstrainRatio, K::CheckBox, "Constrain aspect ratio", 146, 61, 86, 10, kTabStop},
          {IdRatioSlider, K::Trackbar, "Slider1", 243, 58, 166, 15, kTabStop},
          {IdRatio, K::Edit, "", 307, 40, 30, 14, kRightAligned | kTabStop},
          {IdLowResolution, K::CheckBox, "Low resolution preview", 463, 275, 87, 18,
           kMultiLine | kTabStop},
          {IdHelp, K::PushButton, "&Help", 500, 301, 48, 14, kTabStop},
          {IdNoModelChange, K::RadioButton, "Do not change", 422, 26, 64, 10, kGroup | kTabStop},
          {IdChangeModelWidth, K::RadioButton, "Change width", 422, 42, 63, 10, 0},
          {IdChangeModelHeight, K::RadioButton, "Change height", 422, 58, 60, 10, 0},
          {IdModelGroup, K::GroupBox, "Change model in SketchUp options", 416, 9, 125, 67, 0},
          {IdLogo, K::Picture, "", 19, 10, 68, 40, kSunken, artwork::kLogo},
          {IdHyperlink, K::HyperLink, "", 13, 68, 82, 8, 0},
          {IdTopFrame, K::GroupBox, "", 4, 0, 544, 81, 0},
          {IdMakerName, K::Text, kMakerName, 10, 56, 88, 8, 0},
          {IdFixWidth, K::RadioButton, "Fix width", 247, 26, 43, 10, kGroup | kTabStop},
          {IdFixHeight, K::RadioButton, "Fix height", 247, 42, 46, 10, 0},
          {IdWidthSpin, K::UpDown, "Spin1", 197, 24, 11, 14, 0},
          {IdHeightSpin, K::UpDown, "Spin2", 197, 40, 11, 14, 0},
      }};
  return dialog;
}

// The JPEG row opens the group of format buttons, and kGroup on the quality label closes it. OK is
// the default button here, whereas the main table has none.
const DialogTemplate& OptionsDialogTemplate() {
  // The button pair is centred: OK starts at 32 and Cancel ends at 88 + 50 = 138, leaving 170 -
  // 138 = 32 on the right. A new dialog width needs both moved.
  static const DialogTemplate dialog{
      kOptionsDialogId,
      "Options",
      170,
      112,
      0,
      {
          {kNoControlId, K::Text, "Choose format for saving texture:", 10, 8, 150, 8, 0},
          {IdOptionsJpeg, K::RadioButton, "JPEG", 16, 22, 50, 10, kGroup | kTabStop},
          {IdOptionsTiff, K::RadioButton, "TIFF", 16, 35, 50, 10, 0},
          {IdOptionsBmp, K::RadioButton, "BMP", 16, 48, 50, 10, 0},
          {IdOptionsPng, K::RadioButton, "PNG", 16, 61, 50, 10, 0},
          {IdOptionsQualityLabel, K::Text, "Quality:", 80, 23, 30, 8, kGroup},
          {IdOptionsQuality, K::Edit, "", 112, 20, 30, 14, kRightAligned | kTabStop},
          {IdOptionsSmoothReduction, K::CheckBox, "Smooth reduction", 80, 40, 80, 10, kTabStop},
          {IdOk, K::DefaultPushButton, "OK", 32, 88, 50, 14, kTabStop | kGroup},
          {IdCancel, K::PushButton, "Cancel", 88, 88, 50, 14, kTabStop},
      }};
  return dialog;
}
