#pragma once
#include <string>

namespace platform {

enum class MessageIcon { Error, Warning, Question, Information };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

// The questions and signals the dialog gives the user. Every one of them is modal or
// instant; tests replace the whole set with a scripted one that records and answers.
class Prompts {
 public:
  virtual ~Prompts() = default;

  // A modal message box; returns the button pressed.
  virtual MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                                    MessageIcon icon, MessageButtons buttons) = 0;
  // The system's simple beep.
  virtual void Beep() = 0;
  // The wait cursor, shown between Begin and End.
  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;
  // The file-open dialog: filter entries are "Label|patterns|" pairs ending in "||", the
  // first one selected. On entry path names a file whose folder the dialog starts in (empty:
  // the working folder); true with the chosen full path when the user confirms.
  virtual bool ChooseFileToOpen(const std::string& defaultExtension, const std::string& filter,
                                std::string& path) = 0;
};

}  // namespace platform
