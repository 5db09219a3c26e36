/*
 * Ties each image format's codec to one shared table and derives the lookups and dialog texts from
 * it. Small adapters give readers and writers with differing parameters the common signatures,
 * turning load and save flags into each codec's own request. A caller finds a row by code or by
 * extension and calls its function pointers, where a null writer marks a format that is only read.
 * The list functions return pointers into the table or build strings from its extensions, so a new
 * format needs a row and, if its signatures differ, an adapter.
 */
#include "imageio/ImageFormats.h"

#include <algorithm>

#include "imageio/BmpCodec.h"
#include "imageio/CImageFile.h"
#include "imageio/HeifCodec.h"
#include "imageio/JpegCodec.h"
#include "imageio/PcxCodec.h"
#include "imageio/PngCodec.h"
#include "imageio/TgaCodec.h"
#include "imageio/TiffCodec.h"
#include "imageio/WebpCodec.h"

namespace {

// Readers that decode the whole picture.
template <bool (*Read)(const std::string&, RasterImage&, std::string&)>
bool ReadWhole(const std::string& path, RasterImage& image, CImageFile&, int, PhotoPart& part,
               std::string& reason) {
  // On failure `part` is left as it was, so callers may use it only after true.
  if (!Read(path, image, reason)) return false;
  part = {0, 0, image.Width(), image.Height()};
  return true;
}

// The same adapter for readers that also take the codec. The function is a template argument, so
// each instance is a plain function whose address fits ImageReader.
template <bool (*Read)(const std::string&, RasterImage&, const ImageCodec&, std::string&)>
bool ReadWholeChecked(const std::string& path, RasterImage& image, CImageFile& file, int,
                      PhotoPart& part, std::string& reason) {
  if (!Read(path, image, file, reason)) return false;
  part = {0, 0, image.Width(), image.Height()};
  return true;
}

// Gathers what the reader needs from two places: the flags of this call and the settings held by
// `file`. ReadJpeg fills `part` itself, because with a region the image may be only a piece of the
// picture.
bool ReadJpegFile(const std::string& path, RasterImage& image, CImageFile& file, int flags,
                  PhotoPart& part, std::string& reason) {
  JpegReadRequest request;
  request.keepApp1 = (flags & LoadKeepApp1) != 0;
  request.estimateQuality = (flags & LoadEstimateQuality) != 0;
  request.bgr = (flags & LoadPreferBgr) != 0;
  request.region = file.DecodeRegion();
  request.upright = file.DecodeRegionUpright();
  request.threads = file.LentThreads();
  request.progress = file.Progress();
  return ReadJpeg(path, image, file, request, part, reason);
}

// A PNG's pixels are used as stored: the region needs no turning.
bool ReadPngFile(const std::string& path, RasterImage& image, CImageFile& file, int flags,
                 PhotoPart& part, std::string& reason) {
  PngReadRequest request;
  request.bgr = (flags & LoadPreferBgr) != 0;
  request.flatten = (flags & LoadFlattenPng) != 0;
  request.region = file.DecodeRegion();
  request.progress = file.Progress();
  request.threads = file.LentThreads();
  return ReadPng(path, image, file, request, part, reason);
}

// A TIFF's pixels are used as stored: the region needs no turning.
bool ReadTiffFile(const std::string& path, RasterImage& image, CImageFile& file, int flags,
                  PhotoPart& part, std::string& reason) {
  // ReadTiff is not handed `file`, so whatever it needs from there has to travel in the request.
  TiffReadRequest request;
  request.bgr = (flags & LoadPreferBgr) != 0;
  request.region = file.DecodeRegion();
  request.progress = file.Progress();
  return ReadTiff(path, image, request, part, reason);
}

// HEIF and WebP keep their Exif block as a JPEG's APP1 payload, and take the upright
// request as the JPEG driver does.
bool ReadHeifFile(const std::string& path, RasterImage& image, CImageFile& file, int flags,
                  PhotoPart& part, std::string& reason) {
  HeifReadRequest request;
  request.keepExif = (flags & LoadKeepApp1) != 0;
  request.bgr = (flags & LoadPreferBgr) != 0;
  request.upright = file.DecodeRegionUpright();
  if (!ReadHeif(path, image, file, request, reason)) return false;
  // The request carries no region, so the image is the whole picture. Its size is taken after the
  // read, when `image` has its final width and height.
  part = {0, 0, image.Width(), image.Height()};
  return true;
}

bool ReadWebpFile(const std::string& path, RasterImage& image, CImageFile& file, int flags,
                  PhotoPart& part, std::string& reason) {
  if (!ReadWebp(path, image, file, (flags & LoadKeepApp1) != 0, (flags & LoadPreferBgr) != 0,
                reason)) {
    return false;
  }
  part = {0, 0, image.Width(), image.Height()};
  return true;
}

// Fits writers without settings to ImageWriter: the file, the quality and the save flags are
// dropped here.
template <bool (*Write)(const std::string&, const RasterImage&, std::string&)>
bool WritePlain(const std::string& path, const RasterImage& image, const CImageFile&, int, int,
                std::string& reason) {
  return Write(path, image, reason);
}

// `file` is passed on whatever the flags say; SaveWriteApp1 alone decides the argument that asks
// for the APP1 block.
bool WriteJpegFile(const std::string& path, const RasterImage& image, const CImageFile& file,
                   int quality, int flags, std::string& reason) {
  return WriteJpeg(path, image, quality, file, (flags & SaveWriteApp1) != 0, reason,
                   file.SaveSplitter());
}

// Independent of the locale, unlike tolower, and bytes outside A to Z, including those of UTF-8
// sequences, pass unchanged.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only `text` is folded, so `lower` must already be lower case: "JPG" matches "jpg", but "jpg"
// would not match "JPG".
bool EqualsFolded(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (FoldAscii(text[i]) != lower[i]) return false;
  }
  return true;
}

