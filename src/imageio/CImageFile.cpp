#include "imageio/CImageFile.h"

#include <string_view>

#include "files/FilePath.h"
#include "files/FileReplacement.h"
#include "imageio/BmpCodec.h"
#include "imageio/FailureReason.h"
#include "imageio/JpegCodec.h"
#include "imageio/PcxCodec.h"
#include "imageio/PngCodec.h"
#include "imageio/TgaCodec.h"
#include "imageio/TiffCodec.h"

namespace {

struct ExtensionRow {
  std::string_view extension;
  ImageFormat format;
};

// Looked up in this order; anything else is FormatAuto.
constexpr ExtensionRow kExtensions[] = {
    {"jpg", FormatJpeg}, {"jpeg", FormatJpeg}, {"png", FormatPng},  {"bmp", FormatBmp},
    {"tif", FormatTiff}, {"tiff", FormatTiff}, {"tga", FormatTga},  {"pcx", FormatPcx},
};

constexpr ImageFormat kEnumerated[] = {FormatBmp, FormatJpeg, FormatPng,
                                       FormatTiff, FormatTga, FormatPcx};

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsFolded(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) {
    return false;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    if (FoldAscii(text[i]) != lower[i]) {
      return false;
    }
  }
  return true;
}

std::string UnknownExtension() {
  return "unknown file extension (use jpg, jpeg, png, bmp, tif, tiff, tga or pcx)";
}

std::string UnknownFormat(ImageFormat format) {
  return "no reader or writer for format code " + std::to_string(static_cast<int>(format));
}

}  // namespace

bool CImageFile::EnumerateFormats(FormatCallback callback, void* context) {
  if (callback != nullptr) {
    for (ImageFormat format : kEnumerated) {
      callback(format, context);
    }
  }
  return true;
}

bool CImageFile::ReservedHook(void* /*argument*/) { return true; }

ImageFormat CImageFile::FormatFromExtension(const std::string& path) const {
  const std::string extension = FilePath(path).Extension();
  for (const ExtensionRow& row : kExtensions) {
    if (EqualsFolded(extension, row.extension)) {
      return row.format;
    }
  }
  return FormatAuto;
}

bool CImageFile::Load(const std::string& path, RasterImage& image, ImageFormat format,
                      int flags) {
  failureReason_.clear();
  const bool fromExtension = format == FormatAuto;
  if (fromExtension) {
    format = FormatFromExtension(path);
  }
  app1Block_.clear();
  jpegQuality_ = 90;
  bool loaded = false;
  PhotoPart part;
  switch (format) {
    case FormatBmp:
      loaded = ReadBmp(path, image, *this, failureReason_);
      break;
    case FormatJpeg: {
      JpegReadRequest request;
      request.keepApp1 = (flags & LoadKeepApp1) != 0;
      request.estimateQuality = (flags & LoadEstimateQuality) != 0;
      request.bgr = (flags & LoadPreferBgr) != 0;
      request.region = decodeRegion_;
      loaded = ReadJpeg(path, image, *this, request, part, failureReason_);
      break;
    }
    case FormatPng:
      loaded = ReadPng(path, image, *this, failureReason_);
      break;
    case FormatTiff:
      loaded = ReadTiff(path, image, failureReason_);
      break;
    case FormatPcx:
      loaded = ReadPcx(path, image, failureReason_);
      break;
    case FormatTga:
      loaded = ReadTga(path, image, failureReason_);
      break;
    default:
      Fail(failureReason_, fromExtension ? UnknownExtension() : UnknownFormat(format));
      break;
  }
  if (format != FormatJpeg) {
    part = {0, 0, image.Width(), image.Height()};
  }
  loadedPart_ = loaded ? part : PhotoPart{};
  if (loaded) failureReason_.clear();
  return loaded;
}

bool CImageFile::Save(const std::string& path, const RasterImage& image, ImageFormat format,
                      int quality, int flags) {
  failureReason_.clear();
  const bool fromExtension = format == FormatAuto;
  if (fromExtension) {
    format = FormatFromExtension(path);
  }
  // The writer fills a new file that replaces the target only once it is whole.
  FileReplacement output(path);
  if (!output.Begin()) return Fail(failureReason_, output.Reason());
  if (!Write(output.TemporaryPath(), image, format, quality, flags, fromExtension)) return false;
  if (!output.Commit()) return Fail(failureReason_, output.Reason());
  return true;
}

bool CImageFile::Write(const std::string& path, const RasterImage& image, ImageFormat format,
                       int quality, int flags, bool fromExtension) {
  bool saved = false;
  switch (format) {
    case FormatBmp:
      saved = WriteBmp(path, image, failureReason_);
      break;
    case FormatJpeg:
      saved = WriteJpeg(path, image, quality, *this, (flags & SaveWriteApp1) != 0,
                        failureReason_);
      break;
    case FormatPng:
      saved = WritePng(path, image, failureReason_);
      break;
    case FormatTiff:
      saved = WriteTiff(path, image, failureReason_);
      break;
    case FormatPcx:
      saved = WritePcx(path, image, failureReason_);
      break;
    case FormatTga:
      saved = WriteTga(path, image, failureReason_);
      break;
    default:
      Fail(failureReason_, fromExtension ? UnknownExtension() : UnknownFormat(format));
      break;
  }
  if (saved) failureReason_.clear();
  return saved;
}

void CImageFile::GetApp1Block(std::vector<uint8_t>& block) const { block = app1Block_; }

void CImageFile::SetApp1Block(const std::vector<uint8_t>& block) { app1Block_ = block; }

int CImageFile::GetJpegQuality() const { return jpegQuality_; }
