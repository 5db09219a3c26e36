// Opening a photograph through CImageFile beside a bare libjpeg decode of the same file,
// and writing a texture in each output format; the JPEG texture also encoded in bands over
// worker threads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <jpeglib.h>

#include "cli/WorkerPool.h"
#include "image/DibImage.h"
#include "image/Orientation.h"
#include "image/MemoryImage.h"
#include "imageio/CImageFile.h"
#include "platform/Prompts.h"
#include "ui/CTextureDlg.h"
#include "ui/RecordingWindow.h"
#include "BenchPhoto.h"

namespace {

void BM_LoadPhoto_CImageFile(benchmark::State& state) {
  const std::string& path = PhotoPath();
  const bool reuse = state.range(0) != 0;
  DibImage kept;
  for (auto _ : state) {
    DibImage fresh;
    DibImage& image = reuse ? kept : fresh;
    CImageFile file;
    if (!file.Load(path, image, FormatAuto, LoadKeepApp1)) {
      state.SkipWithError("load failed");
      break;
    }
    benchmark::DoNotOptimize(image.Rows()[0][0]);
  }
  state.SetItemsProcessed(state.iterations() * 6000 * 4000);
}

// Turning the decoded 6000 x 4000 photograph upright, as the open rule does for a photograph
// that needs it: 6 and 8 in one tiled pass into a new image, 3 in place. To be read beside
// BM_LoadPhoto_CImageFile/0 (the decode): the goal is under 0.3 of it.
void BM_OrientPhoto(benchmark::State& state) {
  const int turn = static_cast<int>(state.range(0));
  DibImage photo;
  CImageFile file;
  if (!file.Load(PhotoPath(), photo, FormatAuto, LoadPreferBgr)) {
    state.SkipWithError("load failed");
    return;
  }
  for (auto _ : state) {
    if (turn == 15) {
      DibImage fresh;
      if (!fresh.Create(4000, 6000, Bgr, Depth8u, BottomUp)) break;
      for (int y = 0; y < 6000; ++y) std::memset(fresh.PictureRow(y), 1, 12000);
      benchmark::DoNotOptimize(fresh.Rows()[0][0]);
    } else if (orientation::SwapsSides(turn)) {
      DibImage upright;
      if (!orientation::OrientInto(photo, turn, upright)) {
        state.SkipWithError("no memory");
        break;
      }
      benchmark::DoNotOptimize(upright.Rows()[0][0]);
    } else {
      orientation::OrientInPlace(photo, turn);
      benchmark::DoNotOptimize(photo.Rows()[0][0]);
    }
  }
}
BENCHMARK(BM_OrientPhoto)->Arg(6)->Arg(8)->Arg(3)->Arg(15)->Unit(benchmark::kMillisecond);

void BM_LoadPhoto_Libjpeg(benchmark::State& state) {
  const std::string& path = PhotoPath();
  const bool reuse = state.range(0) != 0;
  std::unique_ptr<uint8_t[]> kept;
  size_t keptCapacity = 0;
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> fresh;
    size_t freshCapacity = 0;
    if (!DecodeWithLibrary(path, reuse ? kept : fresh, reuse ? keptCapacity : freshCapacity)) {
      state.SkipWithError("decode failed");
      break;
    }
    benchmark::DoNotOptimize((reuse ? kept : fresh)[0]);
  }
  state.SetItemsProcessed(state.iterations() * 6000 * 4000);
}


// The whole open command of the dialog's logic: load, blue-green-red photograph, Exif,
// outline reset; beside BM_LoadPhoto_Libjpeg/0. Arg 0: no Exif block; 1..8: an Exif
// orientation, the photograph turned upright as it is opened (the goal: turning costs
// less than 0.3 of the open with orientation 1).
void BM_OpenImage(benchmark::State& state) {
  const int orientation = static_cast<int>(state.range(0));
  const std::string path = orientation == 0 ? PhotoPath() : WritePhoto(orientation);
  BenchPrompts prompts;
  RecordingWindow window;
  CTextureDlg dialog(prompts);
  dialog.AttachWindow(&window);
  dialog.StartRun();
  for (auto _ : state) {
    dialog.OpenImage(path);
    if (prompts.failed || dialog.SourceState() != CTextureDlg::kPresent) {
      state.SkipWithError("open failed");
      break;
    }
    benchmark::DoNotOptimize(dialog.SourceImage().Rows()[0][0]);
  }
  dialog.AttachWindow(nullptr);
  state.SetItemsProcessed(state.iterations() * 6000 * 4000);
}
BENCHMARK(BM_OpenImage)->Arg(0)->Arg(1)->Arg(3)->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond);

// Arg 0: a new image every load, as opening a photograph does; 1: the same image again.
BENCHMARK(BM_LoadPhoto_CImageFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPhoto_Libjpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SaveTexture(benchmark::State& state, ImageFormat format, const char* name) {
  MemoryImage texture;
  if (!texture.Create(2048, 2048, Rgb, Depth8u, TopDown)) {
    state.SkipWithError("no texture");
    return;
  }
  FillPhotoLike(texture);
  const std::string path = (Scratch() / name).string();
  for (auto _ : state) {
    CImageFile file;
    if (!file.Save(path, texture, format, 95, 0)) {
      state.SkipWithError("save failed");
      break;
    }
  }
  std::error_code error;
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path, error)) / 1e6;
  state.SetItemsProcessed(state.iterations() * 2048 * 2048);
}

BENCHMARK_CAPTURE(BM_SaveTexture, Jpeg, FormatJpeg, "t.jpg")->Unit(benchmark::kMillisecond);

// The 2048 x 2048 JPEG texture at quality 95 on N threads of a worker pool, as orv -j N
// saves it; 1: the one-pass encode.
void BM_SaveJpegOnThreads(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  MemoryImage texture;
  if (!texture.Create(2048, 2048, Bgr, Depth8u, BottomUp)) {
    state.SkipWithError("no texture");
    return;
  }
  FillPhotoLike(texture);
  WorkerPool pool(threads);
  const TaskSplitter split = [&pool](int count, const std::function<void(int)>& work) {
    pool.ParallelFor(0, count, 1, [&work](int64_t begin, int64_t end) {
      for (int64_t i = begin; i < end; ++i) work(static_cast<int>(i));
    });
  };
  const std::string path = (Scratch() / "threads.jpg").string();
  for (auto _ : state) {
    CImageFile file;
    file.SetSaveSplitter(threads > 1 ? &split : nullptr);
    if (!file.Save(path, texture, FormatJpeg, 95, 0)) {
      state.SkipWithError("save failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * 2048 * 2048);
}

BENCHMARK(BM_SaveJpegOnThreads)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(15)->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveTexture, Tiff, FormatTiff, "t.tif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveTexture, Bmp, FormatBmp, "t.bmp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveTexture, Png, FormatPng, "t.png")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
