#include "host/ModuleDialog.h"

#include <QApplication>
#include <QPointer>

#include "platform/qt/QtApplication.h"
#include "platform/qt/QtPrompts.h"
#include "ui/CTextureDlg.h"
#include "ui/qt/CTextureDlgWindow.h"

namespace {

// The main dialog the module runs: its logic lives as long as the module, and every run
// makes a new window, owned by the window that was active at the first call.
class ModuleDialog : public HostDialog {
 public:
  void SetFaceSize(int width, int height) override { dialog_.SetFaceSize(width, height); }
  void SetHelpHook(std::function<void(unsigned)> hook) override {
    dialog_.SetHelpHook(std::move(hook));
  }
  int RunModal() override {
    if (!platform::qt::EnsureApplication()) {
      shown_ = false;  // the dialog could not be shown: no texture from this run
      return -1;
    }
    if (!ownerKnown_) {
      ownerKnown_ = true;
      owner_ = QApplication::activeWindow();
    }
    shown_ = true;
    CTextureDlgWindow window(dialog_, prompts_, owner_.data());
    return window.Run();
  }
  const std::string& TextureFilePath() const override {
    return shown_ ? dialog_.TextureFilePath() : empty_;
  }
  int TextureWidth() const override { return dialog_.TextureWidth(); }
  int TextureHeight() const override { return dialog_.TextureHeight(); }
  int ModelChangeChoice() const override { return dialog_.ModelChangeChoice(); }

 private:
  platform::qt::QtPrompts prompts_;
  CTextureDlg dialog_{prompts_};
  QPointer<QWidget> owner_;
  bool ownerKnown_ = false;
  bool shown_ = false;
  std::string empty_;
};

}  // namespace

std::unique_ptr<HostDialog> CreateModuleDialog() { return std::make_unique<ModuleDialog>(); }
