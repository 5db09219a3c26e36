#pragma once
// Why a reader or writer failed. Every codec function keeps its bool result and takes a
// `std::string& reason` beside it, which it sets on each way out that returns false:
//
//     if (header.width <= 0) return Fail(reason, "BMP width is not positive");
//     if (!stream.Open("wb")) return FailWithErrno(reason, "cannot create the file");
//     if (setjmp(errors.recovery) != 0) return Fail(reason, errors.message);
//
// A reason is a short phrase, lower case unless it starts with a name, with no final stop;
// it is printed after the file's name ("orv: FILE: unsupported PNG colour type (palette)").
// Where a library reports its own message, that message is the reason. Success leaves the
// reason alone, except that a reader may leave a note there of what it did not keep of the
// file ("alpha channel dropped"); CImageFile empties it before each Load and Save, keeps the
// last failure's for its caller (FailureReason()) and a successful load's as LoadNote().
#include <cstdint>
#include <string>
#include <string_view>

#include "image/RasterImage.h"

// Sets the reason; always false, for `return Fail(reason, "...")`.
inline bool Fail(std::string& reason, std::string_view text) {
  reason.assign(text);
  return false;
}

// "what (the system's text for errno)": for a failed open, read, write or close. Reads
// errno first, so call it straight after the failing call.
bool FailWithErrno(std::string& reason, std::string_view what);

// "HEIF images need libheif.so.1, which cannot be loaded (its loader's text)": the reason
// for a file whose library, loaded on first use, is not there.
inline std::string LibraryMissing(std::string_view images, std::string_view library,
                                  std::string_view error) {
  std::string reason(images);
  reason.append(" images need ").append(library).append(", which cannot be loaded (");
  return reason.append(error).append(")");
}

// "8-bit gray", "16-bit RGB": a layout as a reason names it.
std::string LayoutName(PixelFormat format, ChannelDepth depth);

// Creates the image for a reader. On false the reason says whether the image kind cannot
// hold the layout (the display image takes 8-bit gray or colour only) or memory ran out.
[[nodiscard]] bool CreateImage(RasterImage& image, int width, int height, PixelFormat format,
                               ChannelDepth depth, RowOrder order, std::string& reason);
