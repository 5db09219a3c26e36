// Writes the photograph of the end-to-end benchmark: the sample facade drawn at 6000 x 4000
// with pixel noise, so that the entropy coder has a real photograph's work, as a JPEG of
// quality 92; prints the wall's four corners as --corners values.
#include <cstdio>
#include <cstdlib>

#include "SamplePhoto.h"
#include "image/MemoryImage.h"
#include "imageio/CImageFile.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_e2e_photo OUT.jpg\n");
    return 2;
  }
  SampleCamera camera;
  camera.pixelWidth = 6000;
  camera.pixelHeight = 4000;
  camera.planeXResolution = camera.planeXResolution * 6000 / 1600;
  MemoryImage photo;
  Point corners[4];
  if (!DrawSamplePhoto(camera, SampleScene(), photo, corners)) return 1;
  uint32_t state = 12345;
  for (int y = 0; y < photo.Height(); ++y) {
    uint8_t* row = photo.PictureRow(y);
    for (int k = 0; k < photo.Width() * 3; ++k) {
      state = state * 1664525u + 1013904223u;
      const int value = row[k] + static_cast<int>(state >> 28) - 8;
      row[k] = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
    }
  }
  CImageFile file;
  file.SetApp1Block(MakeExifBlock(camera));
  if (!file.Save(argv[1], photo, FormatJpeg, 92, SaveWriteApp1)) return 1;
  for (const Point& p : corners) std::printf("%d,%d ", p.x, p.y);
  std::printf("\n");
  return 0;
}