// The rows whose `position` is not negative, ordered by it.
std::vector<const ImageFormatRow*> RowsBy(int8_t ImageFormatRow::*position) {
  // The member pointer lets one function serve every position field of the row. The pointers
  // returned point into the static table and stay valid after the vector is gone.
  std::vector<const ImageFormatRow*> rows;
  for (const ImageFormatRow& row : ImageFormatTable()) {
    if (row.*position >= 0) rows.push_back(&row);
  }
  // std::sort does not keep the order of equal elements, so positions within one field must be
  // distinct for a fixed result.
  std::sort(rows.begin(), rows.end(), [position](const ImageFormatRow* a, const ImageFormatRow* b) {
    return a->*position < b->*position;
  });
  return rows;
}

// Extensions {"jpg", "jpeg", "", ""} give "*.jpg" and "*.jpeg"; the unused slots are skipped, or
// each would add a bare "*.".
std::vector<std::string> Patterns(const ImageFormatRow& row) {
  std::vector<std::string> patterns;
  for (std::string_view extension : row.extensions) {
    if (!extension.empty()) patterns.push_back("*." + std::string(extension));
  }
  return patterns;
}

std::string Joined(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

}  // namespace

// Built once, on the first call, and constant afterwards, which is what lets other functions hand
// out pointers to its rows. Row order decides extension lookup and the lists that follow the
// table; the numbered fields order the other lists independently. Fields left out take their
// defaults, so TGA and PCX have writers yet appear in neither the save options nor the open
// filter.
const std::vector<ImageFormatRow>& ImageFormatTable() {
  static const std::vector<ImageFormatRow> table = {
      {.format = FormatJpeg, .name = "JPEG", .extensions = {"jpg", "jpeg"},
       .read = ReadJpegFile, .write = WriteJpegFile, .writes = JpegWrites,
       .writesText = "8-bit RGB only", .enumerated = 1, .saveIndex = 0, .saveExtension = "jpg",
       .usesJpegQuality = true, .filterEntry = 0, .filterAllImages = 0},
      {.format = FormatPng, .name = "PNG", .extensions = {"png"}, .read = ReadPngFile,
       .write = WritePlain<WritePng>, .writes = PngWrites,
       .writesText = "8- or 16-bit gray, RGB or 4-channel only", .enumerated = 2,
       .saveIndex = 3, .saveExtension = "png", .filterEntry = 3, .filterAllImages = 2},
      {.format = FormatBmp, .name = "BMP", .extensions = {"bmp"},
       .read = ReadWholeChecked<ReadBmp>, .write = WritePlain<WriteBmp>, .writes = BmpWrites,
       .writesText = "8-bit RGB only", .enumerated = 0, .saveIndex = 2, .saveExtension = "bmp",
       .filterEntry = 1, .filterAllImages = 1},
      {.format = FormatTiff, .name = "TIFF", .extensions = {"tif", "tiff"},
       .read = ReadTiffFile, .write = WritePlain<WriteTiff>, .writes = TiffWrites,
       .writesText = "8-bit RGB or 4-channel only", .enumerated = 3, .saveIndex = 1,
       .saveExtension = "tiff", .filterEntry = 2, .filterAllImages = 3},
      {.format = FormatTga, .name = "TGA", .extensions = {"tga"}, .read = ReadWhole<ReadTga>,
       .write = WritePlain<WriteTga>, .writes = TgaWrites,
       .writesText = "4 bytes a pixel at most", .enumerated = 4},
      {.format = FormatPcx, .name = "PCX", .extensions = {"pcx"}, .read = ReadWhole<ReadPcx>,
       .write = WritePlain<WritePcx>, .writes = PcxWrites, .writesText = "8-bit RGB only",
       .enumerated = 5},
      {.format = FormatHeif, .name = "HEIF", .extensions = {"heic", "heif", "hif", "avif"},
       .read = ReadHeifFile, .enumerated = 6, .filterEntry = 4, .filterAllImages = 4},
      {.format = FormatWebp, .name = "WebP", .extensions = {"webp"}, .read = ReadWebpFile,
       .enumerated = 7, .filterEntry = 5, .filterAllImages = 5},
  };
  return table;
}

