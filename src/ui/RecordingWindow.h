#pragma once
#include <map>
#include <string>
#include <vector>

#include "image/DibImage.h"
#include "ui/DialogWindow.h"

// A window side without a display that records what a window would show; `orv` runs the
// dialog on it, and the tests read it back. The controls are plain values that ShowFields
// writes and PullFields reads back, so text "typed" into Controls() is what the next handler
// pulls; enabled states, status panes, the caption, each view's picture size, zoom and
// place, the controls' rectangles (moved as the dialog moves them), the status bar, the
// minimum size, the placement and the idle calls asked for are kept. A view's viewport is the size it was placed at,
// 400 x 300 until then. The options dialog is cancelled; the end code is remembered.
class RecordingWindow : public DialogWindow {
 public:
  struct View {
    bool hasImage = false;
    int imageWidth = 0;
    int imageHeight = 0;
    bool loadFailedNotice = false;
    double zoom = 0;
    int viewportWidth = 400;
    int viewportHeight = 300;
    Rect rect;
    int redraws = 0;
  };

  void ShowFields(const DialogFields& fields) override { controls_ = fields; }
  void PullFields(DialogFields& fields) override { fields = controls_; }
  void EnableControl(int id, bool enable) override { enabled_[id] = enable; }
  void SetStatusText(int pane, const std::string& text) override { status_[pane] = text; }
  void SetCaption(const std::string& caption) override { caption_ = caption; }
  void FocusDialog() override { ++focusCount; }

  void SetViewImage(DialogView view, const DibImage& image) override {
    View& v = ViewOf(view);
    v.hasImage = true;
    v.loadFailedNotice = false;
    v.imageWidth = image.Width();
    v.imageHeight = image.Height();
  }
  void ShowViewEmpty(DialogView view, bool loadFailedNotice) override {
    View& v = ViewOf(view);
    v.hasImage = false;
    v.loadFailedNotice = view == DialogView::Source && loadFailedNotice;
    ++v.redraws;
  }
  void RedrawView(DialogView view) override { ++ViewOf(view).redraws; }
  void SetViewZoom(DialogView view, double factor) override { ViewOf(view).zoom = factor; }
  void ViewportSize(DialogView view, int& width, int& height) const override {
    const View& v = view == DialogView::Source ? source_ : preview_;
    width = v.viewportWidth;
    height = v.viewportHeight;
  }
  void PlaceView(DialogView view, const Rect& rect) override {
    View& v = ViewOf(view);
    v.rect = rect;
    v.viewportWidth = rect.Width();
    v.viewportHeight = rect.Height();
  }

  Rect WindowRect() const override { return windowRect; }
  Rect ClientRect() const override { return {0, 0, windowRect.Width(), windowRect.Height()}; }
  bool ControlRect(int id, Rect& rect) const override {
    auto found = controlRects.find(id);
    if (found == controlRects.end()) return false;
    rect = found->second;
    return true;
  }
  void MoveControls(const std::vector<ControlMove>& moves) override {
    for (const ControlMove& move : moves) controlRects[move.id] = move.rect;
    if (!moves.empty()) ++moveBatches;
  }
  void PlaceStatusBar(const Rect& rect) override { statusBar = rect; }
  void SetMinimumSize(int width, int height) override {
    minimumWidth = width;
    minimumHeight = height;
  }
  WindowPlacement Placement() const override { return {windowRect, maximised}; }
  void RestorePlacement(const WindowPlacement& placement) override {
    restored = placement;
    ++restoreCount;
  }

  bool RunOptionsDialog(COptionsDlg&) override { return false; }
  void RunAboutBox() override { ++aboutCount; }
  void EndDialog(int code) override { endCode_ = code; }
  // An idle call asked for and not yet made: the tests make it.
  void RequestIdle() override {
    idlePending = true;
    ++idleRequests;
  }

  // The controls' current values, to read or to type into.
  DialogFields& Controls() { return controls_; }
  const DialogFields& Controls() const { return controls_; }
  // Controls never enabled or disabled count as disabled.
  bool IsEnabled(int id) const {
    auto found = enabled_.find(id);
    return found != enabled_.end() && found->second;
  }
  std::string StatusText(int pane) const {
    auto found = status_.find(pane);
    return found == status_.end() ? std::string() : found->second;
  }
  const std::string& Caption() const { return caption_; }
  // 0 while the run has not ended.
  int EndCode() const { return endCode_; }
  View& ViewOf(DialogView view) { return view == DialogView::Source ? source_ : preview_; }
  const View& ViewOf(DialogView view) const {
    return view == DialogView::Source ? source_ : preview_;
  }

  // The window in screen coordinates (its client area is the same size) and the controls in
  // client coordinates; tests set them as a template would.
  Rect windowRect{0, 0, 800, 500};
  bool maximised = false;
  std::map<int, Rect> controlRects;
  int moveBatches = 0;
  Rect statusBar;
  int minimumWidth = 0;
  int minimumHeight = 0;
  WindowPlacement restored;
  int restoreCount = 0;
  int focusCount = 0;
  int aboutCount = 0;
  bool idlePending = false;
  int idleRequests = 0;

 private:
  DialogFields controls_;
  std::map<int, bool> enabled_;
  std::map<int, std::string> status_;
  std::string caption_;
  int endCode_ = 0;
  View source_;
  View preview_;
};
