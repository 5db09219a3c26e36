// Writes the sample photograph and prints the wall's corners in the form `orv texture` and
// `orv guess` take them.
#include <cstdio>
#include <cstring>

#include "SamplePhoto.h"

namespace {

constexpr const char* kUsage = "usage: orv_sample_photo OUT.jpg\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    std::fputs("Writes the sample photograph of a facade to OUT.jpg and prints the wall's corners.\n",
               stdout);
    return 0;
  }
  // An option word is never taken for the file name; write ./-name.jpg for such a file.
  if (argc != 2 || argv[1][0] == '-' || argv[1][0] == '\0') {
    std::fputs(kUsage, stderr);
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
