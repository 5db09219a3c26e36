#pragma once
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPixmap>

// The module's pictures, drawn in code by resource number: the icon buttons' icons (24 x 24,
// 32-bit with alpha), the window icon, the logo bitmap and the views' cursors.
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
// Bitmap and cursor resources.
constexpr int kLogo = 3113;              // 100 x 63
constexpr int kTransparentCursor = 3014; // 32 x 32, every pixel transparent
constexpr int kOpenHandCursor = 3015;    // 32 x 32 monochrome open hand, hot spot (0, 0)

// The icon of that number at its own size; a null image for a number that is no icon.
QImage Icon(int number);
// The window icon (3093) as an icon for the caption.
QIcon WindowIcon();
// The bitmap of that number; a null pixmap for a number that is no bitmap.
QPixmap Bitmap(int number);
// The cursor of that number; the arrow for a number that is no cursor.
QCursor Cursor(int number);

}  // namespace artwork
