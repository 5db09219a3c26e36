#include "host/ModuleDialog.h"

namespace {

// Stands in for the main dialog until the module has a window of its own: it keeps the
// values the entry points report and ends every run as one that could not be shown.
class WindowlessDialog : public HostDialog {
 public:
  void SetFaceSize(int width, int height) override {
    faceWidth_ = width;
    faceHeight_ = height;
  }
  int RunModal() override {
    texturePath_.clear();  // every run starts without a texture file
    return -1;
  }
  const std::string& TextureFilePath() const override { return texturePath_; }
  int TextureWidth() const override { return 0; }
  int TextureHeight() const override { return 0; }
  int ModelChangeChoice() const override { return 2; }

 private:
  int faceWidth_ = 0;
  int faceHeight_ = 0;
  std::string texturePath_;
};

}  // namespace

std::unique_ptr<HostDialog> CreateModuleDialog() { return std::make_unique<WindowlessDialog>(); }
