/*
 * Ties a template-built window to the COptionsDlg and Prompts it is given; both are held by
 * reference and must outlive it.
 */
#pragma once
#include "ui/COptionsDlg.h"
#include "ui/qt/CTemplateDialog.h"

namespace platform {
class Prompts;
}

// The save options dialog's window (3026) over COptionsDlg's rules.
class COptionsWindow : public CTemplateDialog {
 public:
  COptionsWindow(COptionsDlg& options, platform::Prompts& prompts, QWidget* parent = nullptr);
  int SelectedFormat() const;

 protected:
  void OnCommand(int id) override;

 private:
  void EnableQuality(int format);

  COptionsDlg& options_;
  platform::Prompts& prompts_;
};
