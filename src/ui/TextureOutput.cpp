#include "ui/TextureOutput.h"

#include <strings.h>

namespace {

constexpr SaveFormatRow kSaveFormats[] = {
    {0, "jpg"},
    {1, "tiff"},
    {2, "bmp"},
    {3, "png"},
};

struct WriterRow {
  const char* extension;
  ImageFormat format;
  bool usesJpegQuality;
};

constexpr WriterRow kWriters[] = {
    {"jpg", FormatJpeg, true},  {"jpeg", FormatJpeg, true}, {"bmp", FormatBmp, false},
    {"tif", FormatTiff, false}, {"tiff", FormatTiff, false}, {"png", FormatPng, false},
};

}  // namespace

const SaveFormatRow& SaveFormatForIndex(int32_t formatIndex) {
  if (formatIndex < 0 || formatIndex > 3) return kSaveFormats[0];
  return kSaveFormats[formatIndex];
}

bool WriterForExtension(const std::string& extension, int jpegQuality, ImageFormat& format,
                        int& quality) {
  for (const WriterRow& row : kWriters) {
    if (strcasecmp(extension.c_str(), row.extension) != 0) continue;
    format = row.format;
    quality = row.usesJpegQuality ? jpegQuality : 100;
    return true;
  }
  return false;
}
