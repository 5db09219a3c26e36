#pragma once
#include <cstdint>
#include <string>

// The members of the main dialog that are exchanged with its controls as a whole: to show
// is to write all of them into the controls, to pull is to read all of them back.
struct DialogFields {
  std::string widthText;         // edit 3016
  std::string heightText;        // edit 3017
  std::string ratioText;         // edit 3036
  int32_t sliderPosition = 0;    // trackbar 3035, 0..2048
  int32_t constrainRatio = 1;    // check box 3032
  int32_t lowResolutionPreview = 1;  // check box 3039
  int32_t modelChange = 2;       // radio group 3055..3057, index of the selected button
  int32_t fixedSide = 0;         // radio group 3062 (Fix width), 3063 (Fix height)
  std::string sourceZoomLabel;   // static 3024
  std::string previewZoomLabel;  // static 3025

  bool operator==(const DialogFields&) const = default;
};
