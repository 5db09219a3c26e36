#pragma once
// The one table of image file formats: code, name, extensions, reader and writer, and where
// each format appears in the lists derived from it (the enumeration, the texture's save
// options, the open dialog's filter). Everything that names a format is derived from here.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image/PhotoRegion.h"
#include "image/RasterImage.h"
#include "imageio/ImageFormat.h"

class CImageFile;

// Reads path into image with the load flags; `part` is where the image lies in the
// picture. Sets reason on false.
using ImageReader = bool (*)(const std::string& path, RasterImage& image, CImageFile& file,
                             int flags, PhotoPart& part, std::string& reason);
// Writes image to path with the save flags. Sets reason on false.
using ImageWriter = bool (*)(const std::string& path, const RasterImage& image,
                             const CImageFile& file, int quality, int flags,
                             std::string& reason);
// True for the layouts a writer takes.
using LayoutTest = bool (*)(PixelFormat format, ChannelDepth depth);

struct ImageFormatRow {
  ImageFormat format;
  std::string_view name;               // "JPEG": captions; in lower case, orv's --format word
  std::string_view extensions[4];      // lower case, looked up in this order; unused ones empty
  ImageReader read;
  ImageWriter write = nullptr;         // null for a format that is only read
  LayoutTest writes = nullptr;         // what the writer can hold ...
  std::string_view writesText = {};    // ... in words, for a refusal's reason
  int8_t enumerated = -1;              // position in EnumerateFormats
  // The texture's save options: the options dialog's format index (-1: not offered), the
  // extension the OK path passes to the texture writer, and whether the writer takes the
  // dialog's JPEG quality (otherwise 100).
  int8_t saveIndex = -1;
  std::string_view saveExtension = {};
  bool usesJpegQuality = false;
  // The open dialog's filter: the position of the format's own entry and of its patterns
  // in the "Image Files" entry (-1: not offered).
  int8_t filterEntry = -1;
  int8_t filterAllImages = -1;
};

// Every format, in the order extensions are looked up: jpg, jpeg, png, bmp, tif, tiff, tga,
// pcx, heic, heif, hif, avif, webp.
const std::vector<ImageFormatRow>& ImageFormatTable();

// The row of a format code; null for a code without a codec (1, 4, 5, 6, FormatAuto).
const ImageFormatRow* FindImageFormat(ImageFormat format);
// The row whose extension matches `extension` without regard to ASCII case; null if none.
const ImageFormatRow* FindImageFormatByExtension(std::string_view extension);

// The rows of the texture's save options, by format index (0 JPEG, 1 TIFF, 2 BMP, 3 PNG).
std::vector<const ImageFormatRow*> SaveFormatRows();

// "jpg, jpeg, png, bmp, tif, tiff, tga or pcx": the extensions of the rows given, in order.
std::string ExtensionList(const std::vector<const ImageFormatRow*>& rows);
// "a, b or c": words as a choice in a message.
std::string ChoiceList(const std::vector<std::string>& words);
// Every row, in the table's order.
std::vector<const ImageFormatRow*> AllFormatRows();
// The rows with a writer, in the table's order.
std::vector<const ImageFormatRow*> WritableFormatRows();

// One entry of the open dialog's filter: its caption and its patterns.
struct FileFilterEntry {
  std::string caption;                // "JPEG Files (*.jpg; *.jpeg)"
  std::vector<std::string> patterns;  // "*.jpg", "*.jpeg"
};

// The open dialog's entries: one per offered format, then "Image Files" with all of them.
std::vector<FileFilterEntry> OpenFilterEntries();
// The same as one filter text: "caption|patterns|" for each entry, then a closing "|";
// patterns are joined by "; ".
std::string OpenFilterText();
