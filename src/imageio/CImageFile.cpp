/*
 * Loads and saves image files by handing the work to a row of the format table, found by the
 * caller's format code or, for FormatAuto, by the path's extension. The row's read and write
 * functions also receive this object, through which they can reach the APP1 block, the JPEG
 * quality and the decode settings. Both calls clear the failure reason first, and their own
 * refusals fill it before returning false.
 */
#include "imageio/CImageFile.h"

#include <algorithm>

#include "files/ControlEscape.h"
#include "files/FilePath.h"
#include "files/FileReplacement.h"
#include "imageio/FailureReason.h"
#include "imageio/ImageFormats.h"

namespace {

std::string UnknownExtension() {
  return "unknown file extension (use " + ExtensionList(AllFormatRows()) + ")";
}

std::string UnknownFormat(ImageFormat format) {
  return "no reader or writer for format code " + std::to_string(static_cast<int>(format));
}

}  // namespace

// Sorts a list of row pointers by the enumerated field, so the order callers see does not depend
// on the order of the table. A null callback is accepted and gets no calls.
bool CImageFile::EnumerateFormats(FormatCallback callback, void* context) {
  if (callback != nullptr) {
    std::vector<const ImageFormatRow*> rows = AllFormatRows();
    std::sort(rows.begin(), rows.end(), [](const ImageFormatRow* a, const ImageFormatRow* b) {
      return a->enumerated < b->enumerated;
    });
    for (const ImageFormatRow* row : rows) {
      callback(row->format, context);
    }
  }
  return true;
}

bool CImageFile::ReservedHook(void* /*argument*/) { return true; }

// Gives FormatAuto back when no row claims the extension.
ImageFormat CImageFile::FormatFromExtension(const std::string& path) const {
  const ImageFormatRow* row = FindImageFormatByExtension(FilePath(path).Extension());
  return row != nullptr ? row->format : FormatAuto;
}

bool CImageFile::Load(const std::string& path, RasterImage& image, ImageFormat format,
                      int flags) {
  failureReason_.clear();
  loadNote_.clear();
  // Noted before format is overwritten, because the error text differs: a bad extension lists the
  // usable ones, a bad code is quoted as a number.
  const bool fromExtension = format == FormatAuto;
  if (fromExtension) {
    format = FormatFromExtension(path);
  }
  // These resets must come before the reader runs, since it may store its own values through
  // *this. They also happen when the format turns out to be unknown, so a failed load does not
  // leave the previous file's data behind.
  app1Block_.clear();
  jpegQuality_ = 90;
  loadedPart_ = PhotoPart{};
  loadedOrientation_ = 1;
  const ImageFormatRow* row = FindImageFormat(format);
  if (row == nullptr) {
    return Fail(failureReason_, fromExtension ? UnknownExtension() : UnknownFormat(format));
  }
  // Filled locally and copied only on success; after a failed read loadedPart_ keeps its default.
  PhotoPart part;
  if (!row->read(path, image, *this, flags, part, failureReason_)) {
    // A library's message may quote the file's name.
    failureReason_ = EscapeControls(failureReason_);
    return false;
  }
  loadedPart_ = part;
  // A reader that succeeded may leave a note of what it did not keep.
  loadNote_ = std::move(failureReason_);
  // A moved-from string has unspecified contents, so it is emptied explicitly.
  failureReason_.clear();
  return true;
}

bool CImageFile::Save(const std::string& path, const RasterImage& image, ImageFormat format,
                      int quality, int flags) {
  failureReason_.clear();
  const bool fromExtension = format == FormatAuto;
  if (fromExtension) {
    format = FormatFromExtension(path);
  }
  const ImageFormatRow* row = FindImageFormat(format);
  if (row == nullptr) {
    return Fail(failureReason_, fromExtension ? UnknownExtension() : UnknownFormat(format));
  }
  // A null write function marks a format that can only be read.
  if (row->write == nullptr) {
    return Fail(failureReason_, std::string(row->name) + " files are read, not written (use " +
                                    ExtensionList(WritableFormatRows()) + ")");
  }
  // A layout the writer cannot hold is refused before any file is made.
  if (image.IsValid() && !row->writes(image.Format(), image.Depth())) {
    return Fail(failureReason_, std::string(row->name) + " cannot hold " +
                                    LayoutName(image.Format(), image.Depth()) + " images (" +
                                    std::string(row->writesText) + ")");
  }
  // The writer fills a new file that replaces the target only once it is whole.
  FileReplacement output(path);
  if (!output.Begin()) return Fail(failureReason_, output.Reason());
  // Only the JPEG writer takes the rows as they come.
  if (encodeRows_ != nullptr && format != FormatJpeg && image.IsValid() &&
      encodeRows_->WaitForRows(image.Height()) < 0)
    return Fail(failureReason_, "the image to write was not made");
  // The writer sees the temporary path, so the format has to be settled from the real one
  // beforehand.
  if (!row->write(output.TemporaryPath(), image, *this, quality, flags, failureReason_)) {
    failureReason_ = EscapeControls(failureReason_);
    return false;
  }
  if (!output.Commit()) return Fail(failureReason_, output.Reason());
  failureReason_.clear();
  return true;
}

void CImageFile::GetApp1Block(std::vector<uint8_t>& block) const { block = app1Block_; }

// Load empties this block, so a block meant for a save has to be set after any load on the same
// object.
void CImageFile::SetApp1Block(const std::vector<uint8_t>& block) { app1Block_ = block; }

int CImageFile::GetJpegQuality() const { return jpegQuality_; }
