/*
 * Runs the module's modal dialog for the host and looks after what outlives a run: the dialog
 * object, the list of texture files and the help path. The first run creates the dialog and later
 * runs reuse it, so the result getters read the dialog's current values between runs. Each
 * accepted run adds its texture file to the list, which is emptied on destruction or on request.
 */
#include "host/CPluginApp.h"

#include <filesystem>
#include <new>

#include "platform/ModuleServices.h"

namespace {
const std::string kEmpty;
constexpr int kDefaultModelChange = 2;
}  // namespace

std::string DefaultHelpPath(const std::string& modulePath) {
  const size_t slash = modulePath.rfind('/');
  const size_t dot = modulePath.rfind('.');
  // A dot before the last slash belongs to a folder: "/opt/app.d/module" gets ".hlp" appended.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return modulePath + ".hlp";
  }
  return modulePath.substr(0, dot) + ".hlp";
}

std::string RewriteHelpPath(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) return path;
  std::string result = path.substr(0, dot + 1) + "chm";
  // Only three characters are replaced, so "x.html" becomes "x.chml".
  if (path.size() > dot + 4) result += path.substr(dot + 4);
  return result;
}

CPluginApp::CPluginApp(HostDialogFactory factory, FileDeleter deleter)
    : factory_(factory), deleter_(deleter ? std::move(deleter) : FileDeleter(platform::DeleteFile)) {}

CPluginApp::~CPluginApp() {
  // Left to member destruction, the dialog would outlive the deletion of its files.
  dialog_.reset();
  DeleteTemporaryFiles();
}

void CPluginApp::DeleteTemporaryFiles() {
  for (const std::string& path : temporaryFiles_) (void)deleter_(path);
  // Clearing makes a repeated call harmless; a file that could not be deleted is not tried again.
  temporaryFiles_.clear();
}

std::string FailureText(const std::exception* failure) {
  std::string text = "The dialog was closed because of an error: ";
  if (dynamic_cast<const std::bad_alloc*>(failure) != nullptr) {
    text += "there is not enough memory.";
  } else if (failure != nullptr && failure->what() != nullptr && *failure->what() != '\0') {
    text += failure->what();
  } else {
    text += "an unknown failure.";
  }
  return text + "\nNo texture was made.";
}

bool CPluginApp::InitInstance() {
  helpFilePath_ = RewriteHelpPath(helpFilePath_);
  return true;
}

void CPluginApp::WinHelp(unsigned long, unsigned command) {
  (void)platform::OpenHelpFile(HelpFileOrGuide(helpFilePath_), command);
}

std::string HelpFileOrGuide(const std::string& helpPath) {
  std::error_code error;
  // The error_code overload does not throw; a failed check counts as a missing file.
  if (helpPath.empty() || std::filesystem::exists(helpPath, error)) return helpPath;
  const size_t slash = helpPath.rfind('/');
  const size_t dot = helpPath.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return helpPath;
  return platform::UserGuidePathOf(helpPath);
}

int CPluginApp::RunDialog(int faceWidth, int faceHeight, RunOutcome* outcome) {
  RunOutcome ignored = RunOutcome::None;
  RunOutcome& ended = outcome != nullptr ? *outcome : ignored;
  ended = RunOutcome::AlreadyRunning;
  std::thread::id first;
  const std::thread::id caller = std::this_thread::get_id();
  // An empty id means no thread has called yet, and the first caller claims it. On a failed
  // exchange, first receives the stored id, so the owning thread still passes.
  if (!dialogThread_.compare_exchange_strong(first, caller) && first != caller) return -1;
  // Catches a nested call on the dialog's own thread while a run is in progress.
  if (busy_ == 1) return -1;
  ended = RunOutcome::NoDisplay;
  // The guard below resets this on every way out, but only after ShowFailure has returned.
  busy_ = 1;
  struct ClearBusy {
    int& busy;
    ~ClearBusy() { busy = 0; }
  } clearBusy{busy_};
  std::string failure;
  try {
    if (dialog_ == nullptr) {
      // The flag is only set once an object exists, so a failed creation can be retried.
      if (factory_ != nullptr) dialog_ = factory_();
      if (dialog_ == nullptr) return -1;
      dialogCreated_ = 1;
      dialog_->SetHelpHook([this](unsigned command) { WinHelp(0, command); });
    }
    dialog_->SetFaceSize(faceWidth, faceHeight);
    const int code = dialog_->RunModal();
    if (code != 1) {
      ended = code == -1 ? RunOutcome::NoDisplay : RunOutcome::Cancelled;
      return -1;
    }
    temporaryFiles_.push_back(dialog_->TextureFilePath());
    ended = RunOutcome::Accepted;
    return 1;
  } catch (const std::exception& thrown) {
    failure = FailureText(&thrown);
  } catch (...) {
    failure = FailureText(nullptr);
  }
  // Set before the message is shown, so the outcome stands even if showing it throws.
  ended = RunOutcome::Failed;
  try {
    if (dialog_ != nullptr) dialog_->ShowFailure(failure);
  } catch (...) {
    // Nothing more can be told.
  }
  return -1;
}

const std::string& CPluginApp::TextureFileName() const {
  // A reference is returned, so the empty case needs an object that outlives the call;
  // DLLGetTextureFileName hands out its characters.
  return dialog_ ? dialog_->TextureFilePath() : kEmpty;
}

int CPluginApp::TextureWidth() const { return dialog_ ? dialog_->TextureWidth() : 0; }
int CPluginApp::TextureHeight() const { return dialog_ ? dialog_->TextureHeight() : 0; }
int CPluginApp::ModelChangeChoice() const {
  return dialog_ ? dialog_->ModelChangeChoice() : kDefaultModelChange;
}
