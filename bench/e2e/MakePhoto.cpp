// Writes the photograph of the end-to-end benchmark: the sample facade drawn at 6000 x 4000
// (or the size given) with pixel noise, so that the entropy coder has a real photograph's
// work, as a JPEG of quality 92 with its Exif block, a PNG of compression 6 or an
// uncompressed TIFF, by OUT's extension; prints the wall's four corners as --corners values.
// A JPEG may be given restart markers every N rows of MCUs, as many cameras write them: the
// same coefficients, recoded without loss.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SamplePhoto.h"
#include "image/MemoryImage.h"
#include "imageio/CImageFile.h"

namespace {

// Recodes the JPEG at path without loss with restart markers every `rows` rows of MCUs,
// keeping its APP1 block.
bool AddRestartMarkers(const std::string& path, int rows) {
  const std::string plain = path + ".plain";
  if (std::rename(path.c_str(), plain.c_str()) != 0) return false;
  const bool recoded = RecodeWithRestartMarkers(plain, path, rows);
  std::remove(plain.c_str());
  return recoded;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4 && argc != 5) {
    std::fprintf(stderr,
                 "usage: bench_e2e_photo OUT.jpg|OUT.png|OUT.tif [WIDTH HEIGHT [RESTART_ROWS]]\n");
    return 2;
  }
  SampleCamera camera;
  camera.pixelWidth = argc == 4 ? static_cast<uint32_t>(std::atoi(argv[2])) : 6000;
  camera.pixelHeight = argc == 4 ? static_cast<uint32_t>(std::atoi(argv[3])) : 4000;
  camera.planeXResolution = camera.planeXResolution * camera.pixelWidth / 1600;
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
  const std::string out = argv[1];
  const std::string extension = out.size() > 4 ? out.substr(out.size() - 4) : "";
  if (extension == ".png") {
    if (!WriteRgbPng(argv[1], photo, 6, false)) return 1;
  } else if (extension == ".tif") {
    CImageFile file;
    if (!file.Save(argv[1], photo, FormatTiff, 100, 0)) return 1;
  } else {
    CImageFile file;
    file.SetApp1Block(MakeExifBlock(camera));
    if (!file.Save(argv[1], photo, FormatJpeg, 92, SaveWriteApp1)) return 1;
    if (argc == 5 && !AddRestartMarkers(out, std::atoi(argv[4]))) return 1;
  }
  for (const Point& p : corners) std::printf("%d,%d ", p.x, p.y);
  std::printf("\n");
  return 0;
}
