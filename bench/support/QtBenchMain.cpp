// The main of the benchmarks that run real widgets on Qt's offscreen platform.
#include <stdlib.h>

#include <QApplication>
#include <benchmark/benchmark.h>

#include "platform/qt/QtDeviceContext.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (getenv("XDG_RUNTIME_DIR") == nullptr) setenv("XDG_RUNTIME_DIR", "/tmp", 0);
  QApplication app(argc, argv);
  platform::qt::InstallDrawing();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
