#pragma once
#include <vector>

// A dialog described as a table of its controls, the way a dialog resource describes it:
// each control's number, kind, text, position and size in dialog units, styles and initial
// state. CTemplateDialog builds the window from it.

// The number of controls that are never addressed (labels, frames, pictures).
constexpr int kNoControlId = -1;

enum class ControlKind {
  PushButton,
  DefaultPushButton,
  GroupBox,
  Text,        // static text
  Picture,     // a bitmap from the artwork, by resource number
  Frame,       // a black frame
  Edit,
  CheckBox,    // automatic
  RadioButton, // automatic; exclusive within its group
  Trackbar,
  UpDown,      // no buddy: reports steps, -1 for the up arrow
  HyperLink,   // CHyperLink
  IconButton,  // CHoverButton
};

// Styles and initial states, combined with |.
enum ControlStyle : unsigned {
  kTabStop = 1u << 0,
  kGroup = 1u << 1,      // starts a group (radio buttons are exclusive within one)
  kDisabled = 1u << 2,
  kHidden = 1u << 3,
  kCentred = 1u << 4,    // text centred horizontally and vertically
  kRightAligned = 1u << 5,
  kSunken = 1u << 6,     // a sunken picture with a static edge
  kMultiLine = 1u << 7,
};

struct ControlTemplate {
  int id = kNoControlId;
  ControlKind kind = ControlKind::Text;
  const char* text = "";
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  unsigned styles = 0;
  int resource = 0;  // the bitmap of a picture
};

// Dialog styles.
enum DialogStyle : unsigned {
  kResizable = 1u << 0,   // a resizable frame with minimise and maximise boxes
};

struct DialogTemplate {
  int id = 0;
  const char* caption = "";
  int cx = 0, cy = 0;  // client size in dialog units
  unsigned styles = 0;
  std::vector<ControlTemplate> controls;
};
