#pragma once
#include <optional>
#include <string>

namespace platform::qt {

// The application object the module's windows need. A host that runs Qt itself has one
// already and it is used; otherwise the module makes its own at the first call and removes
// it at unload (ReleaseApplication). False, with nothing made, when no display can be opened:
// no platform is named in QT_QPA_PLATFORM and no X display answers at DISPLAY (Qt would
// abort the whole host process instead of failing).
bool EnsureApplication();
// Whether the calling thread may make windows: no application object exists yet, or it
// runs on this thread.
bool OnApplicationThread();
// What a handler threw since the last call ("bad_alloc" for a failed allocation), caught by
// the module's own application object, which closed the modal windows then; nothing else.
std::optional<std::string> TakeEventFailure();
// Destroys the application object the module made, if any.
void ReleaseApplication();

// Qt's libraries are not made to be unloaded once they have run (and loading them costs
// more than the module itself): once loaded with the module they stay for the process.
void KeepQtLoaded();

// Whether a window platform is available: QT_QPA_PLATFORM names one that needs no display
// server (offscreen, minimal, vnc, ...) or the display server it needs answers.
bool DisplayAvailable();

}  // namespace platform::qt
