#pragma once
// Error recovery shared by the PNG reader and writer: the library's error text is kept for
// the reason instead of being printed.
#include <png.h>

struct PngMessage {
  char text[200];
};

// The library's error callback: keeps the message in the PngMessage given to
// png_create_*_struct as the error pointer, then jumps to the structure's recovery point.
[[noreturn]] void KeepPngError(png_structp png, png_const_charp message);
// The library's warning callback: warnings (a damaged ancillary chunk the library skips) are
// not printed.
void IgnorePngWarning(png_structp png, png_const_charp message);
