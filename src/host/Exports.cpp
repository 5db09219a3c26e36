#include "host/Exports.h"

#include "host/CPluginApp.h"
#include "host/ModuleDialog.h"
#include "platform/HostState.h"
#include "platform/ModuleServices.h"
#include "platform/qt/QtApplication.h"
#include "ui/HostName.h"

namespace {

// Set by the module's finaliser, which an unload (dlclose) runs before the static
// destructors and exit() only after them: the destructors tell the two apart by it.
bool unloading = false;
__attribute__((destructor)) void MarkUnloading() { unloading = true; }

// Constructed when the module is loaded and destroyed when it is unloaded or the process
// exits, whichever comes first.
struct ModuleState {
  ModuleState() : app(new CPluginApp(&CreateModuleDialog)) {
    platform::qt::KeepQtLoaded();
    app->SetHelpFilePath(DefaultHelpPath(platform::ModulePath()));
    initialised = app->InitInstance();
  }
  ~ModuleState() {
    if (!unloading) {
      // exit(): Qt's own state and the display connection may be gone already, and the
      // process's memory goes with it; only the texture files need removing.
      app->DeleteTemporaryFiles();
      return;
    }
    delete app;  // the dialog first, then the application object the module made
    platform::qt::ReleaseApplication();
  }
  ModuleState(const ModuleState&) = delete;
  ModuleState& operator=(const ModuleState&) = delete;

  platform::NamedMarker marker{"OrvMorvandel_1_0"};  // held until the module is unloaded
  CPluginApp* app;
  bool initialised = false;
};

ModuleState theModule;

// Per calling thread: a refusal on one thread must not hide another's outcome.
thread_local RunOutcome lastOutcome = RunOutcome::None;

// Every entry point leaves the host's locale, signals, working folder and environment as
// it found them, and lets nothing be thrown into the host.
template <typename Result, typename Body>
Result Guarded(Result failed, Body body) {
  try {
    platform::HostState host;
    return body();
  } catch (...) {
    return failed;
  }
}

}  // namespace

int32_t DLLInitialization(int32_t faceWidth, int32_t faceHeight) {
  lastOutcome = RunOutcome::Failed;
  return Guarded<int32_t>(-1, [&] {
    if (!theModule.initialised) return -1;
    return theModule.app->RunDialog(faceWidth, faceHeight, &lastOutcome);
  });
}

int32_t DLLGetRunOutcome() { return static_cast<int32_t>(lastOutcome); }

const char* DLLGetTextureFileName() {
  return Guarded<const char*>("", [] { return theModule.app->TextureFileName().c_str(); });
}
int32_t DLLGetTextureWidth() {
  return Guarded<int32_t>(0, [] { return theModule.app->TextureWidth(); });
}
int32_t DLLGetTextureHeight() {
  return Guarded<int32_t>(0, [] { return theModule.app->TextureHeight(); });
}
int32_t DLLIsChangeModel() {
  return Guarded<int32_t>(2, [] { return theModule.app->ModelChangeChoice(); });
}

void DLLSetHostName(const char* nameUtf8) {
  Guarded<int>(0, [&] {
    SetHostName(nameUtf8 != nullptr ? nameUtf8 : "");
    return 0;
  });
}
