// The two texture builds against OpenCV's warpPerspective on the same homography, the same
// photograph memory and the same sizes, one thread each. Prints a table of both times and
// their ratio after the usual benchmark output.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

#include "geometry/Homography.h"
#include "geometry/TextureBuild.h"
#include "geometry/TextureSampling.h"
#include "image/DibImage.h"

namespace {

// Times three ways of filling the same texture from one shared photograph: the full build, the
// bare sampler on its scalar path, and warpPerspective. Main builds the photograph first, then
// registers the three for each build, outline and size under a name made by Name. As runs finish,
// the reporter stores their times by that name, and once all are done it rebuilds the names to
// pair the times up. A name that differs between the two places loses its table row or its plain
// figure.
constexpr int kPhotoWidth = 6000, kPhotoHeight = 4000;

// The photograph as the dialog holds it: Bgr, 8 bits, BottomUp; noise with some structure.
const DibImage& Photo() {
  // Built on the first call and never deleted, so later callers get the same pixels without paying
  // for them. The fixed seed repeats the noise from run to run.
  static const DibImage* photo = [] {
    auto* image = new DibImage;
    if (!image->Create(kPhotoWidth, kPhotoHeight, Bgr, Depth8u, BottomUp)) std::abort();
    std::mt19937 random(1);
    for (int y = 0; y < kPhotoHeight; ++y) {
      uint8_t* row = image->PictureRow(y);
      // k counts bytes, not pixels, and the cast wraps modulo 256: at k = 700, y = 50 the base is
      // (100 + 10) * 13 = 1430, stored as 150 plus noise of 0 to 31.
      for (int k = 0; k < kPhotoWidth * 3; ++k) row[k] = static_cast<uint8_t>((k / 7 + y / 5) * 13 + (random() & 31));
    }
    return image;
  }();
  return *photo;
}

struct Outline {
  const char* name;
  std::vector<Point> corners;
};

// Corners run top-left, top-right, bottom-right, bottom-left in picture rows, matching the
// rectangle in TextureHomography; another order would turn or mirror the texture.
const Outline kOutlines[] = {
    {"mild", {{1200, 700}, {4700, 900}, {4600, 3300}, {1300, 3500}}},
    {"strong", {{300, 200}, {5800, 1300}, {5800, 2700}, {300, 3800}}},
};

struct Size {
  int w, h;
};
const Size kSizes[] = {{2048, 2048}, {1024, 768}};

// Maps texture pixels to photograph positions, the direction a sampler needs. The corners are the
// outermost pixels, hence size - 1: for a width of 2048, column 2047 lands on the outline's right
// corners.
Homography TextureHomography(const Outline& outline, Size size) {
  const Point rectangle[4] = {{0, 0}, {size.w - 1, 0}, {size.w - 1, size.h - 1}, {0, size.h - 1}};
  Homography h;
  if (!EstimateHomography(rectangle, outline.corners.data(), 4, h)) std::abort();
  return h;
}

// The photograph's stored rows as a matrix (no copy), and the homography composed with
// the flip from picture rows to stored rows, so the peer reads the same memory.
cv::Mat StoredPhoto() {
  const DibImage& photo = Photo();
  return cv::Mat(photo.Height(), photo.Width(), CV_8UC3, const_cast<uint8_t*>(photo.Bits()),
                 photo.RowStride());
}

// Picture row y is stored row 3999 - y. As y is h1 / h2 in homogeneous terms, the new middle row
// is 3999 * h2 - h1 over the unchanged h2; picture row 700 becomes stored row 3299.
cv::Mat PeerMatrix(const Homography& h) {
  cv::Mat m(3, 3, CV_64F);
  const double flip = kPhotoHeight - 1;
  for (int c = 0; c < 3; ++c) {
    m.at<double>(0, c) = h(0, c);
    m.at<double>(1, c) = flip * h(2, c) - h(1, c);
    m.at<double>(2, c) = h(2, c);
  }
  return m;
}

void Ours(benchmark::State& state, const Outline& outline, Size size, bool final) {
  const DibImage& photo = Photo();
  DibImage texture;
  for (auto _ : state) {
    const bool ok = final ? BuildFinalTexture(photo, outline.corners, size.w, size.h, texture)
                          : BuildPreviewTexture(photo, outline.corners, size.w, size.h, texture);
    if (!ok) state.SkipWithError("build failed");
    benchmark::DoNotOptimize(texture.Rows());
  }
}

// Times sampling alone: the homography and the texture are made before the loop, whereas Ours
// hands the corners to the build inside it.
void OursPlain(benchmark::State& state, const Outline& outline, Size size, bool final) {
  const DibImage& photo = Photo();
  const Homography h = TextureHomography(outline, size);
  DibImage texture;
  if (!texture.Create(size.w, size.h, Bgr, Depth8u, TopDown)) std::abort();
  using texture_sampling::Path;
  for (auto _ : state) {
    const bool ok = final ? texture_sampling::SampleBilinear(Path::Scalar, photo, h, texture)
                          : texture_sampling::SampleNearest(Path::Scalar, photo, h, texture);
    if (!ok) state.SkipWithError("sampling failed");
    benchmark::DoNotOptimize(texture.Rows());
  }
}

void Peer(benchmark::State& state, const Outline& outline, Size size, bool final) {
  cv::setNumThreads(1);
  const cv::Mat source = StoredPhoto();
  const cv::Mat m = PeerMatrix(TextureHomography(outline, size));
  cv::Mat texture(size.h, size.w, CV_8UC3);
  // The matrix already goes from texture to photograph; without WARP_INVERSE_MAP, OpenCV would
  // invert it first.
  const int flags = (final ? cv::INTER_LINEAR : cv::INTER_NEAREST) | cv::WARP_INVERSE_MAP;
  for (auto _ : state) {
    cv::warpPerspective(source, texture, m, texture.size(), flags, cv::BORDER_CONSTANT, cv::Scalar());
    benchmark::DoNotOptimize(texture.data);
  }
}

std::string Name(const char* build, const Outline& outline, Size size, const char* who) {
  return std::string(build) + "/" + outline.name + "/" + std::to_string(size.w) + "x" +
         std::to_string(size.h) + "/" + who;
}

// Collects the mean real time per benchmark and prints ours beside the peer's.
class SideBySide : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // The best of the repetitions when there are some (the least disturbed by whatever
    // else the machine runs), else the one run.
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool best = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
      // With --benchmark_repetitions=5 the five single runs are passed over and only their "min"
      // aggregate is stored; with one repetition there is no aggregate, so the run itself counts.
      if (run.run_type == Run::RT_Iteration && run.repetitions > 1) continue;
      if (run.run_type == Run::RT_Aggregate && !best) continue;
      times_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-34s %12s %12s %12s %8s\n", "build / outline / size", "ours ms", "plain ms",
                "peer ms", "ratio");
    for (const char* build : {"final", "preview"}) {
      for (const Outline& outline : kOutlines) {
        for (const Size size : kSizes) {
          // An empty last part leaves a key such as "final/mild/2048x2048/", to which the three
          // endings are added; the printed label drops the slash.
          const std::string key = Name(build, outline, size, "");
          const auto ours = times_.find(key + "ours");
          const auto plain = times_.find(key + "plain");
          const auto peer = times_.find(key + "warpPerspective");
          // A benchmark that was filtered out or failed has no time. Without ours or the peer's
          // there is no ratio, so the row is skipped; a missing plain time prints as 0.00.
          if (ours == times_.end() || peer == times_.end()) continue;
          std::printf("%-34s %12.2f %12.2f %12.2f %8.2f\n", key.substr(0, key.size() - 1).c_str(),
                      ours->second, plain != times_.end() ? plain->second : 0.0, peer->second,
                      ours->second / peer->second);
        }
      }
    }
    std::printf("(final: bilinear against INTER_LINEAR; preview: full-size nearest against "
                "INTER_NEAREST; plain: our code without AVX2; ratio = ours / peer; times in ms, "
                "best of the repetitions; vector path %s)\n",
                texture_sampling::Avx2Available() ? "AVX2" : "plain");
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

// The empty case is handled first because min_element would return end(), which must not be
// dereferenced.
double Minimum(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

void Configure(benchmark::internal::Benchmark* b) {
  // The statistic's name must stay equal to the "min" that ReportRuns looks for, or repeated runs
  // would leave the table empty. The millisecond unit is also what the table's headings promise.
  b->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", Minimum);
}

int main(int argc, char** argv) {
  // Builds the photograph now, so that its cost falls outside the benchmarks.
  Photo();
  for (const char* build : {"final", "preview"}) {
    const bool final = build[0] == 'f';
    for (const Outline& outline : kOutlines) {
      for (const Size size : kSizes) {
        Configure(benchmark::RegisterBenchmark(Name(build, outline, size, "ours").c_str(), Ours,
                                               outline, size, final));
        Configure(benchmark::RegisterBenchmark(Name(build, outline, size, "warpPerspective").c_str(),
                                               Peer, outline, size, final));
        Configure(benchmark::RegisterBenchmark(Name(build, outline, size, "plain").c_str(),
                                               OursPlain, outline, size, final));
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  SideBySide reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
