#pragma once
#include <string>
#include <vector>

#include "ui/DialogFields.h"
#include "ui/DialogGeometry.h"

class DibImage;
class COptionsDlg;

// The two image views of the main dialog.
enum class DialogView { Source, Preview };

// What the main dialog's logic (CTextureDlg) needs of its window: the controls, the two
// views, the geometry of the window and its controls, the status bar and caption, the
// options and about boxes, and the end of the run. It holds no rule: every decision is
// CTextureDlg's, which never asks the window what a control shows. One window side exists
// per dialog run; the logic outlives it.
class DialogWindow {
 public:
  virtual ~DialogWindow() = default;

  // Writes every exchanged member into its control. No control reports a change while it
  // is set.
  virtual void ShowFields(const DialogFields& fields) = 0;
  // Reads every control back into its member.
  virtual void PullFields(DialogFields& fields) = 0;
  virtual void EnableControl(int id, bool enable) = 0;
  virtual void SetStatusText(int pane, const std::string& text) = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  // Puts the keyboard focus on the dialog window itself.
  virtual void FocusDialog() = 0;

  // The views. A view draws the image it is given but does not own it: the image lives in
  // the dialog and is handed over again after every change.
  virtual void SetViewImage(DialogView view, const DibImage& image) = 0;
  // Empties a view; only the source view draws the load-failed notice.
  virtual void ShowViewEmpty(DialogView view, bool loadFailedNotice) = 0;
  virtual void RedrawView(DialogView view) = 0;
  virtual void SetViewZoom(DialogView view, double factor) = 0;
  // The same, keeping the picture's point under (x, y), in the dialog's client coordinates,
  // where it is (the wheel zooms about the pointer).
  virtual void SetViewZoomAbout(DialogView view, double factor, int /*x*/, int /*y*/) {
    SetViewZoom(view, factor);
  }
  // The area the picture could use without scroll bars.
  virtual void ViewportSize(DialogView view, int& width, int& height) const = 0;
  // Moves a view (client coordinates) and redraws it.
  virtual void PlaceView(DialogView view, const Rect& rect) = 0;

  // Geometry. The window rectangle is in screen coordinates, the others in the dialog's
  // client coordinates.
  virtual Rect WindowRect() const = 0;
  virtual Rect ClientRect() const = 0;
  // False for a control the dialog does not have.
  virtual bool ControlRect(int id, Rect& rect) const = 0;
  // Places all the controls of one size change together.
  virtual void MoveControls(const std::vector<ControlMove>& moves) = 0;
  virtual void PlaceStatusBar(const Rect& rect) = 0;
  virtual void SetMinimumSize(int width, int height) = 0;
  virtual WindowPlacement Placement() const = 0;
  // The screen area the window may take (without panels), or an empty rectangle where there
  // is no screen.
  virtual Rect AvailableScreen() const { return Rect{}; }
  virtual void RestorePlacement(const WindowPlacement& placement) = 0;

  // Runs the save options dialog modally; true when it ended with OK (the members then hold
  // the accepted values, see COptionsDlg::Accept).
  virtual bool RunOptionsDialog(COptionsDlg& options) = 0;
  // Shows the about box modally.
  virtual void RunAboutBox() = 0;
  // Ends the modal run with the code (1 OK, 2 cancel).
  virtual void EndDialog(int code) = 0;

  // Asks for one call of CTextureDlg::OnIdle on this thread once the window's event loop
  // has no event waiting; requests made before it comes make that one call. A window side
  // without an event loop never calls it.
  virtual void RequestIdle() {}
};
