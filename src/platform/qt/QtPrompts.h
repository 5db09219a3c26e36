#pragma once
#include <functional>
#include <string>

#include <QStringList>

#include "platform/Prompts.h"

class QFileDialog;
class QMessageBox;
class QWidget;

namespace platform::qt {

// The prompts on Qt: message boxes with the given text, caption, icon and buttons over the
// window that is active; the desktop's beep; the wait cursor over the whole application;
// and Qt's own file dialog (the same everywhere, never the desktop's), whose file-name field
// takes a typed path and Enter.
class QtPrompts : public Prompts {
 public:
  MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                            MessageIcon icon, MessageButtons buttons) override;
  void Beep() override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;
  bool ChooseFileToOpen(const std::string& defaultExtension, const std::string& filter,
                        std::string& path) override;

  // Runs just before a box or the file dialog is shown (tests answer them from here).
  std::function<void(QMessageBox&)> onMessage;
  std::function<void(QFileDialog&)> onFileDialog;

 private:
  int waitDepth_ = 0;
};

// One entry of a file-open filter: the label shown and the patterns it lets through.
struct FileFilter {
  QString label;
  QStringList patterns;
};
// "Label|patterns|...||" with patterns separated by ";" and blanks.
std::vector<FileFilter> ParseFileFilter(const std::string& filter);

}  // namespace platform::qt
