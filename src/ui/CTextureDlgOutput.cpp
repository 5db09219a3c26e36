// The texture output of the main dialog: the OK path, the texture file, the save options
// and the model-change choice.
#include "geometry/TextureConstraints.h"
#include "imageio/CImageFile.h"
#include "platform/ModuleServices.h"
#include "platform/Prompts.h"
#include "ui/COptionsDlg.h"
#include "ui/CTextureDlg.h"
#include "ui/DialogWindow.h"
#include "ui/TextureOutput.h"

namespace {

constexpr const char* kSavingCaption = "Saving error";

}  // namespace

void CTextureDlg::OnOk() {
  if (!textureSaved_) {
    // A texture that was not written must not reach the host: the file is removed and the
    // dialog stays open, so that another format can be chosen or the run cancelled.
    std::string path = platform::CreateUniqueFile(platform::TemporaryFolder(), kTextureFilePrefix);
    bool written = false;
    if (path.empty()) {
      Message("Saving file failed!", kSavingCaption, platform::MessageIcon::Error);
    } else {
      textureFilePath_ = path;
      written = SaveTexture(path, SaveFormatForIndex(saveFormat_).extension, jpegQuality_);
    }
    if (!written) {
      if (!path.empty()) platform::DeleteFile(path);
      textureFilePath_.clear();
      // The final build replaced the preview texture; the preview gets its own back.
      int width = 0;
      int height = 0;
      if (ReadSizeText(fields_.widthText, width) && ReadSizeText(fields_.heightText, height))
        BuildTexture(width, height, SizeMode::Explicit, 1);
      return;
    }
    ReadSizeText(fields_.widthText, textureWidth_);
    ReadSizeText(fields_.heightText, textureHeight_);
  }
  RecordPlacement();
  PullFields();
  DropAheadBuild();
  window_->EndDialog(1);
}

void CTextureDlg::OnCancel() {
  RecordPlacement();
  DropAheadBuild();
  window_->EndDialog(2);
}

void CTextureDlg::OnClose() {
  RecordPlacement();
  OnCancel();
}

bool CTextureDlg::SaveTexture(const std::string& path, const std::string& extension, int quality) {
  prompts_.BeginWaitCursor();
  PullFields();
  int width = 0;
  int height = 0;
  ReadSizeText(fields_.widthText, width);
  ReadSizeText(fields_.heightText, height);
  bool built = BuildFinalTexture(width, height);
  ImageFormat format = FormatJpeg;
  int writerQuality = quality;
  const bool known = WriterForExtension(extension, quality, format, writerQuality);
  // The JPEG and BMP writers take the blue-green-red texture as it is and write the same
  // file as from its red-green-blue copy; the others get it converted and back.
  const bool toRgb = known && format != FormatJpeg && format != FormatBmp;
  if (built && toRgb) built = texture_.ConvertFormat(Rgb);
  prompts_.EndWaitCursor();

  if (!known) {
    Message("Wrong file extension!", kSavingCaption, platform::MessageIcon::Error);
    return false;
  }
  bool written = false;
  fileFailureReason_.clear();
  if (built) {
    CImageFile file;
    file.SetSaveSplitter(saveSplitter_);
    written = file.Save(path, texture_, format, writerQuality, 0);
    fileFailureReason_ = file.FailureReason();
    if (toRgb) texture_.ConvertFormat(Bgr);
  }
  if (!written) {
    Message("Saving file failed!", kSavingCaption, platform::MessageIcon::Error);
    return false;
  }
  textureSaved_ = 1;
  return true;
}

void CTextureDlg::OnOptions() {
  COptionsDlg options;
  options.formatIndex = saveFormat_;
  options.quality = jpegQuality_;
  options.smoothReduction = smoothReduction_;
  ++modalDepth_;
  const bool accepted = window_->RunOptionsDialog(options);
  --modalDepth_;
  if (!accepted) return;
  saveFormat_ = options.formatIndex;
  jpegQuality_ = options.quality;
  smoothReduction_ = options.smoothReduction;
  StartAheadBuild();
}

void CTextureDlg::OnModelChangeClicked() {
  PullFields();
  automaticModelChange_ = 0;
  ShowFields();
}
