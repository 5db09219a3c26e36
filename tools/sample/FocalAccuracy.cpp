// Measures how well the ratio rule finds a wall's ratio without Exif: walls of known
// proportions drawn by the sample camera at several lenses, yaws and pitches, with exact
// corners and with corners moved by up to a pixel either way and rounded, as clicks give.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "SamplePhoto.h"
#include "geometry/FocalLength.h"
#include "geometry/RatioEstimate.h"

namespace {

constexpr int kWidth = 3000, kHeight = 2000;

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * values.size()));
  return values[at];
}

}  // namespace

int main(int argc, char** argv) {
  const int trials = argc > 1 ? std::atoi(argv[1]) : 200;
  const double lenses[] = {13, 27, 50, 200};
  const double yaws[] = {0, 3, 10, 20, 30, 45, 60};
  const double pitches[] = {0, 0.5, 2, 5, 10, 20, 40, 60};
  const FocalLengthEstimate noExif = EstimateFocalLength(kWidth, kHeight, {});
  std::mt19937 random(18);
  std::uniform_real_distribution<double> move(-1.0, 1.0);
  std::printf("lens yaw pitch | exact: source f_err%% ratio_err%% spread%% | noisy: outline%% "
              "ratio_err95%% ratio_err_max%% f_err95%% spread_median%% covered%%\n");
  for (const double lens : lenses) {
    const SampleCamera camera = SampleCameraWithoutExif(kWidth, kHeight, lens);
    const double f = SampleFocalPixels(camera);
    for (const double yaw : yaws) {
      for (const double pitch : pitches) {
        SampleScene scene;
        scene.yawDegrees = yaw;
        scene.pitchDegrees = pitch;
        scene = SceneFillingPhoto(camera, scene, 40);
        const double truth = scene.wallWidth / scene.wallHeight;
        PointD exact[4];
        SampleWallCorners(camera, scene, exact);
        const PointD centre = PhotoCentre(kWidth, kHeight);
        const RatioGuess clean = GuessRatio(exact, centre, kWidth, kHeight, noExif);
        std::vector<double> ratioErrors, focalErrors, spreads;
        int outline = 0, covered = 0;
        for (int t = 0; t < trials; ++t) {
          PointD clicked[4];
          for (int k = 0; k < 4; ++k)
            clicked[k] = {std::round(exact[k].x + move(random)), std::round(exact[k].y + move(random))};
          const RatioGuess guess = GuessRatio(clicked, centre, kWidth, kHeight, noExif);
          const double error = std::fabs(guess.ratio / truth - 1);
          ratioErrors.push_back(error);
          if (guess.source == FocalLengthSource::Outline) {
            ++outline;
            focalErrors.push_back(std::fabs(guess.focalLengthPixels / f - 1));
            spreads.push_back(guess.ratioSpread);
          }
          if (error <= guess.ratioSpread) ++covered;
        }
        std::printf("%4.0f %3.0f %5.1f | %-10s %8.4f %8.4f %8.3f | %5.1f %8.3f %8.3f %8.3f %8.3f %5.1f\n",
                    lens, yaw, pitch, FocalLengthSourceName(clean.source),
                    100 * std::fabs(clean.focalLengthPixels / f - 1),
                    100 * std::fabs(clean.ratio / truth - 1), 100 * clean.ratioSpread,
                    100.0 * outline / trials, 100 * Percentile(ratioErrors, 0.95),
                    100 * Percentile(ratioErrors, 1.0),
                    focalErrors.empty() ? NAN : 100 * Percentile(focalErrors, 0.95),
                    spreads.empty() ? NAN : 100 * Percentile(spreads, 0.5), 100.0 * covered / trials);
      }
    }
  }
  return 0;
}
