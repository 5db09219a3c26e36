#pragma once
#include <functional>
#include <memory>
#include <string>

// What the entry points need of the main dialog: the face size going in, one modal run,
// and the texture values coming out.
class HostDialog {
 public:
  virtual ~HostDialog() = default;
  virtual void SetFaceSize(int width, int height) = 0;
  // The application's help hook, reached by the dialog's Help command.
  virtual void SetHelpHook(std::function<void(unsigned)>) {}
  // The end code: 1 for OK, 2 for cancel, -1 when the dialog could not be shown. Throws
  // what a handler threw, once the run's windows are gone.
  virtual int RunModal() = 0;
  // Tells the user that the run ended because of a failure (text says which).
  virtual void ShowFailure(const std::string&) {}
  virtual const std::string& TextureFilePath() const = 0;
  virtual int TextureWidth() const = 0;
  virtual int TextureHeight() const = 0;
  virtual int ModelChangeChoice() const = 0;
};

// Makes the main dialog; null when it cannot be made.
using HostDialogFactory = std::unique_ptr<HostDialog> (*)();
