#include "ui/COptionsDlg.h"

#include <cctype>

#include "geometry/TextureConstraints.h"
#include "platform/Prompts.h"

namespace {

// A whole decimal integer with nothing but blanks around it; one beyond int saturates, so
// it gets the range message.
bool ParseInteger(const std::string& text, int& value) {
  int read = 0;
  size_t end = 0;
  if (!ReadFieldInteger(text, 10, read, end)) return false;
  for (size_t i = end; i < text.size(); ++i)
    if (!std::isspace(static_cast<unsigned char>(text[i]))) return false;
  value = read;
  return true;
}

}  // namespace

bool COptionsDlg::Accept(int32_t selectedFormat, const std::string& qualityText,
                         platform::Prompts& prompts) {
  if (!QualityEnabled(selectedFormat)) {
    // The disabled field is not read: the quality kept for JPEG stays.
    formatIndex = selectedFormat;
    return true;
  }
  int value = 0;
  if (!ParseInteger(qualityText, value)) {
    prompts.ShowMessage("Please enter an integer.", kCaption, platform::MessageIcon::Warning,
                        platform::MessageButtons::Ok);
    return false;
  }
  if (value < 0 || value > 100) {
    prompts.ShowMessage("Please enter an integer between 0 and 100.", kCaption,
                        platform::MessageIcon::Warning, platform::MessageButtons::Ok);
    return false;
  }
  formatIndex = selectedFormat;
  quality = value;
  return true;
}

bool COptionsDlg::Accept(int32_t selectedFormat, const std::string& qualityText,
                         bool smoothChecked, platform::Prompts& prompts) {
  if (!Accept(selectedFormat, qualityText, prompts)) return false;
  smoothReduction = smoothChecked;
  return true;
}
