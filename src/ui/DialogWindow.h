#pragma once
#include <string>

#include "ui/DialogFields.h"

class DibImage;
class COptionsDlg;

// What the main dialog's logic (CTextureDlg) needs of its window: the controls, the two
// views with their zoom commands, the status bar and caption, the options dialog's modal
// run and the end of the run. The window side reads any other state it needs (source and
// texture state, images, zoom inputs) through CTextureDlg's getters. One window side exists
// per dialog run; the logic outlives it.
class DialogWindow {
 public:
  virtual ~DialogWindow() = default;

  // Writes every exchanged member into its control.
  virtual void ShowFields(const DialogFields& fields) = 0;
  // Reads every control back into its member.
  virtual void PullFields(DialogFields& fields) = 0;
  virtual void EnableControl(int id, bool enable) = 0;
  virtual void SetStatusText(int pane, const std::string& text) = 0;
  virtual void SetCaption(const std::string& caption) = 0;

  // Source view and its commands: previous/next buttons, zoom buttons, fit.
  virtual void SetSourceImage(const DibImage& image) = 0;
  virtual void ShowSourceEmpty(bool loadFailedNotice) = 0;
  virtual void RedrawSource() = 0;
  virtual void FitSource() = 0;
  virtual void UpdateSourceZoomButtons() = 0;
  virtual void UpdateBrowseButtons() = 0;

  // Preview view and its zoom commands. The view draws the image it is given but does not
  // own it; a new texture is handed over after every build that replaced it.
  virtual void SetPreviewImage(const DibImage& texture) = 0;
  virtual void ShowPreviewEmpty() = 0;
  virtual void FitPreview() = 0;
  virtual void SetPreviewZoom(double factor, bool force) = 0;
  // The zoom factor of the preview's current zoom step (its percentage / 100).
  virtual double PreviewStepZoom() const = 0;
  // Whether the preview's fit button (3013) is enabled.
  virtual bool IsPreviewFitEnabled() const = 0;
  virtual void UpdatePreviewZoomButtons() = 0;

  // Runs the save options dialog modally; true when it ended with OK (the members then hold
  // the accepted values, see COptionsDlg::Accept).
  virtual bool RunOptionsDialog(COptionsDlg& options) = 0;
  // Keeps the window placement for the next run.
  virtual void RecordPlacement() = 0;
  // Ends the modal run with the code (1 OK, 2 cancel).
  virtual void EndDialog(int code) = 0;
};
