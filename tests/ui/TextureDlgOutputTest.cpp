// The OK path, the texture file and the save options.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "DialogScript.h"
#include "geometry/SmoothTexture.h"
#include "geometry/TextureBuild.h"
#include "ui/TextureOutput.h"

namespace {

namespace fs = std::filesystem;

// Drives the texture dialog's OK, options and idle paths through scripted windows and prompts,
// then reads the written file back or compares pixels with a texture built directly. The fixture
// points TMPDIR at a scratch folder for the length of a test, so that the files OK leaves behind
// can be counted and opened. Options are set by giving the window a script that OnOptions runs
// against a COptionsDlg; OnOk then builds, saves and, if the save succeeds, ends the run. Further
// tests give the format table, WriterForExtension and COptionsDlg::Accept plain values, without a
// dialog.
class OutputTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    const char* old = std::getenv("TMPDIR");
    hadTmpdir_ = old != nullptr;
    // The value is copied into a string because the setenv below may invalidate the pointer getenv
    // returned.
    if (hadTmpdir_) oldTmpdir_ = old;
    setenv("TMPDIR", temporary.Path().c_str(), 1);
  }
  void TearDown() override {
    // Absent and empty are different states of an environment variable, so a TMPDIR that was not
    // set before is removed again instead of being set to an empty string.
    if (hadTmpdir_)
      setenv("TMPDIR", oldTmpdir_.c_str(), 1);
    else
      unsetenv("TMPDIR");
    DialogTest::TearDown();
  }
  std::vector<std::string> TextureFiles() const {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(temporary.Path()))
      files.push_back(entry.path().filename().string());
    return files;
  }
  static std::string Head(const std::string& path, size_t n) {
    std::string bytes(n, '\0');
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return {};
    // fread may deliver fewer than n bytes; cutting the string to that count keeps the zero
    // filling out of the comparison with a signature.
    bytes.resize(std::fread(bytes.data(), 1, n, f));
    std::fclose(f);
    return bytes;
  }

  ScratchFolder temporary;  // the system's temporary folder during the test

 private:
  bool hadTmpdir_ = false;
  std::string oldTmpdir_;
};

TEST_F(OutputTest, OkWritesAJpegIntoANewOrvFileAndEndsTheRun) {
  OpenAndOutline();
  TypeWidth("400");
  dlg.OnOk();

  EXPECT_EQ(window.EndCode(), 1);
  EXPECT_EQ(dlg.RestoreFlag(), 1);
  EXPECT_EQ(dlg.TextureSaved(), 1);
  EXPECT_EQ(dlg.TextureWidth(), 400);
  EXPECT_EQ(dlg.TextureHeight(), 300);
  EXPECT_TRUE(prompts.messages.empty());
  const std::string& path = dlg.TextureFilePath();
  ASSERT_EQ(fs::path(path).parent_path(), fs::path(temporary.Path()));
  EXPECT_EQ(fs::path(path).filename().string().rfind("Orv", 0), 0u);
  ASSERT_EQ(TextureFiles().size(), 1u);
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The mask drops the file type bits from st_mode; what remains must be read and write for the
  // owner and nothing for group and others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(Head(path, 2), "\xFF\xD8");

  CImageFile file;
  MemoryImage written;
  ASSERT_TRUE(file.Load(path, written, FormatJpeg, LoadEstimateQuality));
  EXPECT_EQ(written.Width(), 400);
  EXPECT_EQ(written.Height(), 300);
  EXPECT_EQ(file.GetJpegQuality(), 95);
  EXPECT_EQ(prompts.waitBegun, prompts.waitEnded);
}

