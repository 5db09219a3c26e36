// Measures how well the ratio rule finds a wall's ratio without Exif: a 10 x 6.25 m wall
// drawn by the sample camera into 3000 x 2000 pixels at several lenses, yaws and pitches,
// as large as the photograph holds with 40 pixels to spare. For each lens it prints tables
// over yaw (rows) and pitch (columns): the ratio's error with exact corners, its 95th
// percentile over trials whose corners are moved by up to a pixel either way and rounded,
// as clicks give, and the share of those trials that took the outline's focal length.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "SamplePhoto.h"
#include "geometry/FocalLength.h"
#include "geometry/RatioEstimate.h"

namespace {

constexpr int kWidth = 3000, kHeight = 2000;
const double kYaws[] = {0, 3, 10, 20, 30, 45, 60};
const double kPitches[] = {0, 0.5, 2, 5, 10, 20, 40, 60};

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<size_t>(p * values.size()))];
}

struct Cell {
  double exactError = 0;  // per cent
  bool exactOutline = false;
  double noisyError95 = 0;  // per cent
  double outlineShare = 0;  // per cent of trials
};

}  // namespace

int main(int argc, char** argv) {
  const int trials = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const double lenses[] = {13, 27, 50, 200};
  const FocalLengthEstimate noExif = EstimateFocalLength(kWidth, kHeight, {});
  std::mt19937 random(18);
  std::uniform_real_distribution<double> move(-1.0, 1.0);
  const PointD centre = PhotoCentre(kWidth, kHeight);
  for (const double lens : lenses) {
    const SampleCamera camera = SampleCameraWithoutExif(kWidth, kHeight, lens);
    std::vector<std::vector<Cell>> cells;
    for (const double yaw : kYaws) {
      cells.emplace_back();
      for (const double pitch : kPitches) {
        SampleScene scene;
        scene.yawDegrees = yaw;
        scene.pitchDegrees = pitch;
        scene = SceneFillingPhoto(camera, scene, 40);
        const double truth = scene.wallWidth / scene.wallHeight;
        PointD exact[4];
        SampleWallCorners(camera, scene, exact);
        Cell cell;
        const RatioGuess clean = GuessRatio(exact, centre, kWidth, kHeight, noExif);
        cell.exactError = 100 * std::fabs(clean.ratio / truth - 1);
        cell.exactOutline = clean.source == FocalLengthSource::Outline;
        std::vector<double> errors;
        int outline = 0;
        for (int t = 0; t < trials; ++t) {
          PointD clicked[4];
          for (int k = 0; k < 4; ++k)
            clicked[k] = {std::round(exact[k].x + move(random)), std::round(exact[k].y + move(random))};
          const RatioGuess guess = GuessRatio(clicked, centre, kWidth, kHeight, noExif);
          errors.push_back(std::fabs(guess.ratio / truth - 1));
          if (guess.source == FocalLengthSource::Outline) ++outline;
        }
        cell.noisyError95 = 100 * Percentile(errors, 0.95);
        cell.outlineShare = 100.0 * outline / trials;
        cells.back().push_back(cell);
      }
    }
    std::printf("\n## %g mm equivalent (f = %.0f px)\n", lens, SampleFocalPixels(camera));
    const auto table = [&](const char* title, auto value) {
      std::printf("\n%s\n\n| yaw \\ pitch |", title);
      for (const double pitch : kPitches) std::printf(" %g° |", pitch);
      std::printf("\n|---|");
      for (size_t k = 0; k < std::size(kPitches); ++k) std::printf("---|");
      std::printf("\n");
      for (size_t i = 0; i < std::size(kYaws); ++i) {
        std::printf("| %g° |", kYaws[i]);
        for (const Cell& cell : cells[i]) std::printf(" %s |", value(cell).c_str());
        std::printf("\n");
      }
    };
    const auto percent = [](double v) {
      char text[32];
      std::snprintf(text, sizeof text, v < 0.01 ? "%.4f" : v < 10 ? "%.2f" : "%.0f", v);
      return std::string(text);
    };
    table("Ratio error with exact corners, % (* where the outline's focal length is used)",
          [&](const Cell& c) { return percent(c.exactError) + (c.exactOutline ? "*" : ""); });
    table("Ratio error, 95th percentile, corners within a pixel, %",
          [&](const Cell& c) { return percent(c.noisyError95); });
    table("Trials that used the outline's focal length, %",
          [&](const Cell& c) { return percent(c.outlineShare); });
  }
  return 0;
}
