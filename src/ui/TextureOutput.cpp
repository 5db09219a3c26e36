/*
 * Maps between save format indexes, file extensions and texture writers, with the image format
 * table as the single source for both directions.
 */
#include "ui/TextureOutput.h"

#include <vector>

#include "imageio/ImageFormats.h"

namespace {

// The save options' rows, by format index, from the format table.
const std::vector<SaveFormatRow>& SaveFormats() {
  // Built on the first call and kept until the program ends, so the references SaveFormatForIndex
  // returns stay valid.
  static const std::vector<SaveFormatRow> rows = [] {
    std::vector<SaveFormatRow> made;
    for (const ImageFormatRow* row : SaveFormatRows()) {
      made.push_back({row->saveIndex, row->saveExtension.data()});
    }
    return made;
  }();
  return rows;
}

}  // namespace

const SaveFormatRow& SaveFormatForIndex(int32_t formatIndex) {
  const std::vector<SaveFormatRow>& rows = SaveFormats();
  if (formatIndex < 0 || formatIndex >= static_cast<int32_t>(rows.size())) return rows[0];
  return rows[static_cast<size_t>(formatIndex)];
}

bool WriterForExtension(const std::string& extension, int jpegQuality, ImageFormat& format,
                        int& quality) {
  const ImageFormatRow* row = FindImageFormatByExtension(extension);
  // A known format with a negative saveIndex is refused too; format and quality then keep the
  // caller's values.
  if (row == nullptr || row->saveIndex < 0) return false;
  format = row->format;
  quality = row->usesJpegQuality ? jpegQuality : 100;
  return true;
}
