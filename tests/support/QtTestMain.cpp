// The main of every widget and drawing test: Qt's offscreen platform, one application
// object for the whole run, the Qt drawing backend installed.
#include <stdlib.h>

#include <QApplication>
#include <gtest/gtest.h>

#include "platform/qt/QtDeviceContext.h"

#ifndef ORV_QT_PLATFORM
#define ORV_QT_PLATFORM "offscreen"
#endif

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", ORV_QT_PLATFORM, 1);
  if (getenv("XDG_RUNTIME_DIR") == nullptr) setenv("XDG_RUNTIME_DIR", "/tmp", 0);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  platform::qt::InstallDrawing();
  return RUN_ALL_TESTS();
}
