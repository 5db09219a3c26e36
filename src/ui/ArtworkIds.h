#pragma once
// The numbers of the module's icons, which the control table names and the window side
// draws (ui/qt/resources/Artwork.h).
namespace artwork {

// Icon resources.
constexpr int kWindowIcon = 3093;     // 16 x 16
constexpr int kIconPrevious = 3098;   // arrow pointing left
constexpr int kIconNext = 3099;       // arrow pointing right
constexpr int kIconZoomOut = 3100;    // magnifier with a minus sign
constexpr int kIconZoomIn = 3101;     // magnifier with a plus sign
constexpr int kIconFit = 3102;        // magnifier with an equals sign
constexpr int kIconOpen = 3103;       // open folder with an upward arrow
constexpr int kIconOpenDisabled = 3106;
constexpr int kIconPreviousDisabled = 3107;
constexpr int kIconNextDisabled = 3108;
constexpr int kIconZoomInDisabled = 3109;
constexpr int kIconZoomOutDisabled = 3111;
constexpr int kIconFitDisabled = 3112;
constexpr int kIconUndo = 3120;  // arrow bending back to the left
constexpr int kIconRedo = 3121;  // arrow bending on to the right
constexpr int kIconUndoDisabled = 3122;
constexpr int kIconRedoDisabled = 3123;

}  // namespace artwork
