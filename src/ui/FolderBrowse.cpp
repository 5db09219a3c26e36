#include "ui/FolderBrowse.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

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

namespace {

std::string FileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// -1, 0 or 1 as a sorts before, with or after b, digits as numbers and letters without case.
int NaturalCompare(const std::string& a, const std::string& b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      // Leading zeros aside, the longer run is the larger number; equal lengths compare
      // digit by digit, so that no run overflows an integer.
      size_t si = i, sj = j;
      while (si < a.size() && a[si] == '0') ++si;
      while (sj < b.size() && b[sj] == '0') ++sj;
      size_t ei = si, ej = sj;
      while (ei < a.size() && IsDigit(a[ei])) ++ei;
      while (ej < b.size() && IsDigit(b[ej])) ++ej;
      if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
      const int digits = a.compare(si, ei - si, b, sj, ej - sj);
      if (digits != 0) return digits < 0 ? -1 : 1;
      i = ei;
      j = ej;
      continue;
    }
    const int ca = std::tolower(static_cast<unsigned char>(a[i]));
    const int cb = std::tolower(static_cast<unsigned char>(b[j]));
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

void SortNaturally(std::vector<std::string>& entries) {
  std::stable_sort(entries.begin(), entries.end(), NaturalLess);
}

}  // namespace

bool NaturalLess(const std::string& a, const std::string& b) {
  const std::string nameA = FileName(a);
  const std::string nameB = FileName(b);
  const int order = NaturalCompare(nameA, nameB);
  if (order != 0) return order < 0;
  return a < b;
}

// Previous walks the sorted entries from the start, Next from the end: "first" is the first
// photograph met, "latest" the nearest one before the current file in the walk.
BrowseDecision BrowseStep(std::vector<std::string> entries, const std::string& current,
                          bool forward) {
  SortNaturally(entries);
  const int count = static_cast<int>(entries.size());
  int first = -1;
  int latest = -1;
  int images = 0;
  bool found = false;
  for (int k = 0; k < count && !found; ++k) {
    const int i = forward ? count - 1 - k : k;
    if (IsSamePhotograph(entries[i], current)) {
      found = true;
    } else if (IsBrowsablePhotograph(entries[i])) {
      if (first < 0) first = i;
      latest = i;
      ++images;
    }
  }
  BrowseDecision d;
  bool& walkSide = forward ? d.nextEnabled : d.previousEnabled;
  bool& otherSide = forward ? d.previousEnabled : d.nextEnabled;
  if (found) {
    const bool opened = latest >= 0;
    if (opened) d.open = entries[latest];
    // Yet another photograph lies beyond the one now shown in the walk's direction.
    walkSide = opened && first != latest;
    otherSide = opened;
    return d;
  }
  if (images == 0) {
    d.emptyFolder = true;
    return d;
  }
  d.open = entries[first];
  walkSide = false;
  otherSide = images > 1;
  return d;
}

BrowseDecision BrowseButtons(std::vector<std::string> entries, const std::string& current) {
  SortNaturally(entries);
  BrowseDecision d;
  bool before = false;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (IsSamePhotograph(entries[i], current)) {
      d.previousEnabled = before;
      for (size_t j = i + 1; j < entries.size() && !d.nextEnabled; ++j)
        d.nextEnabled = !IsSamePhotograph(entries[j], current) && IsBrowsablePhotograph(entries[j]);
      return d;
    }
    if (IsBrowsablePhotograph(entries[i])) before = true;
  }
  d.keepPrevious = true;
  return d;
}
