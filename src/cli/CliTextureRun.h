#pragma once
// The main dialog's logic driven from the command line: a window side without a display,
// prompts that keep the last message and answer Yes, and the steps `guess` and `texture`
// share.
#include <string>
#include <vector>

#include "CliCommon.h"
#include "geometry/Quadrangle.h"
#include "platform/Prompts.h"
#include "ui/CTextureDlg.h"
#include "ui/HeadlessWindow.h"

class CliPrompts : public platform::Prompts {
 public:
  platform::MessageAnswer ShowMessage(const std::string& text, const std::string&,
                                      platform::MessageIcon icon,
                                      platform::MessageButtons buttons) override {
    if (buttons == platform::MessageButtons::YesNo) return platform::MessageAnswer::Yes;
    if (icon == platform::MessageIcon::Error) lastError = text;
    return platform::MessageAnswer::Ok;
  }
  void Beep() override {}
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  bool ChooseFileToOpen(const std::string&, const std::string&, std::string&) override {
    return false;
  }

  std::string lastError;  // the text of the last error message, empty when none
};

// One dialog run without a window.
class CliDialog {
 public:
  CliDialog();
  ~CliDialog();

  CTextureDlg& Dialog() { return dialog_; }
  HeadlessWindow& Window() { return window_; }
  CliPrompts& Prompts() { return prompts_; }

  // Opens the photograph as the dialog's open command does; otherwise reports the reason
  // and returns the exit status. With `needed`, only the pixels there are decoded where
  // the format allows it.
  int OpenPhoto(const std::string& path, const PhotoRegion* needed = nullptr);
  // The reader's or writer's reason for the last failed open or save, else the dialog's
  // last error message as a reason.
  std::string FailureReason() const;
  // Places the outline after checking that every corner lies inside the photograph.
  int PlaceOutline(const Point (&corners)[4], const std::string& photoPath);

 private:
  CliPrompts prompts_;
  HeadlessWindow window_;
  CTextureDlg dialog_{prompts_};
};

// The four "X,Y" values of --corners; -1 when they are well formed, else the exit status
// after the error line.
int ParseCorners(const CliCommand& command, const CliArguments& parsed, Point (&corners)[4]);

// The ordered corners as four [x, y] pairs.
nlohmann::ordered_json CornersJson(const std::vector<Point>& corners);

// Lower-case first letter message of the dialog, for an error line.
std::string Reason(const std::string& message);