TEST_F(OutputTest, PngChosenInTheOptionsHoldsTheFinalBuildExactly) {
  OpenAndOutline();
  window.optionsScript = [](COptionsDlg& options) {
    EXPECT_EQ(options.formatIndex, 0);
    EXPECT_EQ(options.quality, 95);
    EXPECT_FALSE(COptionsDlg::QualityEnabled(3));
    ScriptedPrompts none;
    return options.Accept(3, "95", none);
  };
  dlg.OnOptions();
  ASSERT_EQ(dlg.SaveFormat(), 3);
  dlg.OnOk();
  ASSERT_EQ(window.EndCode(), 1);
  const std::string& path = dlg.TextureFilePath();
  EXPECT_EQ(Head(path, 8), "\x89PNG\r\n\x1A\n");

  MemoryImage written;
  CImageFile file;
  ASSERT_TRUE(file.Load(path, written, FormatPng, 0));
  ASSERT_EQ(written.Format(), Rgb);
  MemoryImage reference;
  // The outline gives 300 x 225 when no size is typed. PNG is lossless, so a reference built from
  // the same source and corners can be compared byte for byte.
  ASSERT_TRUE(BuildFinalTexture(dlg.SourceImage(), dlg.Outline().orderedCorners, 300, 225,
                                reference));
  ASSERT_EQ(written.Width(), 300);
  ASSERT_EQ(written.Height(), 225);
  for (int y = 0; y < 225; ++y) {
    const uint8_t* a = written.PictureRow(y);
    const uint8_t* b = reference.PictureRow(y);
    // The file is read as Rgb while the reference is Bgr, so channel c is found at 2 - c. For x =
    // 10 and c = 0 the red byte a[30] is compared with b[32].
    for (int x = 0; x < 300; ++x)
      for (int c = 0; c < 3; ++c) ASSERT_EQ(a[3 * x + c], b[3 * x + 2 - c]) << x << "," << y;
  }
  // The dialog's texture is back in its display layout.
  EXPECT_EQ(dlg.TextureImage().Format(), Bgr);
}

TEST_F(OutputTest, FailedSaveRemovesTheFileAndKeepsTheDialogOpen) {
  OpenAndOutline();
  // Files may grow to 1000 bytes only: the writer fails part-way.
  struct sigaction ignore {};
  // The default action of SIGXFSZ ends the process. With the signal ignored, a write beyond the
  // limit returns an error, which is the failure the dialog has to handle.
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  rlimit small = limit;
  // Just the soft limit is lowered. The hard limit stays as it was, so an unprivileged process can
  // raise the soft one again afterwards.
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  dlg.OnOk();
  // The limit goes back before the checks, since it holds for the whole process: the second OnOk
  // must be able to write its file, and so must a test log.
  setrlimit(RLIMIT_FSIZE, &limit);
  sigaction(SIGXFSZ, &previous, nullptr);

  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, "Saving file failed!");
  EXPECT_EQ(prompts.messages[0].caption, "Saving error");
  EXPECT_EQ(prompts.messages[0].icon, platform::MessageIcon::Error);
  EXPECT_EQ(window.EndCode(), 0);
  EXPECT_EQ(dlg.RestoreFlag(), 0);
  EXPECT_EQ(dlg.TextureSaved(), 0);
  EXPECT_TRUE(dlg.TextureFilePath().empty());
  EXPECT_TRUE(TextureFiles().empty());
  // The preview shows the preview texture again.
  EXPECT_EQ(dlg.TextureState(), CTextureDlg::kPresent);
  // The final build of this outline is 300 x 225; 256 x 192 shows that the preview's own texture
  // has been put back.
  EXPECT_EQ(window.Preview().imageWidth, 256);
  EXPECT_EQ(window.Preview().imageHeight, 192);

  // Trying again once the file can be written ends the run.
  dlg.OnOk();
  EXPECT_EQ(window.EndCode(), 1);
  EXPECT_EQ(dlg.TextureSaved(), 1);
  EXPECT_EQ(TextureFiles().size(), 1u);
}

TEST_F(OutputTest, UnknownExtensionWritesNothing) {
  OpenAndOutline();
  std::string path = temporary.File("texture.gif");
  EXPECT_FALSE(dlg.SaveTexture(path, "gif", 95));
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, "Wrong file extension!");
  EXPECT_EQ(prompts.messages[0].caption, "Saving error");
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(dlg.TextureSaved(), 0);
  EXPECT_EQ(dlg.TextureImage().Format(), Bgr);
}

TEST_F(OutputTest, ExtensionsSelectTheirWriterWithoutRegardToCase) {
  OpenAndOutline();
  struct Case {
    const char* extension;
    const char* magic;
  } cases[] = {{"JPEG", "\xFF\xD8"}, {"Tif", "II"}, {"bmp", "BM"}, {"PNG", "\x89P"}};
  for (const Case& c : cases) {
    std::string path = temporary.File(std::string("t.") + c.extension);
    ASSERT_TRUE(dlg.SaveTexture(path, c.extension, 80)) << c.extension;
    EXPECT_EQ(Head(path, 2), c.magic) << c.extension;
  }
}

