// The libvips peer of `orv texture`: reads the photograph, builds an index image holding
// for each texture pixel its photograph position under the homography that maps the texture
// rectangle onto the four corners (top-left, top-right, bottom-right, bottom-left), resamples
// with mapim and a bilinear interpolator on libvips' default threads, and writes the texture
// as a JPEG of quality 95.
#include <vips/vips.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The homography taking the unit square's corners (0,0), (1,0), (1,1), (0,1) onto the four
// points, as a row-major 3 x 3 matrix.
void SquareToQuad(const double (&x)[4], const double (&y)[4], double (&m)[9]) {
  const double sx = x[0] - x[1] + x[2] - x[3];
  const double sy = y[0] - y[1] + y[2] - y[3];
  const double dx1 = x[1] - x[2], dx2 = x[3] - x[2];
  const double dy1 = y[1] - y[2], dy2 = y[3] - y[2];
  const double det = dx1 * dy2 - dx2 * dy1;
  const double g = (sx * dy2 - dx2 * sy) / det;
  const double h = (dx1 * sy - sx * dy1) / det;
  m[0] = x[1] - x[0] + g * x[1];
  m[1] = x[3] - x[0] + h * x[3];
  m[2] = x[0];
  m[3] = y[1] - y[0] + g * y[1];
  m[4] = y[3] - y[0] + h * y[3];
  m[5] = y[0];
  m[6] = g;
  m[7] = h;
  m[8] = 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 9) {
    std::fprintf(stderr, "usage: bench_e2e_vips PHOTO OUT W H X,Y X,Y X,Y X,Y\n");
    return 2;
  }
  if (VIPS_INIT(argv[0])) return 1;
  const int w = std::atoi(argv[3]);
  const int h = std::atoi(argv[4]);
  double x[4], y[4];
  for (int k = 0; k < 4; ++k)
    if (std::sscanf(argv[5 + k], "%lf,%lf", &x[k], &y[k]) != 2) return 2;
  double m[9];
  SquareToQuad(x, y, m);
  // Texture pixel (j, i) is the square's point (j / (w - 1), i / (h - 1)).
  std::vector<float> index(static_cast<size_t>(w) * h * 2);
  for (int i = 0; i < h; ++i) {
    const double v = static_cast<double>(i) / (h - 1);
    for (int j = 0; j < w; ++j) {
      const double u = static_cast<double>(j) / (w - 1);
      const double z = m[6] * u + m[7] * v + m[8];
      float* out = &index[(static_cast<size_t>(i) * w + j) * 2];
      out[0] = static_cast<float>((m[0] * u + m[1] * v + m[2]) / z);
      out[1] = static_cast<float>((m[3] * u + m[4] * v + m[5]) / z);
    }
  }
  VipsImage* photo = vips_image_new_from_file(argv[1], nullptr);
  if (photo == nullptr) return 1;
  VipsImage* map = vips_image_new_from_memory(index.data(), index.size() * sizeof(float), w, h, 2,
                                              VIPS_FORMAT_FLOAT);
  VipsInterpolate* bilinear = vips_interpolate_new("bilinear");
  VipsImage* texture = nullptr;
  if (map == nullptr || bilinear == nullptr ||
      vips_mapim(photo, &texture, map, "interpolate", bilinear, nullptr) != 0)
    return 1;
  const int status = vips_jpegsave(texture, argv[2], "Q", 95, nullptr) == 0 ? 0 : 1;
  g_object_unref(texture);
  g_object_unref(bilinear);
  g_object_unref(map);
  g_object_unref(photo);
  vips_shutdown();
  return status;
}