const ImageFormatRow* FindImageFormat(ImageFormat format) {
  for (const ImageFormatRow& row : ImageFormatTable()) {
    if (row.format == format) return &row;
  }
  return nullptr;
}

// The extension comes without its dot: "JPEG" finds the JPEG row, ".jpeg" finds nothing.
const ImageFormatRow* FindImageFormatByExtension(std::string_view extension) {
  for (const ImageFormatRow& row : ImageFormatTable()) {
    for (std::string_view known : row.extensions) {
      // Without the check for empty slots, a path with no extension would match the first row's
      // unused slot and be taken for a JPEG.
      if (!known.empty() && EqualsFolded(extension, known)) return &row;
    }
  }
  return nullptr;
}

// A row's place in the result equals its saveIndex only while the indexes run from 0 without gaps
// or duplicates.
std::vector<const ImageFormatRow*> SaveFormatRows() { return RowsBy(&ImageFormatRow::saveIndex); }

std::vector<const ImageFormatRow*> AllFormatRows() {
  std::vector<const ImageFormatRow*> rows;
  for (const ImageFormatRow& row : ImageFormatTable()) rows.push_back(&row);
  return rows;
}

std::vector<const ImageFormatRow*> WritableFormatRows() {
  std::vector<const ImageFormatRow*> rows;
  for (const ImageFormatRow& row : ImageFormatTable()) {
    if (row.write != nullptr) rows.push_back(&row);
  }
  return rows;
}

// Flattens the rows before joining, so " or " stands once, before the last extension of all: the
// JPEG and PNG rows give "jpg, jpeg or png".
std::string ExtensionList(const std::vector<const ImageFormatRow*>& rows) {
  std::vector<std::string> extensions;
  for (const ImageFormatRow* row : rows) {
    for (std::string_view extension : row->extensions) {
      if (!extension.empty()) extensions.emplace_back(extension);
    }
  }
  return ChoiceList(extensions);
}

std::string ChoiceList(const std::vector<std::string>& words) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    // The conditional is evaluated before the append. For three words, i = 1 adds ", " and i = 2
    // adds " or "; a single word stands alone and an empty list gives an empty text.
    if (i > 0) text += i + 1 == words.size() ? " or " : ", ";
    text += words[i];
  }
  return text;
}

// The two position fields give different orders: the single entries run JPEG, BMP, TIFF, PNG,
// HEIF, WebP, while the patterns of the combined entry put PNG before TIFF.
std::vector<FileFilterEntry> OpenFilterEntries() {
  std::vector<FileFilterEntry> entries;
  for (const ImageFormatRow* row : RowsBy(&ImageFormatRow::filterEntry)) {
    const std::vector<std::string> patterns = Patterns(*row);
    entries.push_back({std::string(row->name) + " Files (" + Joined(patterns, "; ") + ")",
                       patterns});
  }
  std::vector<std::string> all;
  for (const ImageFormatRow* row : RowsBy(&ImageFormatRow::filterAllImages)) {
    // The vector returned by Patterns lives until the loop ends, so its strings can be moved out
    // instead of copied.
    for (std::string& pattern : Patterns(*row)) all.push_back(std::move(pattern));
  }
  entries.push_back({"Image Files (" + Joined(all, "; ") + ")", all});
  return entries;
}

// The bar separates fields, so no caption or pattern may contain one. The last entry's own bar and
// the closing one make the text end in "*.webp||".
std::string OpenFilterText() {
  std::string text;
  for (const FileFilterEntry& entry : OpenFilterEntries()) {
    text += entry.caption + "|" + Joined(entry.patterns, "; ") + "|";
  }
  return text + "|";
}
