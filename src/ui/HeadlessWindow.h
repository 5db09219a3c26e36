#pragma once
#include <map>
#include <string>

#include "ui/DialogWindow.h"

// A window side without a display: the controls are plain values that ShowFields writes
// and PullFields reads back, so text "typed" into Controls() is what the next handler pulls.
// Enabled states, status panes and the caption are remembered; the views, zoom commands and
// the placement do nothing; the options dialog is cancelled; the end code is remembered.
class HeadlessWindow : public DialogWindow {
 public:
  void ShowFields(const DialogFields& fields) override { controls_ = fields; }
  void PullFields(DialogFields& fields) override { fields = controls_; }
  void EnableControl(int id, bool enable) override { enabled_[id] = enable; }
  void SetStatusText(int pane, const std::string& text) override { status_[pane] = text; }
  void SetCaption(const std::string& caption) override { caption_ = caption; }

  void SetSourceImage(const DibImage&) override {}
  void ShowSourceEmpty(bool) override {}
  void RedrawSource() override {}
  void FitSource() override {}
  void UpdateSourceZoomButtons() override {}
  void UpdateBrowseButtons() override {}

  void SetPreviewImage(const DibImage&) override {}
  void ShowPreviewEmpty() override {}
  void FitPreview() override {}
  void SetPreviewZoom(double, bool) override {}
  double PreviewStepZoom() const override { return 1.0; }
  bool IsPreviewFitEnabled() const override { return IsEnabled(3013); }
  void UpdatePreviewZoomButtons() override {}

  bool RunOptionsDialog(COptionsDlg&) override { return false; }
  void RecordPlacement() override {}
  void EndDialog(int code) override { endCode_ = code; }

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

 private:
  DialogFields controls_;
  std::map<int, bool> enabled_;
  std::map<int, std::string> status_;
  std::string caption_;
  int endCode_ = 0;
};
