#pragma once
#include <string>
#include <vector>

#include "files/FilePath.h"

// Lists the regular files of a folder that match a pattern (and, below depth 1, those of
// its subfolders) as full paths, in the order the file system returns the entries. The
// lists only grow: use a fresh lister for each listing. The working folder is never
// changed.
class FolderLister {
 public:
  FolderLister() = default;
  virtual ~FolderLister() = default;

  // An empty folder lists the working folder. A depth of 1 lists the folder's own files
  // and its direct subfolders; each further level adds the files one level deeper, depth
  // first. A depth of 0 or less lists nothing. A folder that cannot be read adds nothing.
  // Files are entries that are regular files, following symbolic links; folders likewise.
  bool List(const std::string& pattern, const std::string& folder, int depth);

  const std::vector<FilePath>& Files() const { return files_; }
  const std::vector<FilePath>& Folders() const { return folders_; }
  FilePath BaseFolder() const { return baseFolder_; }

 private:
  void Walk(const FilePath& folder, int depth);

  FilePath baseFolder_;
  std::string pattern_;
  std::vector<FilePath> files_;
  std::vector<FilePath> folders_;
};
