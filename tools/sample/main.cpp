// Writes the sample photograph and prints the wall's corners in the form `orv texture` and
// `orv guess` take them.
#include <cstdio>

#include "SamplePhoto.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orv_sample OUT.jpg\n");
    return 2;
  }
  Point corners[4];
  if (!WriteSamplePhoto(argv[1], corners)) {
    std::fprintf(stderr, "orv_sample: %s: writing the photograph failed\n", argv[1]);
    return 1;
  }
  std::printf("%s\ncorners:", argv[1]);
  for (const Point& p : corners) std::printf(" %d,%d", p.x, p.y);
  std::printf("\n");
  return 0;
}
