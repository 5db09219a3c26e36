// The dialog's OK with "Smooth reduction" on, from OK until the texture file is written:
// after the idle calls have built the final texture ahead, beside the same OK without the
// build ahead and beside the bilinear OK; and the longest idle call. On a 6000 x 4000 and a
// 12000 x 8000 photograph, a wall reduced to 2048 x 2048, the rules on a window side without a
// display (the idle calls made as an event loop would make them), one thread. Each round runs
// the three OKs in a rotating order; prints medians, and the CPU time of all idle calls of a
// build beside the one-shot build's.
// Usage: bench_smooth_ahead [rounds]   (default 7)
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchPhoto.h"
#include "geometry/SmoothTexture.h"
#include "geometry/TextureConstraints.h"
#include "ui/CTextureDlg.h"
#include "ui/PhotoOpen.h"
#include "ui/RecordingWindow.h"

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double WallMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double ThreadCpuMs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Figures {
  std::vector<double> bilinearOk, smoothOk, aheadOk, longestIdle, idleCpu, oneShotCpu;
  std::vector<int> idleCalls;
};

void Measure(int width, int height, const Point (&wall)[4], int rounds) {
  BenchPrompts prompts;
  CTextureDlg dlg{prompts};
  RecordingWindow window;
  dlg.SetFaceSize(4, 3);
  dlg.AttachWindow(&window);
  dlg.StartRun();
  {
    OpenedPhoto photo;
    if (!photo.image.Create(width, height, Bgr, Depth8u, BottomUp)) std::abort();
    FillPhotoLike(photo.image);
    photo.part = {0, 0, width, height};
    dlg.ShowOpenedPhotograph((Scratch() / "photo.jpg").string(), PhotoOpenResult::Opened, photo,
                             "");
  }
  dlg.PlaceOutline(wall);
  // 2048 x 2048, as the smooth build's own benchmark: the ratio left free.
  window.Controls().constrainRatio = 0;
  window.Controls().widthText = "2048";
  dlg.OnWidthChanged();
  window.Controls().heightText = "2048";
  dlg.OnHeightChanged();
  const std::string size = window.Controls().widthText + "x" + window.Controls().heightText;

  // One OK from a fresh run start; `ahead` runs the idle calls first, `drop` drops the build
  // ahead (a window attached again) so that OK builds as without it.
  Figures f;
  const auto ok = [&](bool smooth, bool ahead) {
    dlg.SetSmoothReduction(smooth);
    dlg.StartRun();
    if (smooth && !ahead) dlg.AttachWindow(&window);
    if (ahead) {
      double longest = 0, cpu = 0;
      int calls = 0;
      while (window.idlePending) {
        window.idlePending = false;
        const double w0 = WallMs(), c0 = ThreadCpuMs();
        dlg.OnIdle();
        longest = std::max(longest, WallMs() - w0);
        cpu += ThreadCpuMs() - c0;
        ++calls;
      }
      if (!dlg.AheadBuildFinished()) std::abort();
      f.longestIdle.push_back(longest);
      f.idleCpu.push_back(cpu);
      f.idleCalls.push_back(calls);
    }
    const double start = WallMs();
    dlg.OnOk();
    const double took = WallMs() - start;
    if (prompts.failed || window.EndCode() != 1 || !dlg.TextureSaved()) std::abort();
    std::error_code ignored;
    std::filesystem::remove(dlg.TextureFilePath(), ignored);
    return took;
  };
  ok(false, false);  // warm-up: the texture's and the file's first allocations
  ok(true, true);
  for (int r = 0; r < rounds; ++r) {
    for (int k = 0; k < 3; ++k) {
      switch ((r + k) % 3) {
        case 0:
          f.bilinearOk.push_back(ok(false, false));
          break;
        case 1:
          f.smoothOk.push_back(ok(true, false));
          break;
        default:
          f.aheadOk.push_back(ok(true, true));
          break;
      }
    }
    const double c0 = ThreadCpuMs();
    DibImage texture;
    int w = 0, h = 0;
    ReadSizeText(window.Controls().widthText, w);
    ReadSizeText(window.Controls().heightText, h);
    if (!BuildSmoothTexture(dlg.SourceImage(), dlg.Outline().orderedCorners, w, h, texture))
      std::abort();
    f.oneShotCpu.push_back(ThreadCpuMs() - c0);
  }
  std::vector<double> calls(f.idleCalls.begin(), f.idleCalls.end());
  std::printf(
      "%dx%d -> %s, %d rounds (medians): OK bilinear %.1f ms, smooth without the build ahead "
      "%.1f ms, smooth after it %.1f ms; after / bilinear %.2f, after / without %.3f\n"
      "  idle calls a build %.0f, longest idle call %.2f ms (largest of all rounds %.2f ms); "
      "CPU of the idle calls %.1f ms vs the one-shot build %.1f ms: %.3f\n",
      width, height, size.c_str(), rounds, Median(f.bilinearOk), Median(f.smoothOk),
      Median(f.aheadOk), Median(f.aheadOk) / Median(f.bilinearOk),
      Median(f.aheadOk) / Median(f.smoothOk), Median(calls), Median(f.longestIdle),
      *std::max_element(f.longestIdle.begin(), f.longestIdle.end()), Median(f.idleCpu),
      Median(f.oneShotCpu), Median(f.idleCpu) / Median(f.oneShotCpu));
  dlg.AttachWindow(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const Point wall24[4] = {{1200, 700}, {4700, 900}, {4600, 3300}, {1300, 3500}};
  Measure(6000, 4000, wall24, rounds);
  const Point wall96[4] = {{2400, 1400}, {9400, 1800}, {9200, 6600}, {2600, 7000}};
  Measure(12000, 8000, wall96, rounds);
  return 0;
}
