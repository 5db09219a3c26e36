// The previous and next photograph of the folder.
#include <string>
#include <vector>

#include "ui/CTextureDlg.h"
#include "ui/ControlIds.h"
#include "ui/FolderBrowse.h"

// Browsing: the folder is listed afresh each time, and FolderBrowse's rules decide.

void CTextureDlg::UpdateBrowseButtons() {
  // When keepPrevious is set, the Previous button keeps whatever state it had. Next is set either
  // way.
  const BrowseDecision d = BrowseButtons(ListPhotographFolder(imagePath_), imagePath_);
  if (!d.keepPrevious) window_->EnableControl(IdPrevious, d.previousEnabled);
  window_->EnableControl(IdNext, d.nextEnabled);
}

// Both states are marked failed before the update calls, and the two browse buttons are disabled
// last, as an empty folder leaves nothing to step to.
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

void CTextureDlg::BrowseFolder(bool forward) {
  const BrowseDecision d = BrowseStep(ListPhotographFolder(imagePath_), imagePath_, forward);
  if (d.emptyFolder) {
    ResetToEmptyFolder();
    return;
  }
  // An empty path means there is nothing to open, yet the buttons are still set. Their states come
  // from the decision made before OpenImage ran, as the folder is not listed again here.
  if (!d.open.empty()) OpenImage(d.open);
  window_->EnableControl(IdPrevious, d.previousEnabled);
  window_->EnableControl(IdNext, d.nextEnabled);
}
