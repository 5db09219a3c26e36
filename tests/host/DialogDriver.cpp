// A stand-in for the user, for hosts without Qt of their own (C, Python): loaded beside the
// module, a thread of its own asks the module's event loop to answer whatever modal window
// is open, and may first disturb the process's state or throw from inside the loop.
#include <locale.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <QWidget>

#define DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::thread worker;
std::atomic<bool> stopping{false};
std::atomic<bool> throwPending{false};
std::atomic<bool> disturbPending{false};
std::atomic<int> dialogsAnswered{0};
std::mutex messageLock;
std::string lastMessage;

// What a plug-in's libraries might do to the process while a dialog runs.
void DisturbTheProcess() {
  setlocale(LC_ALL, "de_DE.UTF-8");
  if (chdir("/") != 0) return;
  setenv("ORV_HOST_VARIABLE", "changed by the run", 1);
  setenv("ORV_NEW_VARIABLE", "made by the run", 1);
  signal(SIGUSR1, SIG_IGN);
  signal(SIGPIPE, SIG_DFL);
}

// On the application's thread: one answer to the window that is modal now.
void Answer() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr) return;
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    std::lock_guard<std::mutex> hold(messageLock);
    lastMessage = box->text().toStdString();
  } else {
    if (disturbPending.exchange(false)) DisturbTheProcess();
    if (throwPending.exchange(false)) throw std::runtime_error("injected failure");
  }
  ++dialogsAnswered;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(modal, &press);
}

}  // namespace

// Starts answering: every modal window gets Esc. With disturb, the first dialog first changes
// the locale, working folder, environment and signals; with fail, it first throws.
DRIVER_EXPORT void DriverStart(int disturb, int fail) {
  stopping = false;
  disturbPending = disturb != 0;
  throwPending = fail != 0;
  worker = std::thread([] {
    while (!stopping) {
      if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &Answer, Qt::QueuedConnection);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
}

DRIVER_EXPORT void DriverStop() {
  stopping = true;
  if (worker.joinable()) worker.join();
}

// How many windows were answered so far, and the last message box's text.
DRIVER_EXPORT int DriverDialogsAnswered() { return dialogsAnswered; }
DRIVER_EXPORT const char* DriverLastMessage() {
  static std::string copy;
  std::lock_guard<std::mutex> hold(messageLock);
  copy = lastMessage;
  return copy.c_str();
}
