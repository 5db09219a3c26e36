#pragma once
#include <cstdint>
#include <string>

#include "imageio/ImageFormat.h"

// One row of the save options: the format index of the options dialog, the extension the
// OK path passes to the texture writer, and what that extension selects.
struct SaveFormatRow {
  int32_t formatIndex;
  const char* extension;
};

// 0 "jpg", 1 "tiff", 2 "bmp", 3 "png"; an index outside 0..3 gives the JPEG row.
const SaveFormatRow& SaveFormatForIndex(int32_t formatIndex);

// The writer an extension selects, compared without regard to case: "jpg"/"jpeg" JPEG with
// the given quality, "bmp" BMP, "tif"/"tiff" TIFF, "png" PNG, each of the last three with
// quality 100. False for any other extension.
bool WriterForExtension(const std::string& extension, int jpegQuality, ImageFormat& format,
                        int& quality);

// The prefix of the temporary texture files.
constexpr const char* kTextureFilePrefix = "Orv";
