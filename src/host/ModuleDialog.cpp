#include "host/ModuleDialog.h"

#include <new>
#include <stdexcept>

#include <QApplication>
#include <QPointer>
#include <QWindow>

#include "platform/qt/QtApplication.h"
#include "platform/qt/QtPrompts.h"
#include "ui/CTextureDlg.h"
#include "ui/qt/CTextureDlgWindow.h"

namespace {

// The main dialog the module runs: its logic lives as long as the module, and every run
// makes a new window of its own, kept above the window that was active at the first call.
// That window is not the run's parent: a host that deletes it during the run would delete
// the run's window too.
class ModuleDialog : public HostDialog {
 public:
  void SetFaceSize(int width, int height) override { dialog_.SetFaceSize(width, height); }
  void SetHelpHook(std::function<void(unsigned)> hook) override {
    dialog_.SetHelpHook(std::move(hook));
  }
  int RunModal() override {
    shown_ = false;  // until the dialog is shown: no texture from this run
    // Windows belong to the application's thread.
    if (!platform::qt::OnApplicationThread()) return -1;
    if (!platform::qt::EnsureApplication()) return -1;
    if (!ownerKnown_) {
      ownerKnown_ = true;
      owner_ = QApplication::activeWindow();
    }
    shown_ = true;
    (void)platform::qt::TakeEventFailure();  // nothing from before this run
    CTextureDlgWindow window(dialog_, prompts_, nullptr);
    if (owner_ != nullptr && owner_->window()->windowHandle() != nullptr) {
      window.winId();
      window.windowHandle()->setTransientParent(owner_->window()->windowHandle());
    }
    int code = -1;
    try {
      code = window.Run();
    } catch (...) {
      window.EndRun();  // a host's own application let it through its loop
      throw;
    }
    if (std::optional<std::string> failure = platform::qt::TakeEventFailure()) {
      if (*failure == "bad_alloc") throw std::bad_alloc();
      throw std::runtime_error(*failure);
    }
    return code;
  }
  void ShowFailure(const std::string& text) override {
    if (QCoreApplication::instance() == nullptr) return;
    (void)prompts_.ShowMessage(text, "Orv Morvandel", platform::MessageIcon::Error,
                               platform::MessageButtons::Ok);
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
