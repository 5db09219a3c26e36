#pragma once
// A scripted window side and scripted prompts: tests drive CTextureDlg as a user drives the
// dialog and read back what the user would see.
#include <stdlib.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/DialogTexts.h"
#include "geometry/TextureConstraints.h"
#include "image/DibImage.h"
#include "image/MemoryImage.h"
#include "imageio/CImageFile.h"
#include "platform/Prompts.h"
#include "ui/COptionsDlg.h"
#include "ui/CTextureDlg.h"
#include "ui/ControlIds.h"
#include "ui/RecordingWindow.h"

struct ShownMessage {
  std::string text;
  std::string caption;
  platform::MessageIcon icon;
  platform::MessageButtons buttons;
};

class ScriptedPrompts : public platform::Prompts {
 public:
  platform::MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                                      platform::MessageIcon icon,
                                      platform::MessageButtons buttons) override {
    messages.push_back({text, caption, icon, buttons});
    if (whileShown) whileShown();
    if (buttons == platform::MessageButtons::Ok) return platform::MessageAnswer::Ok;
    if (answers.empty()) return platform::MessageAnswer::No;
    platform::MessageAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void Beep() override { ++beeps; }
  void BeginWaitCursor() override { ++waitBegun; }
  void EndWaitCursor() override { ++waitEnded; }
  bool ChooseFileToOpen(const std::string& defaultExtension, const std::string& filter,
                        std::string& path) override {
    openExtension = defaultExtension;
    openFilter = filter;
    openStartPath = path;
    if (fileToOpen.empty()) return false;
    path = fileToOpen;
    return true;
  }

  std::vector<ShownMessage> messages;
  std::deque<platform::MessageAnswer> answers;  // for Yes/No questions; No when empty
  std::function<void()> whileShown;             // runs while a message is on screen
  int beeps = 0;
  int waitBegun = 0;
  int waitEnded = 0;
  std::string fileToOpen;
  std::string openExtension;
  std::string openFilter;
  std::string openStartPath;
};

// The recording window with a scripted options dialog.
class ScriptedWindow : public RecordingWindow {
 public:
  bool RunOptionsDialog(COptionsDlg& options) override {
    return optionsScript ? optionsScript(options) : false;
  }
  const View& Source() const { return ViewOf(DialogView::Source); }
  const View& Preview() const { return ViewOf(DialogView::Preview); }

  std::function<bool(COptionsDlg&)> optionsScript;
};

// A folder of its own under the system's temporary folder, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orv_ui_XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A width x height photograph whose pixels all differ from their neighbours, as BMP.
inline bool WritePatternPhoto(const std::string& path, int width, int height) {
  MemoryImage photo;
  if (!photo.Create(width, height, Bgr, Depth8u, TopDown)) return false;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = photo.PictureRow(y);
    for (int x = 0; x < width; ++x) {
      row[3 * x] = static_cast<uint8_t>(x * 7 + y);
      row[3 * x + 1] = static_cast<uint8_t>(y * 5 + x / 3);
      row[3 * x + 2] = static_cast<uint8_t>((x ^ y) * 3);
    }
  }
  CImageFile file;
  return file.Save(path, photo, FormatBmp, 100, 0);
}

// The axis-aligned outline used by most tests: extents 300 x 225 in a 400 x 300 photograph,
// clicked top-left, top-right, bottom-right, bottom-left.
constexpr Point kRectangle[4] = {{50, 40}, {350, 40}, {350, 265}, {50, 265}};

// The dialog's logic with scripted prompts and a 400 x 300 pattern photograph in a folder of
// its own; the face is 4:3 unless changed.
class PhotoDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder.Path().empty());
    photoPath = folder.File("wall.bmp");
    ASSERT_TRUE(WritePatternPhoto(photoPath, 400, 300));
    dlg.SetFaceSize(4, 3);
  }

  ScratchFolder folder;
  std::string photoPath;
  ScriptedPrompts prompts;
  CTextureDlg dlg{prompts};
};

// A dialog in its run on the recording window.
class DialogTest : public PhotoDialogTest {
 protected:
  void SetUp() override {
    PhotoDialogTest::SetUp();
    dlg.AttachWindow(&window);
    dlg.StartRun();
  }
  void TearDown() override { dlg.AttachWindow(nullptr); }

  void OpenAndOutline(const Point (&corners)[4] = kRectangle) {
    dlg.OpenImage(photoPath);
    ASSERT_EQ(dlg.SourceState(), CTextureDlg::kPresent);
    dlg.PlaceOutline(corners);
  }
  // Typing into a field and leaving it.
  void TypeWidth(const std::string& text) {
    window.Controls().widthText = text;
    dlg.OnWidthChanged();
  }
  void TypeHeight(const std::string& text) {
    window.Controls().heightText = text;
    dlg.OnHeightChanged();
  }
  void TypeRatio(const std::string& text) {
    window.Controls().ratioText = text;
    dlg.OnRatioChanged();
  }
  const DialogFields& Shown() const { return window.Controls(); }
  std::string ShownSize() const { return Shown().widthText + "x" + Shown().heightText; }

  ScriptedWindow window;
};
