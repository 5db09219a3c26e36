/*
 * Drives CPluginApp through whole dialog runs without a display, then checks its help file paths.
 * A test fills a Script with end codes and optional actions; the app obtains a ScriptedDialog from
 * MakeScripted, and each RunDialog call that reaches the dialog consumes one end code. The dialog
 * records in the same Script what the app did to it, so a test can tell a refused call from a run
 * that ended without success. The app's second constructor argument stands in for file deletion,
 * so the made-up texture paths never touch the disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/CPluginApp.h"

namespace {

// A scripted dialog: each run returns the next end code and, on OK, names the next file.
struct Script {
  // One code for each run: 1 is OK, 2 is cancel, and -1 means the dialog could not be shown.
  std::vector<int> endCodes;
  int runs = 0;
  int lastFaceWidth = 0, lastFaceHeight = 0;
  CPluginApp* app = nullptr;
  int nestedResult = 0;  // what a call made from inside the run returned
  bool callFromInside = false;
  // Counts calls to the factory, including those that return null.
  int created = 0;
  bool failCreation = false;
  std::function<void()> duringRun;  // runs inside the next run, then is dropped
  std::vector<std::string> failuresShown;
};
// MakeScripted takes no arguments, so the dialog finds its script through this pointer. The
// fixture sets it before each test and clears it afterwards.
Script* script = nullptr;

class ScriptedDialog : public HostDialog {
 public:
  void SetFaceSize(int w, int h) override {
    script->lastFaceWidth = w;
    script->lastFaceHeight = h;
  }
  int RunModal() override {
    // Only the path is cleared, so a run that is not accepted names no file while the size of the
    // last accepted run remains.
    path_.clear();
    // A run beyond the scripted codes throws from at(), so an unexpected run cannot pass as a
    // normal one.
    const int code = script->endCodes.at(script->runs++);
    if (script->callFromInside) script->nestedResult = script->app->RunDialog(1, 1);
    if (script->duringRun) {
      // Moved out and emptied before the call, so the action is gone even if it throws, and the
      // next run proceeds normally.
      auto body = std::move(script->duringRun);
      script->duringRun = nullptr;
      body();
    }
    if (code == 1) {
      // The counter was already raised, so the first run names OrvTexture1 with width 100 and the
      // third OrvTexture3 with width 300.
      path_ = "/tmp/OrvTexture" + std::to_string(script->runs);
      width_ = 100 * script->runs;
      height_ = 50;
    }
    return code;
  }
  const std::string& TextureFilePath() const override { return path_; }
  int TextureWidth() const override { return width_; }
  int TextureHeight() const override { return height_; }
  int ModelChangeChoice() const override { return 1; }
  void ShowFailure(const std::string& text) override { script->failuresShown.push_back(text); }

 private:
  std::string path_;
  int width_ = 0, height_ = 0;
};

std::unique_ptr<HostDialog> MakeScripted() {
  ++script->created;
  if (script->failCreation) return nullptr;
  return std::make_unique<ScriptedDialog>();
}

class CPluginAppTest : public ::testing::Test {
 protected:
  void SetUp() override { script = &state; }
  void TearDown() override { script = nullptr; }
  Script state;
};

// No dialog exists yet, so the getters must answer with defaults instead of reaching for one; the
// model choice defaults to 2.
TEST_F(CPluginAppTest, GettersAnswerBeforeAnyRun) {
  CPluginApp app(&MakeScripted, [](const std::string&) { return true; });
  EXPECT_EQ(app.TextureFileName(), "");
  EXPECT_EQ(app.TextureWidth(), 0);
  EXPECT_EQ(app.TextureHeight(), 0);
  EXPECT_EQ(app.ModelChangeChoice(), 2);
  EXPECT_EQ(app.DialogCreated(), 0);
}

TEST_F(CPluginAppTest, AcceptedRunsListTheirFilesAndUnloadDeletesThemInOrder) {
  // Declared outside the block because the app's destructor, at the end of the block, still writes
  // to it.
  std::vector<std::string> deleted;
  {
    CPluginApp app(&MakeScripted, [&](const std::string& path) {
      deleted.push_back(path);
      return false;  // failures are ignored: every file is still attempted
    });
    state.endCodes = {1, 2, 1};
    EXPECT_EQ(app.RunDialog(4, 3), 1);
    EXPECT_EQ(app.RunDialog(5, 3), -1);
    // A cancelled run names no file but keeps the last accepted size.
    EXPECT_EQ(app.TextureFileName(), "");
    EXPECT_EQ(app.TextureWidth(), 100);
    EXPECT_EQ(app.RunDialog(6, 3), 1);
    EXPECT_EQ(state.lastFaceWidth, 6);
    EXPECT_EQ(app.TextureFileName(), "/tmp/OrvTexture3");
    EXPECT_EQ(app.TextureWidth(), 300);
    EXPECT_EQ(app.ModelChangeChoice(), 1);
    EXPECT_EQ(state.created, 1);  // one dialog object for every run
    EXPECT_EQ(app.TemporaryFiles(), (std::vector<std::string>{"/tmp/OrvTexture1", "/tmp/OrvTexture3"}));
    EXPECT_TRUE(deleted.empty());
  }
  EXPECT_EQ(deleted, (std::vector<std::string>{"/tmp/OrvTexture1", "/tmp/OrvTexture3"}));
}

TEST_F(CPluginAppTest, ACallFromInsideARunIsRefused) {
  CPluginApp app(&MakeScripted, [](const std::string&) { return true; });
  state.app = &app;
  state.callFromInside = true;
  state.endCodes = {1};
  EXPECT_EQ(app.RunDialog(1, 1), 1);
  EXPECT_EQ(state.nestedResult, -1);
  // One run in total shows that the nested call was turned away before it reached the dialog.
  EXPECT_EQ(state.runs, 1);
  EXPECT_EQ(app.Busy(), 0);
}

TEST_F(CPluginAppTest, ADialogThatCannotBeMadeOrShownEndsTheCallAndAllowsRetry) {
  CPluginApp app(&MakeScripted, [](const std::string&) { return true; });
  state.failCreation = true;
  EXPECT_EQ(app.RunDialog(1, 1), -1);
  EXPECT_EQ(app.Busy(), 0);
  EXPECT_EQ(app.DialogCreated(), 0);
  state.failCreation = false;
  // The first run reports that the dialog could not be shown, the second is accepted.
  state.endCodes = {-1, 1};
  EXPECT_EQ(app.RunDialog(1, 1), -1);
  EXPECT_EQ(app.DialogCreated(), 1);
  EXPECT_EQ(app.RunDialog(1, 1), 1);
  // The first factory call gave null and the second made the dialog. That dialog is kept after its
  // failed run, so the last call needs no third.
  EXPECT_EQ(state.created, 2);
}

// Whatever a run throws ends it as not accepted, after the dialog says what failed; the
// busy flag is cleared, so the next run works.
TEST_F(CPluginAppTest, AFailureThrownInARunEndsItAndTheNextRunWorks) {
  CPluginApp app(&MakeScripted, [](const std::string&) { return true; });
  const struct {
    std::function<void()> fail;
    const char* told;
  } cases[] = {
      {[] { throw std::bad_alloc(); }, "not enough memory"},
      {[] { throw std::runtime_error("the handler broke"); }, "the handler broke"},
      {[] { throw 42; }, "unknown failure"},
  };
  for (const auto& c : cases) {
    state.endCodes = {1, 1};
    // Restarting the count makes the accepted run of every case the second one, so each names
    // /tmp/OrvTexture2. The final count of 3 therefore also shows that equal paths are listed
    // separately.
    state.runs = 0;
    state.failuresShown.clear();
    // Throws before the dialog sets its path, although the scripted end code is OK.
    state.duringRun = c.fail;
    EXPECT_EQ(app.RunDialog(4, 3), -1) << c.told;
    EXPECT_EQ(app.Busy(), 0);
    ASSERT_EQ(state.failuresShown.size(), 1u);
    EXPECT_NE(state.failuresShown[0].find(c.told), std::string::npos) << state.failuresShown[0];
    EXPECT_EQ(app.RunDialog(4, 3), 1) << c.told;
  }
  EXPECT_EQ(app.TemporaryFiles().size(), 3u);  // only the runs that ended with OK
}

// The thread that made the first call owns the dialog: any other is refused without a run.
TEST_F(CPluginAppTest, ACallFromAnotherThreadIsRefusedAtOnce) {
  CPluginApp app(&MakeScripted, [](const std::string&) { return true; });
  // Both runs are cancelled, which returns -1 just as a refusal does. Only the run counter tells
  // the two apart.
  state.endCodes = {2, 2};
  EXPECT_EQ(app.RunDialog(1, 1), -1);
  int result = 0;
  // Joined at once, so the two threads never use the app or the script at the same time.
  std::thread([&] { result = app.RunDialog(1, 1); }).join();
  EXPECT_EQ(result, -1);
  EXPECT_EQ(state.runs, 1);
  EXPECT_EQ(app.RunDialog(1, 1), -1);
  EXPECT_EQ(state.runs, 2);
}

// Each way a run ends has its outcome, so that a host can say why no texture came.
TEST_F(CPluginAppTest, EveryRunSaysHowItEnded) {
  CPluginApp app(&MakeScripted, [](const std::string&) { return true; });
  RunOutcome outcome = RunOutcome::None;
  state.failCreation = true;
  EXPECT_EQ(app.RunDialog(1, 1, &outcome), -1);
  EXPECT_EQ(outcome, RunOutcome::NoDisplay);
  state.failCreation = false;
  // The first three codes belong to the loop below, the fourth to the run with a nested call, and
  // the fifth to the run that throws.
  state.endCodes = {1, 2, -1, 1, 1};
  const RunOutcome expected[] = {RunOutcome::Accepted, RunOutcome::Cancelled, RunOutcome::NoDisplay};
  for (RunOutcome want : expected) {
    EXPECT_EQ(app.RunDialog(1, 1, &outcome), want == RunOutcome::Accepted ? 1 : -1);
    EXPECT_EQ(outcome, want);
  }
  // The nested call gets its own variable, since the outer run writes its outcome later and would
  // hide the refusal.
  RunOutcome nested = RunOutcome::None;
  state.duringRun = [&] { app.RunDialog(1, 1, &nested); };
  EXPECT_EQ(app.RunDialog(1, 1, &outcome), 1);
  EXPECT_EQ(nested, RunOutcome::AlreadyRunning);
  EXPECT_EQ(outcome, RunOutcome::Accepted);
  state.duringRun = [] { throw std::runtime_error("broken"); };
  EXPECT_EQ(app.RunDialog(1, 1, &outcome), -1);
  EXPECT_EQ(outcome, RunOutcome::Failed);
  RunOutcome elsewhere = RunOutcome::None;
  // No run is active now, yet a call from a foreign thread reports the same outcome as a nested
  // one.
  std::thread([&] { app.RunDialog(1, 1, &elsewhere); }).join();
  EXPECT_EQ(elsewhere, RunOutcome::AlreadyRunning);
}

// Without a compiled help file Help opens the guide: beside the module in the build tree,
// else in the installed documentation folder seen from the module's folder.
TEST(HelpPath, WithoutACompiledHelpFileHelpOpensTheGuide) {
  // A writable array, because mkdtemp replaces the X characters in place.
  char folder[] = "/tmp/orv-help-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string lib = std::string(folder) + "/lib";
  ASSERT_EQ(mkdir(lib.c_str(), 0700), 0);
  const std::string chm = lib + "/liborvmorvandel.chm";
  // Neither file exists yet. The documentation path is returned without having been created, so it
  // is the last resort and not the result of a search.
  EXPECT_EQ(HelpFileOrGuide(chm),
            std::string(folder) + "/share/doc/orv-morvandel/liborvmorvandel.html");
  const std::string beside = lib + "/liborvmorvandel.html";
  // The order matters: the guide is made first and is chosen, then the compiled file is added and
  // must win while the guide is still there.
  for (const std::string& made : {beside, chm}) {
    std::FILE* file = std::fopen(made.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_EQ(HelpFileOrGuide(chm), made);
  }
  EXPECT_EQ(HelpFileOrGuide("/opt/noextension"), "/opt/noextension");
  // The files go first because rmdir removes only empty folders.
  std::remove(chm.c_str());
  std::remove(beside.c_str());
  rmdir(lib.c_str());
  rmdir(folder);
}

// The extension is replaced whatever its length, so short.h becomes short.chm, and a path without
// a dot stays as it is. For the default path only a dot in the file name counts: /a.b/module gains
// .hlp and its folder keeps its name.
TEST(HelpPath, ThreeCharactersAfterTheLastDotBecomeChm) {
  const struct { const char* in; const char* out; } cases[] = {
      {"/usr/lib/orv/liborvmorvandel.hlp", "/usr/lib/orv/liborvmorvandel.chm"},
      {"/opt/noextension", "/opt/noextension"},
      {"short.h", "short.chm"},
  };
  for (const auto& c : cases) EXPECT_EQ(RewriteHelpPath(c.in), c.out) << c.in;
  EXPECT_EQ(DefaultHelpPath("/usr/lib/liborvmorvandel.so"), "/usr/lib/liborvmorvandel.hlp");
  EXPECT_EQ(DefaultHelpPath("/a.b/module"), "/a.b/module.hlp");

  // No dialog is run here, so the factory may be null.
  CPluginApp app(nullptr, [](const std::string&) { return true; });
  // The path must be set before InitInstance, which turns its .hlp ending into .chm.
  app.SetHelpFilePath(DefaultHelpPath("/usr/lib/liborvmorvandel.so"));
  EXPECT_TRUE(app.InitInstance());
  EXPECT_EQ(app.HelpFilePath(), "/usr/lib/liborvmorvandel.chm");
}

}  // namespace
