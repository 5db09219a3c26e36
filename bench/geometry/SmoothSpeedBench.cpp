// The dialog's final build on a large photograph: the smooth build beside the bilinear build
// on the same job (a 12000 x 8000 photograph held as the dialog holds it, a wall reduced to
// 2048 x 2048, one thread). Each round runs both once, in alternating order; prints the
// median of each and the median of the per-round ratios smooth / bilinear.
// Usage: bench_smooth_speed [rounds]   (default 11)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "geometry/SmoothTexture.h"
#include "geometry/TextureBuild.h"
#include "image/DibImage.h"

namespace {

constexpr int kPhotoWidth = 12000, kPhotoHeight = 8000;
constexpr int kSize = 2048;

// Bgr, 8 bits, BottomUp: noise with some structure.
void MakePhoto(DibImage& image) {
  if (!image.Create(kPhotoWidth, kPhotoHeight, Bgr, Depth8u, BottomUp)) std::abort();
  std::mt19937 random(1);
  for (int y = 0; y < kPhotoHeight; ++y) {
    uint8_t* row = image.PictureRow(y);
    for (int k = 0; k < kPhotoWidth * 3; ++k)
      row[k] = static_cast<uint8_t>((k / 7 + y / 5) * 13 + (random() & 31));
  }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
  DibImage photo;
  MakePhoto(photo);
  const std::vector<Point> wall = {{2400, 1400}, {9400, 1800}, {9200, 6600}, {2600, 7000}};
  DibImage texture;
  const auto time = [&](bool smooth) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = smooth ? BuildSmoothTexture(photo, wall, kSize, kSize, texture)
                           : BuildFinalTexture(photo, wall, kSize, kSize, texture);
    const auto stop = std::chrono::steady_clock::now();
    if (!ok) std::abort();
    return std::chrono::duration<double, std::milli>(stop - start).count();
  };
  time(false);  // warm-up: the photograph's pages and the texture's allocation
  time(true);
  std::vector<double> bilinear, smooth, ratios;
  for (int r = 0; r < rounds; ++r) {
    double b, s;
    if (r % 2 == 0) {
      b = time(false);
      s = time(true);
    } else {
      s = time(true);
      b = time(false);
    }
    bilinear.push_back(b);
    smooth.push_back(s);
    ratios.push_back(s / b);
  }
  std::printf("12000x8000 -> %dx%d, one thread, %d rounds: bilinear %.1f ms, smooth %.1f ms "
              "(medians); smooth / bilinear %.2f (median of per-round ratios), %.2f (ratio of "
              "medians)\n",
              kSize, kSize, rounds, Median(bilinear), Median(smooth), Median(ratios),
              Median(smooth) / Median(bilinear));
  return 0;
}
