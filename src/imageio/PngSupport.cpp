/*
 * Copies libpng's message, cut to 199 characters, into the caller's PngMessage before the jump;
 * warnings are dropped.
 */
#include "imageio/PngSupport.h"

#include <cstdio>

void KeepPngError(png_structp png, png_const_charp message) {
  auto* kept = static_cast<PngMessage*>(png_get_error_ptr(png));
  std::snprintf(kept->text, sizeof kept->text, "%s", message != nullptr ? message : "PNG error");
  png_longjmp(png, 1);
}

void IgnorePngWarning(png_structp, png_const_charp) {}
