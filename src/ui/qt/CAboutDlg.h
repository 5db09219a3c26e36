#pragma once
#include "ui/qt/CTemplateDialog.h"

class CHyperLink;

constexpr int kAboutDialogId = 3094;
constexpr int kAboutLinkId = 3044;

// The about box (dialog 3094): product, notice and authors beside the logo, and the user
// guide's address as a hyperlink. The main dialog shows it modally from its window menu,
// without a parent: CAboutDlg(nullptr).DoModal(). OK and Esc end it.
class CAboutDlg : public CTemplateDialog {
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
  CHyperLink* Link() const;
};

// The template of dialog 3094.
const DialogTemplate& AboutDialogTemplate();