TEST(SaveFormats, RowsByIndexAndTheWriterEachExtensionSelects) {
  const char* extensions[] = {"jpg", "tiff", "bmp", "png"};
  for (int32_t index = -1; index <= 4; ++index) {
    const SaveFormatRow& row = SaveFormatForIndex(index);
    // Indexes outside 0 to 3 fall back to row 0: -1 and 4 both give jpg, while 3 gives png.
    const int32_t expected = index >= 0 && index <= 3 ? index : 0;
    EXPECT_EQ(row.formatIndex, expected) << index;
    EXPECT_STREQ(row.extension, extensions[expected]) << index;
  }
  const struct {
    const char* extension;
    bool known;
    ImageFormat format;
    // The quality passed in is 77, and it reaches JPEG alone; TIFF, BMP and PNG get 100. For an
    // unknown extension, format and quality still hold the FormatAuto and -1 set before the call.
    int quality;
  } cases[] = {
      {"jpg", true, FormatJpeg, 77},  {"JPEG", true, FormatJpeg, 77}, {"tif", true, FormatTiff, 100},
      {"TIFF", true, FormatTiff, 100}, {"bmp", true, FormatBmp, 100}, {"png", true, FormatPng, 100},
      {"tga", false, FormatAuto, -1},  {"pcx", false, FormatAuto, -1}, {"gif", false, FormatAuto, -1},
      {"", false, FormatAuto, -1},
  };
  for (const auto& c : cases) {
    ImageFormat format = FormatAuto;
    int quality = -1;
    EXPECT_EQ(WriterForExtension(c.extension, 77, format, quality), c.known) << c.extension;
    EXPECT_EQ(format, c.format) << c.extension;
    EXPECT_EQ(quality, c.quality) << c.extension;
  }
}

TEST_F(OutputTest, OptionsKeepTheirValuesAndCancelChangesNothing) {
  OpenAndOutline();
  window.optionsScript = [](COptionsDlg& options) {
    ScriptedPrompts none;
    // Accept's result is the script's result: true confirms the options, false cancels them and
    // the values in options are dropped.
    return options.Accept(0, "70", none);
  };
  dlg.OnOptions();
  EXPECT_EQ(dlg.JpegQuality(), 70);

  int shownQuality = -1;
  window.optionsScript = [&](COptionsDlg& options) {
    shownQuality = options.quality;
    options.formatIndex = 2;  // whatever the window did, cancel discards it
    return false;
  };
  dlg.OnOptions();
  EXPECT_EQ(shownQuality, 70);
  EXPECT_EQ(dlg.SaveFormat(), 0);
  EXPECT_EQ(dlg.JpegQuality(), 70);
}

TEST_F(OutputTest, SmoothReductionIsOffUntilChosenAndThenBuildsTheSmoothTexture) {
  OpenAndOutline();
  EXPECT_FALSE(dlg.SmoothReduction());
  // Starts as true, the opposite of what is expected, so the check after OnOptions also proves
  // that the script ran.
  bool shown = true;
  window.optionsScript = [&](COptionsDlg& options) {
    shown = options.smoothReduction;
    ScriptedPrompts none;
    // Refused quality: the check box is not taken either.
    EXPECT_FALSE(options.Accept(0, "101", true, none));
    EXPECT_FALSE(options.smoothReduction);
    return options.Accept(0, "90", true, none);
  };
  dlg.OnOptions();
  EXPECT_FALSE(shown);
  EXPECT_TRUE(dlg.SmoothReduction());

  // The OK path's final build is the smooth one: a texture far smaller than the outline.
  ASSERT_TRUE(dlg.BuildFinalTexture(8, 6));
  MemoryImage smooth;
  ASSERT_TRUE(BuildSmoothTexture(dlg.SourceImage(), dlg.Outline().orderedCorners, 8, 6, smooth));
  for (int y = 0; y < 6; ++y)
    EXPECT_EQ(std::memcmp(dlg.TextureImage().PictureRow(y), smooth.PictureRow(y), 8 * 3), 0);
  window.optionsScript = [&](COptionsDlg& options) {
    shown = options.smoothReduction;
    return false;
  };
  dlg.OnOptions();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(dlg.SmoothReduction());
}

