#include "ui/FolderBrowse.h"

#include <strings.h>

#include "files/FilePath.h"
#include "files/FolderLister.h"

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
  static constexpr const char* kExtensions[] = {"jpg", "jpeg", "tif", "tiff", "bmp", "png"};
  const std::string extension = FilePath(entry).Extension();
  for (const char* known : kExtensions)
    if (strcasecmp(extension.c_str(), known) == 0) return true;
  return false;
}
