// The previous and next photograph of the folder.
#include <string>
#include <vector>

#include "ui/CTextureDlg.h"
#include "ui/ControlIds.h"
#include "ui/FolderBrowse.h"

// Browsing. The folder is listed afresh each time; an image is an entry with one of the six
// photograph extensions that is not the current file.

void CTextureDlg::UpdateBrowseButtons() {
  const std::vector<std::string> entries = ListPhotographFolder(imagePath_);
  bool imageBefore = false;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (IsSamePhotograph(entries[i], imagePath_)) {
      window_->EnableControl(IdPrevious, imageBefore);
      bool imageAfter = false;
      for (size_t j = i + 1; j < entries.size() && !imageAfter; ++j)
        imageAfter = !IsSamePhotograph(entries[j], imagePath_) && IsBrowsablePhotograph(entries[j]);
      window_->EnableControl(IdNext, imageAfter);
      return;
    }
    if (IsBrowsablePhotograph(entries[i])) imageBefore = true;
  }
  // Not in its folder any more: Previous keeps its state.
  window_->EnableControl(IdNext, false);
}

void CTextureDlg::ResetToEmptyFolder() {
  sourceState_ = kFailed;
  textureState_ = kFailed;
  window_->ShowViewEmpty(DialogView::Source, false);
  window_->ShowViewEmpty(DialogView::Preview, false);
  UpdateSourceZoomButtons();
  UpdatePreviewZoomButtons();
  UpdateTextureControls();
  UpdateClearButton();
  ResetOutline(1);
  window_->EnableControl(IdPrevious, false);
  window_->EnableControl(IdNext, false);
}

void CTextureDlg::ShowPreviousImage() { BrowseFolder(false); }
void CTextureDlg::ShowNextImage() { BrowseFolder(true); }

// Previous walks the listing forwards, Next backwards: "first" is the first image met (the
// list's first image, or its last one for Next), "latest" the nearest one before the current
// file in the walk's direction.
void CTextureDlg::BrowseFolder(bool forward) {
  const std::vector<std::string> entries = ListPhotographFolder(imagePath_);
  const std::string current = imagePath_;
  const int count = static_cast<int>(entries.size());
  int first = -1;
  int latest = -1;
  int images = 0;
  bool found = false;
  bool opened = false;
  for (int k = 0; k < count; ++k) {
    const int i = forward ? count - 1 - k : k;
    if (IsSamePhotograph(entries[i], current)) {
      found = true;
      if (latest >= 0) {
        OpenImage(entries[latest]);
        opened = true;
      }
      break;
    }
    if (!IsBrowsablePhotograph(entries[i])) continue;
    if (first < 0) first = i;
    latest = i;
    ++images;
  }
  const int towardsStart = forward ? IdNext : IdPrevious;  // the button of the walk's side
  const int other = forward ? IdPrevious : IdNext;
  if (found) {
    // Yet another image lies beyond the one now shown in the walk's direction.
    window_->EnableControl(towardsStart, opened && first != latest);
    window_->EnableControl(other, opened);
    return;
  }
  if (images == 0) {
    ResetToEmptyFolder();
    return;
  }
  OpenImage(entries[first]);
  window_->EnableControl(towardsStart, false);
  window_->EnableControl(other, images > 1);
}
