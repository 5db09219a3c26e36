/*
 * Shows the values of a COptionsDlg in the options dialog's controls and hands the edited ones to
 * its Accept on OK. The quality field and its label are enabled according to the selected format,
 * at the start and after each click on a format button.
 */
#include "ui/qt/COptionsWindow.h"

#include <cstdio>

#include "ui/ControlIds.h"
#include "ui/qt/MainDialogTemplate.h"

COptionsWindow::COptionsWindow(COptionsDlg& options, platform::Prompts& prompts, QWidget* parent)
    : CTemplateDialog(OptionsDialogTemplate(), parent), options_(options), prompts_(prompts) {
  const int formats[] = {IdOptionsJpeg, IdOptionsTiff, IdOptionsBmp, IdOptionsPng};
  for (int i = 0; i < 4; ++i) SetCheck(formats[i], options.formatIndex == i);
  char quality[16];
  std::snprintf(quality, sizeof quality, "%i", options.quality);
  SetControlText(IdOptionsQuality, quality);
  SetCheck(IdOptionsSmoothReduction, options.smoothReduction ? 1 : 0);
  // Comes after the format buttons are set, because SelectedFormat reads them.
  EnableQuality(SelectedFormat());
}

int COptionsWindow::SelectedFormat() const {
  // The position in this array is the format index, so the order must match the constructor's
  // array.
  const int formats[] = {IdOptionsJpeg, IdOptionsTiff, IdOptionsBmp, IdOptionsPng};
  for (int i = 0; i < 4; ++i)
    if (Check(formats[i])) return i;
  return options_.formatIndex;
}

void COptionsWindow::EnableQuality(int format) {
  const bool enable = COptionsDlg::QualityEnabled(format);
  EnableControl(IdOptionsQuality, enable);
  EnableControl(IdOptionsQualityLabel, enable);
}

void COptionsWindow::OnCommand(int id) {
  switch (id) {
    case IdOptionsJpeg:
    case IdOptionsTiff:
    case IdOptionsBmp:
    case IdOptionsPng: EnableQuality(SelectedFormat()); break;
    case IdOk:
      // The window closes with result 1 only when Accept returns true; Cancel gives 2 without
      // calling it.
      if (options_.Accept(SelectedFormat(), ControlText(IdOptionsQuality),
                          Check(IdOptionsSmoothReduction) != 0, prompts_))
        done(1);
      break;
    case IdCancel: done(2); break;
    default: break;
  }
}
