#pragma once
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include "ui/CTextureDlg.h"
#include "ui/DialogWindow.h"
#include "ui/qt/CPreviewView.h"
#include "ui/qt/CSourceView.h"
#include "ui/qt/CTemplateDialog.h"

namespace platform {
class Prompts;
}

// The main dialog's window for one run, made from template 3000: it shows what CTextureDlg
// decides and hands it every command, notification, key and wheel turn. The logic object
// outlives it; Run attaches it, runs the run start and the modal loop, and detaches it.
class CTextureDlgWindow : public CTemplateDialog, public DialogWindow {
 public:
  CTextureDlgWindow(CTextureDlg& dialog, platform::Prompts& prompts, QWidget* parent = nullptr);
  ~CTextureDlgWindow() override;

  // The modal run; returns the end code (1 OK, 2 cancel).
  int Run();
  // The run's start and end around a loop of the caller's (Run's own is the modal one).
  void BeginRun();
  void EndRun();
  // Whether the window menu entry is there: the about entry, offered on the context menu and
  // by a click on the logo (a desktop window manager offers no hook into its own menu).
  static const char* AboutEntryText() { return "&About Orv Morvandel..."; }

  QLabel* StatusPane(int pane) const { return pane == 0 ? stepPane_ : coordinatePane_; }
  ZoomViewWidget* View(DialogView view) const {
    return view == DialogView::Source ? static_cast<ZoomViewWidget*>(source_) : preview_;
  }
  CSourceView* SourceView() const { return source_; }
  CPreviewView* PreviewView() const { return preview_; }

  // DialogWindow.
  void ShowFields(const DialogFields& fields) override;
  void PullFields(DialogFields& fields) override;
  void EnableControl(int id, bool enable) override { CTemplateDialog::EnableControl(id, enable); }
  void SetStatusText(int pane, const std::string& text) override;
  void SetCaption(const std::string& caption) override;
  void FocusDialog() override;
  void SetViewImage(DialogView view, const DibImage& image) override;
  void ShowViewEmpty(DialogView view, bool loadFailedNotice) override;
  void RedrawView(DialogView view) override;
  void SetViewZoom(DialogView view, double factor) override;
  void SetViewZoomAbout(DialogView view, double factor, int x, int y) override;
  void ViewportSize(DialogView view, int& width, int& height) const override;
  void PlaceView(DialogView view, const Rect& rect) override;
  Rect WindowRect() const override;
  Rect ClientRect() const override;
  bool ControlRect(int id, Rect& rect) const override;
  void MoveControls(const std::vector<ControlMove>& moves) override;
  void PlaceStatusBar(const Rect& rect) override;
  void SetMinimumSize(int width, int height) override;
  WindowPlacement Placement() const override;
  Rect AvailableScreen() const override;
  void RestorePlacement(const WindowPlacement& placement) override;
  bool RunOptionsDialog(COptionsDlg& options) override;
  void RunAboutBox() override;
  void EndDialog(int code) override { done(code); }
  void RequestIdle() override;

 protected:
  void OnCommand(int id) override;
  void OnEditFocusLost(int id) override;
  void OnTrackbarScroll(int id, int position) override;
  void OnUpDown(int id, int delta) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  bool FilterInput(QObject* watched, QEvent* event);
  void FitTexts();
  static int CoordinatePaneWidth(const QLabel& pane);
  void ShowAboutMenu(const QPoint& globalPosition);

  // Sees every event of the application while the run lasts and hands the dialog's keys and
  // wheel turns to FilterInput before any control gets them.
  class InputFilter : public QObject {
   public:
    explicit InputFilter(CTextureDlgWindow& window) : window_(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
      return window_.FilterInput(watched, event);
    }

   private:
    CTextureDlgWindow& window_;
  };
  InputFilter inputFilter_{*this};

  CTextureDlg& dialog_;
  platform::Prompts& prompts_;
  QWidget* statusBar_ = nullptr;
  QLabel* stepPane_ = nullptr;
  QLabel* coordinatePane_ = nullptr;
  CSourceView* source_ = nullptr;
  CPreviewView* preview_ = nullptr;
  QTimer* idleTimer_ = nullptr;  // single shot, re-armed by each request
  bool running_ = false;
};
