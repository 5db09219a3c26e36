#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/HostDialog.h"

// The module's application object: lives while the module is loaded, owns the main
// dialog and the list of texture files, and deletes those files when it is destroyed.
// How a dialog run ended; the numbers are those DLLGetRunOutcome gives.
enum class RunOutcome : int32_t {
  None = 0,
  Accepted = 1,
  Cancelled = 2,
  NoDisplay = 3,       // the dialog could not be made or shown
  AlreadyRunning = 4,  // a run in progress, or the call came from another thread
  Failed = 5,          // a failure ended the run, after the dialog showed it
};

class CPluginApp {
 public:
  using FileDeleter = std::function<bool(const std::string&)>;

  // `factory` makes the main dialog on the first run; `deleter` removes a texture file.
  explicit CPluginApp(HostDialogFactory factory, FileDeleter deleter = nullptr);
  ~CPluginApp();
  CPluginApp(const CPluginApp&) = delete;
  CPluginApp& operator=(const CPluginApp&) = delete;

  // Rewrites the help path supplied for the module (three characters after the last "."
  // become "chm") and reports whether initialisation succeeded.
  bool InitInstance();
  // Opens the help file; data is ignored, command is passed on.
  void WinHelp(unsigned long data, unsigned command);

  // One dialog run for the entry point: 1 when accepted, -1 otherwise. The thread of the
  // first call is the dialog's: a call from any other returns -1 at once. A failure thrown
  // by the dialog ends the run as not accepted, after the dialog has shown what it was.
  // Where `outcome` is given, it receives how the run ended.
  int RunDialog(int faceWidth, int faceHeight, RunOutcome* outcome = nullptr);
  // Deletes the texture files made so far.
  void DeleteTemporaryFiles();

  const std::string& TextureFileName() const;
  int TextureWidth() const;
  int TextureHeight() const;
  int ModelChangeChoice() const;

  const std::vector<std::string>& TemporaryFiles() const { return temporaryFiles_; }
  const std::string& HelpFilePath() const { return helpFilePath_; }
  void SetHelpFilePath(const std::string& path) { helpFilePath_ = path; }
  int Busy() const { return busy_; }
  int DialogCreated() const { return dialogCreated_; }
  HostDialog* Dialog() const { return dialog_.get(); }

 private:
  HostDialogFactory factory_;
  FileDeleter deleter_;
  std::vector<std::string> temporaryFiles_;
  int busy_ = 0;
  std::atomic<std::thread::id> dialogThread_{};
  int dialogCreated_ = 0;
  std::string helpFilePath_;
  std::unique_ptr<HostDialog> dialog_;
};

// What a failure thrown inside a run tells the user.
std::string FailureText(const std::exception* failure);

// The help path the module is given before initialisation: its own path with the
// extension "hlp".
std::string DefaultHelpPath(const std::string& modulePath);
// The three characters after the last "." become "chm"; a path without "." is unchanged.
std::string RewriteHelpPath(const std::string& path);
// The help file when it exists; otherwise the module's user guide, named after it
// (platform::UserGuidePathOf), which ships where no compiled help file does.
std::string HelpFileOrGuide(const std::string& helpPath);
