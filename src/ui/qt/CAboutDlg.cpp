/*
 * Describes the about box as a template of controls, then completes each new dialog with what the
 * template leaves out: the user guide's address and the window icon.
 */
#include "ui/qt/CAboutDlg.h"

#include "ui/qt/CHyperLink.h"
#include "ui/qt/UserGuide.h"
#include "ui/qt/resources/Artwork.h"

const DialogTemplate& AboutDialogTemplate() {
  // Built on the first call and shared by later dialogs, hence the const reference.
  static const DialogTemplate about = [] {
    DialogTemplate t;
    t.id = kAboutDialogId;
    t.caption = "About Orv Morvandel";
    t.cx = 307;
    t.cy = 99;
    t.controls = {
        {1, ControlKind::DefaultPushButton, "OK", 127, 78, 50, 14, kTabStop},
        {kNoControlId, ControlKind::GroupBox, "", 7, 4, 293, 68},
        {kNoControlId, ControlKind::Picture, "", 11, 11, 80, 52, kSunken, artwork::kLogo},
        {kNoControlId, ControlKind::Text, "Orv Morvandel for SketchUp, version 1.0", 85, 11, 158, 8},
        {kNoControlId, ControlKind::Text, "Copyright \u00a9 2026 the Orv Morvandel project", 85, 30, 173, 8},
        {kNoControlId, ControlKind::Text, "Written by the Orv Morvandel contributors", 85, 43, 210, 8},
        {kAboutLinkId, ControlKind::HyperLink, "", 85, 56, 97, 8},
    };
    return t;
  }();
  return about;
}

CAboutDlg::CAboutDlg(QWidget* parent) : CTemplateDialog(AboutDialogTemplate(), parent) {
  const std::string guide = UserGuideAddress();
  // The template gives the link no text, and CHyperLink ignores clicks while its target is empty,
  // so both are set here.
  if (CHyperLink* link = Link()) {
    link->SetText(guide);
    link->SetTarget(guide);
  }
  setWindowIcon(artwork::WindowIcon());
}

CHyperLink* CAboutDlg::Link() const { return ControlAs<CHyperLink>(kAboutLinkId); }