// A splitter that runs every range itself and counts the rows it was given.
struct CountingSplitter {
  int rows = 0;
  // The lambda captures this, so a copied CountingSplitter would go on adding to the rows of the
  // original; use it in place and keep it alive while a build may call it. The whole count is
  // passed to work in a single call on the calling thread.
  RowSplitter split = [this](int count, const std::function<void(int, int)>& work) {
    rows += count;
    work(0, count);
  };
};

// Whether the texture's pixels are those of the other image.
bool SamePixels(const RasterImage& a, const RasterImage& b) {
  // Checked first because the loop reads both images with the width, height and pixel size of a;
  // with a different b it could read past the end of a row.
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.Format() != b.Format()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.PictureRow(y), b.PictureRow(y), static_cast<size_t>(a.Width()) * a.BytesPerPixel()) != 0)
      return false;
  return true;
}

// Idle calls the window was asked for, as its event loop would make them; how many were made.
int RunIdleCalls(CTextureDlg& dlg, RecordingWindow& window, int most) {
  int calls = 0;
  for (; window.idlePending && calls < most; ++calls) {
    // Cleared before OnIdle, which asks again when more work remains. Clearing it afterwards would
    // lose that request and end the loop early.
    window.idlePending = false;
    dlg.OnIdle();
  }
  return calls;
}

