#include "host/Exports.h"

#include "host/CPluginApp.h"
#include "host/ModuleDialog.h"
#include "platform/ModuleServices.h"
#include "platform/qt/QtApplication.h"
#include "ui/HostName.h"

namespace {

// Constructed when the module is loaded and destroyed when it is unloaded.
struct ModuleState {
  ModuleState() : app(&CreateModuleDialog) {
    platform::qt::KeepQtLoaded();
    app.SetHelpFilePath(DefaultHelpPath(platform::ModulePath()));
    initialised = app.InitInstance();
  }
  platform::NamedMarker marker{"OrvMorvandel_1_0"};  // held until the module is unloaded
  // Destroyed last: the application object the module made, after the dialog has gone.
  struct ReleaseQt {
    ~ReleaseQt() { platform::qt::ReleaseApplication(); }
  } releaseQt;
  CPluginApp app;
  bool initialised = false;
};

ModuleState theModule;

}  // namespace

int32_t DLLInitialization(int32_t faceWidth, int32_t faceHeight) {
  if (!theModule.initialised) return -1;
  return theModule.app.RunDialog(faceWidth, faceHeight);
}

const char* DLLGetTextureFileName() { return theModule.app.TextureFileName().c_str(); }
int32_t DLLGetTextureWidth() { return theModule.app.TextureWidth(); }
int32_t DLLGetTextureHeight() { return theModule.app.TextureHeight(); }
int32_t DLLIsChangeModel() { return theModule.app.ModelChangeChoice(); }

void DLLSetHostName(const char* nameUtf8) { SetHostName(nameUtf8 != nullptr ? nameUtf8 : ""); }
