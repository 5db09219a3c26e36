#pragma once
// The main dialog's logic driven from the command line: a window side without a display and
// prompts that keep the last message and answer Yes.
#include <string>

#include "geometry/Quadrangle.h"
#include "platform/Prompts.h"
#include "ui/CTextureDlg.h"
#include "ui/RecordingWindow.h"

struct PhotoOptions;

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
  RecordingWindow& Window() { return window_; }
  CliPrompts& Prompts() { return prompts_; }

  // Opens the photograph as the dialog's open command does, with the options; otherwise
  // reports the reason and returns the exit status. With `needed` (in the photograph as
  // shown, upright unless the options say otherwise), only the pixels there are decoded
  // where the format allows it.
  int OpenPhoto(const std::string& path, const PhotoOptions& options,
                const PhotoRegion* needed = nullptr);
  // OpenPhoto from the header and the Exif block alone (ReadPhotographFacts): the sizes,
  // checks, camera values and focal length are OpenPhoto's, the source image a corner of
  // the photograph at most; for a run whose texture is built from pixels decoded apart.
  int OpenPhotoFacts(const std::string& path, const PhotoOptions& options);
  // The reader's or writer's reason for the last failed open or save, else the dialog's
  // last error message as a reason.
  std::string FailureReason() const;
  // Places the outline after checking that every corner lies inside the photograph; the
  // corners are first put into order around their centre, so that any order of the four
  // points (a spreadsheet's top-left, top-right, bottom-left, bottom-right among them)
  // describes the same outline.
  int PlaceOutline(const Point (&corners)[4], const std::string& photoPath);

 private:
  // OpenPhoto's steps after the read.
  int ReportOpened(const std::string& path, const PhotoOptions& options);

  CliPrompts prompts_;
  RecordingWindow window_;
  CTextureDlg dialog_{prompts_};
};
