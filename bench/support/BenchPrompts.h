#pragma once
// The prompts every benchmark gives the dialog's logic.
#include <string>

#include "platform/Prompts.h"

// Prompts that ask nothing: any message counts as a failure, and the file dialog chooses
// fileToOpen (cancelled while it is empty).
class BenchPrompts : public platform::Prompts {
 public:
  platform::MessageAnswer ShowMessage(const std::string&, const std::string&,
                                      platform::MessageIcon, platform::MessageButtons) override {
    failed = true;
    return platform::MessageAnswer::Ok;
  }
  void Beep() override {}
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  bool ChooseFileToOpen(const std::string&, const std::string&, std::string& path) override {
    if (fileToOpen.empty()) return false;
    path = fileToOpen;
    return true;
  }
  bool failed = false;
  std::string fileToOpen;
};
