#pragma once
#include <string>
#include <vector>

// The photograph's folder as the previous and next buttons see it.

// Every regular file directly in the folder of imagePath (the working folder for a path
// without a folder), as full paths in the order the file system returns them.
std::vector<std::string> ListPhotographFolder(const std::string& imagePath);

// The same path, compared without regard to case.
bool IsSamePhotograph(const std::string& entry, const std::string& imagePath);

// An entry the buttons offer: its extension is one the open dialog offers (jpg, jpeg, tif,
// tiff, bmp, png, heic, heif, hif, avif, webp), in any case.
bool IsBrowsablePhotograph(const std::string& entry);

// The order the file dialog shows: file names compared without regard to case, with runs of
// digits compared as numbers (IMG_9 before IMG_10); names that tie that way in byte order.
bool NaturalLess(const std::string& a, const std::string& b);

// What Previous or Next does, and the two buttons' states afterwards.
struct BrowseDecision {
  std::string open;          // the photograph to open; empty for none
  bool emptyFolder = false;  // no photograph in the folder: the dialog empties its views
  bool previousEnabled = false;
  bool nextEnabled = false;
  bool keepPrevious = false;  // Previous keeps the state it has (BrowseButtons only)
};

// Previous (forward false) or Next over the folder's entries in natural order. With the
// current file among them, the nearest photograph on that side is opened, if any; a current
// file that has gone opens the first photograph (Previous) or the last (Next).
BrowseDecision BrowseStep(std::vector<std::string> entries, const std::string& current,
                          bool forward);

// The buttons' states for the current file: each is enabled while a photograph lies on its
// side. A current file that is not among the entries disables Next and leaves Previous.
BrowseDecision BrowseButtons(std::vector<std::string> entries, const std::string& current);
