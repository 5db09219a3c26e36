#pragma once
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "ui/ArtworkIds.h"

// The module's pictures, drawn in code by resource number: the icon buttons' icons (24 x 24,
// 32-bit with alpha), the window icon, the logo bitmap and the views' cursors.
namespace artwork {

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
