// The main dialog's open command until the photograph is shown fitted, beside a bare libjpeg
// decode of the same 6000 x 4000 JPEG; one step of a corner drag with its live preview; and one size change of the dialog with a photograph
// and a texture shown, laid out and painted, beside the paint alone. On Qt's offscreen
// platform, with the real window.
#include <stdlib.h>

#include <QApplication>
#include <benchmark/benchmark.h>

#include "BenchPhoto.h"
#include "platform/qt/QtDeviceContext.h"
#include "ui/CTextureDlg.h"
#include "ui/qt/CTextureDlgWindow.h"

namespace {


// A dialog run in progress, shown, with nothing open yet.
struct ShownDialog {
  ShownDialog() : window(dialog, prompts) {
    prompts.fileToOpen = PhotoPath();
    dialog.SetFaceSize(4, 3);
    window.BeginRun();
    window.show();
    QApplication::processEvents();
  }
  ~ShownDialog() {
    window.EndRun();
    window.hide();
  }
  BenchPrompts prompts;
  CTextureDlg dialog{prompts};
  CTextureDlgWindow window;
};

void BM_OpenInDialog(benchmark::State& state) {
  ShownDialog shown;
  for (auto _ : state) {
    shown.dialog.OnCommand(3005);  // the open button
    shown.window.SourceView()->repaint();
    if (shown.prompts.failed || shown.dialog.SourceState() != CTextureDlg::kPresent) {
      state.SkipWithError("open failed");
      break;
    }
  }
}
BENCHMARK(BM_OpenInDialog)->Unit(benchmark::kMillisecond);

// One step of a corner drag on the 24-megapixel photograph: the move reaches the source
// view, and the low-resolution preview of the outline as it now is gets built and painted.
// The budget is one frame (16 ms).
void BM_DragStep(benchmark::State& state) {
  ShownDialog shown;
  shown.dialog.OnCommand(3005);
  if (shown.dialog.SourceState() != CTextureDlg::kPresent) {
    state.SkipWithError("open failed");
    return;
  }
  const Point wall[4] = {{1200, 900}, {4800, 1100}, {4700, 3000}, {1300, 3200}};
  shown.dialog.PlaceOutline(wall);
  Quadrangle& q = shown.dialog.Outline();
  q.activeCorner = 2;
  q.editState = 1;  // held, as while the left button is down
  int step = 0;
  for (auto _ : state) {
    const Point c = q.corners[q.activeCorner];
    q.corners[q.activeCorner] = {c.x + ((step++ & 1) ? 7 : -7), c.y + 3};
    shown.window.SourceView()->repaint();
    shown.dialog.PreviewWhileDragging();
    shown.window.PreviewView()->repaint();
  }
  q.editState = -1;
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMillisecond);

void BM_BareDecode(benchmark::State& state) {
  const std::string& path = PhotoPath();
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> pixels;
    size_t capacity = 0;
    if (!DecodeWithLibrary(path, pixels, capacity)) {
      state.SkipWithError("decode failed");
      break;
    }
    benchmark::DoNotOptimize(pixels[0]);
  }
}
BENCHMARK(BM_BareDecode)->Unit(benchmark::kMillisecond);

// Arg 1: every iteration changes the size by 40 x 30 pixels and back, each change laid out
// and painted; arg 0: the same paint without a change.
void BM_ResizeDialog(benchmark::State& state) {
  static ShownDialog* shown = [] {
    auto* dialog = new ShownDialog;
    dialog->dialog.OnCommand(3005);
    const Point wall[4] = {{1200, 700}, {4800, 900}, {4700, 3300}, {1300, 3500}};
    dialog->dialog.PlaceOutline(wall);
    dialog->window.resize(1200, 800);
    QApplication::processEvents();
    return dialog;
  }();
  if (shown->dialog.TextureState() != CTextureDlg::kPresent) {
    state.SkipWithError("no texture");
    return;
  }
  const bool change = state.range(0) != 0;
  int turn = 0;
  for (auto _ : state) {
    if (change) {
      const int d = (turn++ & 1) ? -1 : 1;
      shown->window.resize(shown->window.width() + 40 * d, shown->window.height() + 30 * d);
    }
    shown->window.repaint();
  }
}
BENCHMARK(BM_ResizeDialog)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
