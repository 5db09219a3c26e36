// The smooth final build on a brick-and-checker wall reduced about 21 times, beside the
// bilinear build and ImageMagick's -distort Perspective (elliptical filter) to the same
// size: the standard deviation in the checker region (whose true mean is flat grey), the
// root-mean-square difference from the area-averaged wall, and the times, best of the
// repetitions. ImageMagick runs as its command line on one thread; its time is that of the
// whole command less that of the same command reading the photograph without distorting.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "geometry/Homography.h"
#include "geometry/SmoothTexture.h"
#include "geometry/TextureBuild.h"
#include "image/MemoryImage.h"

namespace {

constexpr int kPhotoW = 6000, kPhotoH = 4000;
constexpr int kWallW = 5400, kWallH = 3600;  // wall pixels
constexpr int kTexW = 256, kTexH = 171;       // 5400 / 256: reduced 21 times
constexpr int kRepeats = 5;

// Grey level of wall pixel (u, v): bricks on the left half, a full-contrast checker of
// 3-pixel cells on the right.
double Wall(int u, int v) {
  if (u >= kWallW / 2) return ((u / 3 + v / 3) % 2) ? 255 : 0;
  const int course = v / 24;
  const int shift = (course % 2) * 36;
  const bool mortar = (v % 24) < 4 || ((u + shift) % 72) < 4;
  return mortar ? 200 : 90 + ((u + shift) / 72 * 37 + course * 11) % 40;
}

// The photograph: the wall seen in mild perspective, each photograph pixel the mean of the
// wall pixels it covers (4 x 4 samples), outside it a dark grey.
void RenderPhoto(const Homography& photoToWall, MemoryImage& photo) {
  if (!photo.Create(kPhotoW, kPhotoH, Bgr, Depth8u, TopDown)) std::abort();
  for (int y = 0; y < kPhotoH; ++y) {
    uint8_t* row = photo.PictureRow(y);
    for (int x = 0; x < kPhotoW; ++x) {
      double sum = 0;
      for (int s = 0; s < 16; ++s) {
        const auto w = photoToWall.Multiply(x + (s % 4 + 0.5) / 4 - 0.5, y + (s / 4 + 0.5) / 4 - 0.5, 1);
        const double u = w[0] / w[2] + 0.5, v = w[1] / w[2] + 0.5;
        sum += (u >= 0 && u < kWallW && v >= 0 && v < kWallH) ? Wall(int(u), int(v)) : 40;
      }
      const auto grey = static_cast<uint8_t>(std::lround(sum / 16));
      row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = grey;
    }
  }
}

// The wall averaged over each texture pixel's square: pixel j covers wall columns
// (j -+ 1/2) * (W - 1) / (w - 1) + 1/2, with fractional weights at its ends.
std::vector<double> AreaAveragedWall() {
  auto weights = [](int count, int size, int t, std::vector<std::pair<int, double>>& out) {
    const double scale = double(size - 1) / (count - 1);
    const double a = (t - 0.5) * scale + 0.5, b = (t + 0.5) * scale + 0.5;
    out.clear();
    for (int k = int(std::floor(a)); k < int(std::ceil(b)); ++k) {
      const double lo = std::max<double>(a, k), hi = std::min<double>(b, k + 1);
      if (hi > lo) out.push_back({std::clamp(k, 0, size - 1), hi - lo});
    }
  };
  std::vector<double> reference(kTexW * kTexH);
  std::vector<std::pair<int, double>> wu, wv;
  for (int i = 0; i < kTexH; ++i) {
    weights(kTexH, kWallH, i, wv);
    for (int j = 0; j < kTexW; ++j) {
      weights(kTexW, kWallW, j, wu);
      double sum = 0, total = 0;
      for (auto [v, a] : wv)
        for (auto [u, b] : wu) {
          sum += a * b * Wall(u, v);
          total += a * b;
        }
      reference[i * kTexW + j] = sum / total;
    }
  }
  return reference;
}

struct Quality {
  double checkerDeviation, rms;
};

// Over the texture away from its border and from the bricks-checker seam.
Quality Measure(const std::vector<double>& grey, const std::vector<double>& reference) {
  double sum = 0, squares = 0, difference = 0;
  int checker = 0, all = 0;
  for (int i = 3; i < kTexH - 3; ++i)
    for (int j = 3; j < kTexW - 3; ++j) {
      const double g = grey[i * kTexW + j];
      const double d = g - reference[i * kTexW + j];
      difference += d * d;
      ++all;
      if (j > kTexW / 2 + 3) {
        sum += g;
        squares += g * g;
        ++checker;
      }
    }
  const double mean = sum / checker;
  return {std::sqrt(squares / checker - mean * mean), std::sqrt(difference / all)};
}

std::vector<double> Grey(const RasterImage& texture) {
  std::vector<double> grey(kTexW * kTexH);
  const int n = texture.BytesPerPixel();
  for (int i = 0; i < kTexH; ++i)
    for (int j = 0; j < kTexW; ++j) grey[i * kTexW + j] = texture.PictureRow(i)[j * n + 1];
  return grey;
}

template <typename F>
double BestSeconds(F run) {
  double best = 1e30;
  for (int k = 0; k < kRepeats; ++k) {
    const auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

bool ReadPgm(const std::string& path, std::vector<double>& grey) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  in.get();
  if (magic != "P5" || w != kTexW || h != kTexH || max != 255) return false;
  std::vector<unsigned char> bytes(w * h);
  in.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
  grey.assign(bytes.begin(), bytes.end());
  return bool(in);
}

}  // namespace

int main() {
  // Wall corners in the photograph: a mild perspective.
  const Point corners[4] = {{300, 220}, {5750, 420}, {5650, 3800}, {380, 3620}};
  const Point wallCorners[4] = {{0, 0}, {kWallW - 1, 0}, {kWallW - 1, kWallH - 1}, {0, kWallH - 1}};
  Homography photoToWall;
  if (!EstimateHomography(corners, wallCorners, 4, photoToWall)) return 1;
  std::printf("rendering the %dx%d photograph of the %dx%d wall...\n", kPhotoW, kPhotoH, kWallW, kWallH);
  MemoryImage photo;
  RenderPhoto(photoToWall, photo);
  const std::vector<double> reference = AreaAveragedWall();
  const std::vector<Point> ordered(corners, corners + 4);

  MemoryImage smooth, bilinear;
  const double smoothTime = BestSeconds([&] {
    if (!BuildSmoothTexture(photo, ordered, kTexW, kTexH, smooth)) std::abort();
  });
  const double bilinearTime = BestSeconds([&] {
    if (!BuildFinalTexture(photo, ordered, kTexW, kTexH, bilinear)) std::abort();
  });
  const Quality ours = Measure(Grey(smooth), reference);
  const Quality plain = Measure(Grey(bilinear), reference);

  std::printf("%-28s %12s %12s %10s\n", "build", "checker sd", "rms to area", "seconds");
  std::printf("%-28s %12.2f %12.2f %10.4f\n", "smooth (--filter area)", ours.checkerDeviation, ours.rms, smoothTime);
  std::printf("%-28s %12.2f %12.2f %10.4f\n", "bilinear (default)", plain.checkerDeviation, plain.rms, bilinearTime);

  const std::string folder = (std::filesystem::temp_directory_path() / "orv_bench_smooth").string();
  std::filesystem::create_directories(folder);
  const std::string in = folder + "/photo.pgm", out = folder + "/im.pgm", none = folder + "/none.pgm";
  {
    std::ofstream file(in, std::ios::binary);
    file << "P5\n" << kPhotoW << " " << kPhotoH << "\n255\n";
    for (int y = 0; y < kPhotoH; ++y)
      for (int x = 0; x < kPhotoW; ++x) file.put(static_cast<char>(photo.PictureRow(y)[3 * x]));
  }
  if (std::system("command -v convert >/dev/null 2>&1") != 0) {
    std::printf("ImageMagick's convert is not installed: no peer figures\n");
    std::filesystem::remove_all(folder);
    return 0;
  }
  // Pixel centres: ImageMagick's continuous coordinates put pixel k's centre at k + 1/2.
  char points[512];
  std::snprintf(points, sizeof points, "%g,%g 0.5,0.5 %g,%g %g,0.5 %g,%g %g,%g %g,%g 0.5,%g",
                corners[0].x + 0.5, corners[0].y + 0.5, corners[1].x + 0.5, corners[1].y + 0.5,
                kTexW - 0.5, corners[2].x + 0.5, corners[2].y + 0.5, kTexW - 0.5, kTexH - 0.5,
                corners[3].x + 0.5, corners[3].y + 0.5, kTexH - 0.5);
  const std::string limits = "MAGICK_THREAD_LIMIT=1 convert -limit memory 4GiB -limit map 8GiB -limit area 1GP ";
  const std::string distort = limits + in + " -virtual-pixel black -define distort:viewport=" +
                              std::to_string(kTexW) + "x" + std::to_string(kTexH) +
                              "+0+0 -distort Perspective '" + points + "' +repage " + out;
  const std::string readOnly = limits + in + " -crop " + std::to_string(kTexW) + "x" +
                               std::to_string(kTexH) + "+0+0 +repage " + none;
  const double peerTotal = BestSeconds([&] {
    if (std::system(distort.c_str()) != 0) std::abort();
  });
  const double peerRead = BestSeconds([&] {
    if (std::system(readOnly.c_str()) != 0) std::abort();
  });
  std::vector<double> peerGrey;
  if (!ReadPgm(out, peerGrey)) {
    std::printf("could not read ImageMagick's output\n");
    return 1;
  }
  const Quality peer = Measure(peerGrey, reference);
  const double peerTime = std::max(peerTotal - peerRead, 1e-9);
  std::printf("%-28s %12.2f %12.2f %10.4f  (whole command %.4f, reading alone %.4f)\n",
              "ImageMagick -distort", peer.checkerDeviation, peer.rms, peerTime, peerTotal, peerRead);
  std::printf("smooth / ImageMagick time: %.3f (goal <= 0.5); against the whole command: %.3f\n",
              smoothTime / peerTime, smoothTime / peerTotal);
  std::filesystem::remove_all(folder);
  return 0;
}
