#include "files/FolderLister.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

bool FolderLister::List(const std::string& pattern, const std::string& folder, int depth) {
  pattern_ = pattern;
  baseFolder_ = FilePath(folder);
  if (baseFolder_.IsEmpty()) baseFolder_.CurrentFolder();
  Walk(baseFolder_, depth);
  return true;
}

void FolderLister::Walk(const FilePath& folder, int depth) {
  if (depth <= 0 || folder.IsEmpty()) return;
  // Read by its path, so the process's working folder stays as it is.
  DIR* directory = opendir(folder.CStr());
  if (directory == nullptr) return;
  std::vector<std::string> subfolders;
  while (const dirent* entry = readdir(directory)) {
    const char* name = entry->d_name;
    struct stat status;
    // Classified relative to the open folder; a link counts as what it points to.
    if (fstatat(dirfd(directory), name, &status, 0) != 0) continue;
    if (S_ISREG(status.st_mode)) {
      if (WildcardMatch(pattern_.c_str(), name) == 1) {
        files_.push_back(FilePath::Join(folder.Text(), name, ""));
      }
    } else if (S_ISDIR(status.st_mode)) {
      const std::string text = name;
      if (text != "." && text != "..") subfolders.push_back(text);
    }
  }
  closedir(directory);
  for (const std::string& name : subfolders) {
    const FilePath path = FilePath::Join(folder.Text(), name, "");
    folders_.push_back(path);
    Walk(path, depth - 1);
  }
}
