#include "platform/qt/QtApplication.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QThread>

#include "platform/HostState.h"

namespace platform::qt {

namespace {

// Whether Qt has the platform plugin of that name ("offscreen" is libqoffscreen.so).
bool PluginExists(const std::string& name) {
  QStringList folders;
  if (const char* extra = getenv("QT_QPA_PLATFORM_PLUGIN_PATH"); extra != nullptr && *extra)
    folders << QString::fromLocal8Bit(extra);
  folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
  const QString file = QStringLiteral("libq") + QString::fromStdString(name) + QStringLiteral(".so");
  for (const QString& folder : folders)
    if (QFileInfo::exists(folder + QLatin1Char('/') + file)) return true;
  return false;
}

// Asks the X server at $DISPLAY whether it takes a connection, through the client library
// Qt's own X platform loads, so that nothing here links against X.
bool XDisplayAnswers() {
  const char* display = getenv("DISPLAY");
  if (display == nullptr || *display == '\0' || !PluginExists("xcb")) return false;
  void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
  if (xcb == nullptr) return false;
  using Connect = void* (*)(const char*, int*);
  using HasError = int (*)(void*);
  using Disconnect = void (*)(void*);
  auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
  auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
  auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
  bool answers = false;
  if (connect && hasError && disconnect) {
    void* connection = connect(display, nullptr);
    answers = connection != nullptr && hasError(connection) == 0;
    if (connection != nullptr) disconnect(connection);
  }
  dlclose(xcb);
  return answers;
}

bool WaylandDisplayAnswers() {
  const char* display = getenv("WAYLAND_DISPLAY");
  if (display == nullptr || *display == '\0') return false;
  // Qt needs its Wayland platform plugin as well as the server.
  if (!PluginExists("wayland-generic") && !PluginExists("wayland-egl")) return false;
  void* client = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
  if (client == nullptr) return false;
  using Connect = void* (*)(const char*);
  using Disconnect = void (*)(void*);
  auto connect = reinterpret_cast<Connect>(dlsym(client, "wl_display_connect"));
  auto disconnect = reinterpret_cast<Disconnect>(dlsym(client, "wl_display_disconnect"));
  bool answers = false;
  if (connect && disconnect) {
    void* connection = connect(nullptr);
    answers = connection != nullptr;
    if (connection != nullptr) disconnect(connection);
  }
  dlclose(client);
  return answers;
}

// Whether the platform of that name (options after ":" left aside) can be started here.
bool PlatformUsable(const std::string& named) {
  const std::string name = named.substr(0, named.find(':'));
  if (name == "xcb") return XDisplayAnswers();
  if (name.rfind("wayland", 0) == 0) return WaylandDisplayAnswers();
  return !name.empty() && PluginExists(name);
}

// The platform to ask Qt for; empty when there is none. QT_QPA_PLATFORM may name several,
// separated by ";", tried in order.
std::string ChoosePlatform() {
  const char* named = getenv("QT_QPA_PLATFORM");
  if (named != nullptr && *named != '\0') {
    const std::string list = named;
    size_t start = 0;
    while (start <= list.size()) {
      const size_t end = std::min(list.find(';', start), list.size());
      const std::string platform = list.substr(start, end - start);
      if (PlatformUsable(platform)) return platform;
      start = end + 1;
    }
    return std::string();
  }
  if (XDisplayAnswers()) return "xcb";
  if (WaylandDisplayAnswers()) return "wayland";
  return std::string();
}

// What a handler threw, kept until the run that was under way takes it.
std::optional<std::string> eventFailure;

// The module's own application object: a failure thrown by a handler stops at the event's
// delivery instead of unwinding through Qt's loops and the host; the modal windows open are
// closed, so that the run ends and reports it.
class ModuleApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
      Failed("bad_alloc");
    } catch (const std::exception& failure) {
      Failed(failure.what());
    } catch (...) {
      Failed("");
    }
    return false;
  }

 private:
  static void Failed(const char* what) {
    if (!eventFailure) eventFailure = what != nullptr ? what : "";
    for (QWidget* window : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(window);
      if (dialog != nullptr && dialog->isVisible() && dialog->isModal()) dialog->reject();
    }
  }
};

// The application object and the arguments it keeps pointers to for its whole life.
struct OwnApplication {
  explicit OwnApplication(const std::string& platformName) : platform(platformName) {
    argv[0] = name;
    argv[1] = platformOption;
    argv[2] = platform.data();
    argv[3] = nullptr;
    app = std::make_unique<ModuleApplication>(argc, argv);
  }
  char name[16] = "orvmorvandel";
  char platformOption[16] = "-platform";
  std::string platform;
  int argc = 3;
  char* argv[4] = {};
  std::unique_ptr<QApplication> app;
};

// A plain pointer: no destructor of its own runs at unload before ReleaseApplication.
OwnApplication* own = nullptr;

}  // namespace

bool DisplayAvailable() { return !ChoosePlatform().empty(); }

void KeepQtLoaded() {
  for (const char* library : {"libQt6Core.so.6", "libQt6Gui.so.6", "libQt6Widgets.so.6"}) {
    if (void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(handle);
  }
}

bool EnsureApplication() {
  if (QApplication::instance() != nullptr) return qobject_cast<QApplication*>(QApplication::instance()) != nullptr;
  const std::string platform = ChoosePlatform();
  if (platform.empty()) return false;
  KeepQtLoaded();
  // Qt sets the process's locale from the environment as it starts: the host's comes back.
  HostState host;
  own = new OwnApplication(platform);
  return true;
}

bool OnApplicationThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app == nullptr || app->thread() == QThread::currentThread();
}

std::optional<std::string> TakeEventFailure() {
  std::optional<std::string> failure;
  failure.swap(eventFailure);
  return failure;
}

void ReleaseApplication() {
  delete own;
  own = nullptr;
}

}  // namespace platform::qt
