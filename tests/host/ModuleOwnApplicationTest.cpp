// A host that runs no Qt of its own: the module makes its application object at the first
// run, keeps it for later runs and removes it when it is unloaded; loading it again works.
#include <dlfcn.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using Init = int (*)(int, int);

// Set by the main thread before each run; the module's application, once it exists, is
// handed to the helper thread through it, so that no other thread reads the instance
// pointer while the main thread writes it.
std::promise<QCoreApplication*>* runApplication = nullptr;

// Called by the main thread from the application's constructor.
void HandOverApplication() {
  if (runApplication != nullptr) runApplication->set_value(QCoreApplication::instance());
  runApplication = nullptr;
}

// From another thread: once the module's application exists, asks its loop to press Esc in
// the dialog that is open, until the run has ended.
std::thread CancelTheDialogFromOutside(std::future<QCoreApplication*> application,
                                       std::atomic<bool>& done) {
  return std::thread([application = std::move(application), &done]() mutable {
    if (application.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return;
    QCoreApplication* app = application.get();
    for (int i = 0; i < 500 && !done; ++i) {
      QMetaObject::invokeMethod(
          app,
          [] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog == nullptr) return;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(dialog, &press);
          },
          Qt::QueuedConnection);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
}

int OneRun(Init init) {
  std::promise<QCoreApplication*> application;
  std::atomic<bool> done{false};
  std::thread helper = CancelTheDialogFromOutside(application.get_future(), done);
  if (QCoreApplication::instance() != nullptr) {
    application.set_value(QCoreApplication::instance());  // kept from the last run
  } else {
    runApplication = &application;
  }
  const int result = init(4, 3);
  runApplication = nullptr;
  done = true;
  helper.join();
  return result;
}

TEST(ModuleOwnApplication, MadeAtTheFirstRunAndRemovedAtUnload) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  qAddPreRoutine(HandOverApplication);
  for (int load = 0; load < 2; ++load) {
    void* module = dlopen(ORV_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto init = reinterpret_cast<Init>(dlsym(module, "DLLInitialization"));
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(QCoreApplication::instance(), nullptr);  // nothing before the first run
    EXPECT_EQ(OneRun(init), -1);                       // cancelled
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), 0);
    EXPECT_EQ(OneRun(init), -1);  // the same application serves the next run
    EXPECT_EQ(dlclose(module), 0);
    EXPECT_EQ(QCoreApplication::instance(), nullptr) << "load " << load;
  }
}

}  // namespace
