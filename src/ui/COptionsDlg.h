#pragma once
#include <cstdint>
#include <string>

namespace platform {
class Prompts;
}

// The save options dialog (3026): the texture file's format and the JPEG quality. The window
// side shows the two members, forwards the radio clicks and offers OK with what the controls
// hold; the rules are here.
class COptionsDlg {
 public:
  // Caption of the dialog.
  static constexpr const char* kCaption = "Options";

  // Format index: 0 JPEG, 1 TIFF, 2 BMP, 3 PNG, the order of the radio buttons 3028..3031.
  int32_t formatIndex = 0;
  int32_t quality = 0;
  // Check box 3070 "Smooth reduction": the final build averages the photograph over each
  // texture pixel's footprint where the texture is smaller than the wall. Off by default, so
  // that the texture is the plain bilinear one.
  bool smoothReduction = false;

  // The quality edit 3027 and its label 3050 are enabled only while JPEG is selected: at the
  // start from the format member, afterwards from the radio button clicked last.
  static bool QualityEnabled(int32_t selectedFormat) { return selectedFormat == 0; }

  // OK with the controls' values. With JPEG selected the quality must be an integer in
  // 0..100; otherwise the standard validation message is shown and false keeps the dialog
  // open with the members unchanged. Another format leaves the disabled field unread and
  // the quality as it was.
  bool Accept(int32_t selectedFormat, const std::string& qualityText, platform::Prompts& prompts);
  // The same, with the state of the "Smooth reduction" check box, taken only when accepted.
  bool Accept(int32_t selectedFormat, const std::string& qualityText, bool smoothChecked,
              platform::Prompts& prompts);
};