// With smooth reduction, the final texture is built ahead in idle calls; OK takes it when it
// is done, finishes it when it is not, and the texture is the smooth build's either way.
TEST_F(OutputTest, OkTakesTheSmoothTextureBuiltAheadAndFinishesOneHalfDone) {
  struct Case {
    const char* name;
    int idleCalls;  // idle calls before OK, a step each
    bool done;      // the build ahead is done by then
  } const cases[] = {{"all", 1000, true}, {"one", 1, false}, {"none", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTextureDlg d{prompts};
    ScriptedWindow w;
    d.AttachWindow(&w);
    d.SetFaceSize(4, 3);
    d.StartRun();
    d.SetSmoothReduction(true);
    // With a budget of zero time an idle call stops after one step, so one call leaves the build
    // unfinished however fast the machine is.
    d.SetIdleStepBudget(std::chrono::microseconds(0));
    d.OpenImage(photoPath);
    d.PlaceOutline(kRectangle);
    w.Controls().widthText = "60";
    d.OnWidthChanged();
    ASSERT_TRUE(d.AheadBuildStarted());
    ASSERT_TRUE(w.idlePending);
    const int calls = RunIdleCalls(d, w, c.idleCalls);
    EXPECT_EQ(d.AheadBuildFinished(), c.done) << calls;
    EXPECT_EQ(w.idlePending, !c.done);

    CountingSplitter atOk;
    // Installed after the idle calls, so atOk counts just the rows that are built inside OnOk.
    d.SetRowSplitter(&atOk.split);
    d.OnOk();
    ASSERT_EQ(w.EndCode(), 1);
    EXPECT_FALSE(d.AheadBuildStarted());
    CountingSplitter whole;
    MemoryImage reference;
    // A complete build through a second counter gives both the expected pixels and the number of
    // rows that a build from nothing takes.
    ASSERT_TRUE(BuildSmoothTexture(d.SourceImage(), d.Outline().orderedCorners, 60, 45, reference,
                                   nullptr, &whole.split));
    EXPECT_TRUE(SamePixels(d.TextureImage(), reference));
    // The rows OK built itself: none, the rest, all of them.
    if (c.done) {
      EXPECT_EQ(atOk.rows, 0);
    } else if (c.idleCalls > 0) {
      EXPECT_GT(atOk.rows, 0);
      EXPECT_LT(atOk.rows, whole.rows);
    } else {
      EXPECT_EQ(atOk.rows, whole.rows);
    }
    // w is declared after d and therefore destroyed before it; detaching keeps the dialog from
    // holding a pointer to a window that is gone.
    d.AttachWindow(nullptr);
  }
}

// Whatever would change the final texture drops the build ahead: a size typed and not yet
// taken is built at OK, a drag, smooth reduction switched off; the outline's next preview
// starts it again.
TEST_F(OutputTest, ChangesDropTheTextureBuiltAhead) {
  dlg.SetSmoothReduction(true);
  OpenAndOutline();
  TypeWidth("60");
  RunIdleCalls(dlg, window, 1000);
  ASSERT_TRUE(dlg.AheadBuildFinished());

  dlg.PreviewWhileDragging();
  EXPECT_FALSE(dlg.AheadBuildStarted());
  TypeWidth("64");
  EXPECT_TRUE(dlg.AheadBuildStarted());
  window.optionsScript = [](COptionsDlg& options) {
    ScriptedPrompts none;
    return options.Accept(0, "95", false, none);
  };
  dlg.OnOptions();
  EXPECT_FALSE(dlg.AheadBuildStarted());
  window.optionsScript = [](COptionsDlg& options) {
    ScriptedPrompts none;
    return options.Accept(0, "95", true, none);
  };
  dlg.OnOptions();
  ASSERT_TRUE(dlg.AheadBuildStarted());
  RunIdleCalls(dlg, window, 1000);
  ASSERT_TRUE(dlg.AheadBuildFinished());

  // Typed, not yet taken: OK pulls it and builds that size.
  ASSERT_EQ(ShownSize(), "64x48");
  // Only the control's text changes, and OnWidthChanged is not called, so the finished 64 x 48
  // build no longer fits when OK reads the field. The height stays 48 instead of following to 60.
  window.Controls().widthText = "80";
  dlg.OnOk();
  ASSERT_EQ(window.EndCode(), 1);
  MemoryImage reference;
  ASSERT_TRUE(BuildSmoothTexture(dlg.SourceImage(), dlg.Outline().orderedCorners, 80, 48, reference));
  EXPECT_TRUE(SamePixels(dlg.TextureImage(), reference));
}

TEST(OptionsDialog, AcceptsOnlyAnIntegerQualityFrom0To100) {
  struct Case {
    const char* text;
    bool accepted;
    const char* message;
  } cases[] = {
      {"0", true, nullptr},   {"100", true, nullptr},
      {" 42 ", true, nullptr}, {"101", false, "Please enter an integer between 0 and 100."},
      {"-1", false, "Please enter an integer between 0 and 100."},
      {"", false, "Please enter an integer."},
      {"9x", false, "Please enter an integer."},
      {"high", false, "Please enter an integer."},
      // Beyond int: out of range, never wrapped into it (4294967298 is 2 modulo 2^32).
      {"2147483647", false, "Please enter an integer between 0 and 100."},
      {"2147483648", false, "Please enter an integer between 0 and 100."},
      {"4294967298", false, "Please enter an integer between 0 and 100."},
      {"-2147483649", false, "Please enter an integer between 0 and 100."},
  };
  for (const Case& c : cases) {
    COptionsDlg options;
    // The starting format 1 differs from the 0 passed to Accept, so a refusal that had already
    // taken over part of the input would show.
    options.formatIndex = 1;
    options.quality = 95;
    ScriptedPrompts prompts;
    EXPECT_EQ(options.Accept(0, c.text, prompts), c.accepted) << c.text;
    if (c.accepted) {
      EXPECT_EQ(options.formatIndex, 0);
      EXPECT_TRUE(prompts.messages.empty());
    } else {
      EXPECT_EQ(options.formatIndex, 1) << c.text;
      EXPECT_EQ(options.quality, 95) << c.text;
      ASSERT_EQ(prompts.messages.size(), 1u) << c.text;
      EXPECT_EQ(prompts.messages[0].text, c.message);
      EXPECT_EQ(prompts.messages[0].caption, "Options");
    }
  }
  EXPECT_TRUE(COptionsDlg::QualityEnabled(0));
  for (int format : {1, 2, 3}) EXPECT_FALSE(COptionsDlg::QualityEnabled(format));
}

// The quality field is disabled for TIFF, BMP and PNG: what it holds then neither blocks OK
// nor changes the quality kept for JPEG.
TEST(OptionsDialog, IgnoresTheDisabledQualityField) {
  for (int format : {1, 2, 3}) {
    COptionsDlg options;
    options.quality = 95;
    ScriptedPrompts prompts;
    // The text "high" is refused for format 0; here it passes, the quality stays at 95, and the
    // smooth check box is still taken.
    EXPECT_TRUE(options.Accept(format, "high", true, prompts)) << format;
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(options.formatIndex, format);
    EXPECT_EQ(options.quality, 95);
    EXPECT_TRUE(options.smoothReduction);
  }
}

}  // namespace
