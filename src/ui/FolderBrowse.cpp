#include "ui/FolderBrowse.h"

#include <strings.h>

#include "files/FilePath.h"
#include "files/FolderLister.h"
#include "imageio/ImageFormats.h"

std::vector<std::string> ListPhotographFolder(const std::string& imagePath) {
  FolderLister lister;
  lister.List("*", FilePath(imagePath).Folder(), 1);
  std::vector<std::string> entries;
  entries.reserve(lister.Files().size());
  for (const FilePath& file : lister.Files()) entries.push_back(file.Text());
  return entries;
}

bool IsSamePhotograph(const std::string& entry, const std::string& imagePath) {
  return strcasecmp(entry.c_str(), imagePath.c_str()) == 0;
}

bool IsBrowsablePhotograph(const std::string& entry) {
  // The formats the open dialog offers.
  const ImageFormatRow* row = FindImageFormatByExtension(FilePath(entry).Extension());
  return row != nullptr && row->filterAllImages >= 0;
}
