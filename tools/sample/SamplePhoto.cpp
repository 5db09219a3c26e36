/*
 * Draws a brick facade as a pinhole camera would see it and writes it as a JPEG with an Exif block
 * built by hand, so that the true wall corners are known. Camera and scene give one mapping from
 * wall metres to pixels; the corners use it directly and the painting uses its inverse, so the two
 * agree. The distance search repeats the corner calculation until the wall just fits. Exif block
 * and drawing both start from the same camera values, though a camera may be drawn with a focal
 * length that the block does not tell. The restart-marker and PNG writers work on their own.
 */
#include "SamplePhoto.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include "geometry/Homography.h"
#include "image/MemoryImage.h"
#include "image/Orientation.h"
#include "imageio/CImageFile.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Channels run from 0 to 255 but are kept as fractions, so that samples can be added and averaged
// before a single rounding.
struct Colour {
  double r, g, b;
};

// Low byte first, as the II mark in the Exif header promises. Every number in the block goes
// through here.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// One 12-byte directory entry.
void PutEntry(std::vector<uint8_t>& out, uint16_t tag, uint16_t format, uint32_t count,
              uint32_t value) {
  Put16(out, tag);
  Put16(out, format);
  Put32(out, count);
  // A value shorter than four bytes must stand at the front of this field. With the low byte
  // first, a 16-bit number written as 32 bits does so by itself: 6 becomes 6, 0, 0, 0.
  Put32(out, value);
}

// A rational as numerator / 1000.
void PutRational(std::vector<uint8_t>& out, double value) {
  // Keeps three decimals: 4.25 becomes 4250 / 1000.
  Put32(out, static_cast<uint32_t>(std::lround(value * 1000)));
  Put32(out, 1000);
}

// The facade's colour at wall position (u, v) in metres from its top-left corner.
Colour FacadeColour(const SampleScene& scene, double u, double v) {
  const double width = scene.wallWidth;
  const double height = scene.wallHeight;
  // A door in the middle of the ground floor.
  const double doorLeft = width / 2 - 0.6;
  // Tested before windows and bricks, so the door covers them. On a wall 10 m wide it runs from
  // 4.4 to 5.6 m.
  if (u >= doorLeft && u < doorLeft + 1.2 && v >= height - 2.2) {
    bool frame = u < doorLeft + 0.08 || u >= doorLeft + 1.12 || v < height - 2.12;
    return frame ? Colour{235, 230, 220} : Colour{92, 58, 34};
  }
  // Three floors of four windows; the door takes the ground floor's middle two.
  const double floorHeight = height / 3;
  // Floors count from the top, so 2 is the ground floor. The caller keeps v below the height,
  // which keeps this from reaching 3.
  const int floor = static_cast<int>(v / floorHeight);
  const double columnWidth = width / 4;
  const int column = static_cast<int>(u / columnWidth);
  const double fu = u - column * columnWidth;
  const double fv = v - floor * floorHeight;
  const bool groundMiddle = floor == 2 && (column == 1 || column == 2);
  // Centres a window of 1.2 m in its column: with columns of 2.5 m it starts 0.65 m in.
  const double windowLeft = (columnWidth - 1.2) / 2;
  const double windowTop = 0.45;
  if (!groundMiddle && fu >= windowLeft && fu < windowLeft + 1.2 && fv >= windowTop &&
      fv < windowTop + 1.4) {
    const double wu = fu - windowLeft;
    const double wv = fv - windowTop;
    // A border of 0.08 m all round and a bar of the same width down the middle, from 0.56 to 0.64
    // m.
    bool frame = wu < 0.08 || wu >= 1.12 || wv < 0.08 || wv >= 1.32 || std::fabs(wu - 0.6) < 0.04;
    if (frame) return {240, 240, 236};
    // The glass brightens from 75 % at the top to nearly full colour at the bottom.
    double shade = 0.75 + 0.25 * wv / 1.4;
    return {48 * shade, 70 * shade, 104 * shade};
  }
  // Bricks: 0.25 m by 0.075 m, every other course shifted by half a brick.
  const double course = 0.075;
  const double brick = 0.25;
  const int row = static_cast<int>(v / course);
  const double offset = (row % 2) * brick / 2;
  const double bu = std::fmod(u + offset, brick);
  const double bv = std::fmod(v, course);
  // The mortar is the first 12 mm at the left and top of each brick.
  if (bu < 0.012 || bv < 0.012) return {196, 190, 178};
  // A little variation from brick to brick.
  const int brickIndex = static_cast<int>((u + offset) / brick) * 7 + row * 13;
  // The remainder is 0 to 16, so the tint runs from -15 to about 13. It depends only on the
  // brick's place: every sample in a brick agrees and each run draws the same wall. Index 1 gives
  // 37 % 17 = 3 and a tint of about -9.7.
  const double tint = ((brickIndex * 37) % 17) / 17.0 * 30 - 15;
  return {168 + tint, 78 + tint / 2, 56 + tint / 3};
}

}  // namespace

// Offsets in the block count from the TIFF header, which starts after the six bytes of the Exif
// mark. They are worked out before anything is written there, so the entry counts must match the
// entries really put.
std::vector<uint8_t> MakeExifBlock(const SampleCamera& camera) {
  std::vector<uint8_t> block = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0};
  Put32(block, 8);  // IFD0 right after the TIFF header
  // IFD0 at TIFF offset 8: the orientation and the Exif directory link.
  const uint16_t first = camera.orientation != 0 ? 2 : 1;
  // Skips the entry count, 12 bytes an entry and the link to a next directory: 8 + 2 + 24 + 4 = 38
  // with an orientation, 26 without.
  const uint32_t exifOffset = 8 + 2 + 12 * first + 4;
  Put16(block, first);
  // TIFF wants the entries of a directory in rising order of tag, which holds here and in the Exif
  // directory below; a new entry has to go in its place.
  if (camera.orientation != 0) PutEntry(block, 274, 3, 1, camera.orientation);
  PutEntry(block, 34665, 4, 1, exifOffset);
  // A zero link says that no further directory follows.
  Put32(block, 0);
  // Exif directory: the entries, then the rationals.
  const uint16_t count = 2 + (camera.writeFocalLength ? 1 : 0) + (camera.writeFocalPlane ? 2 : 0) +
                         (camera.focalLength35mm != 0 ? 1 : 0);
  const uint32_t valuesOffset = exifOffset + 2 + 12 * count + 4;
  // A rational takes eight bytes and does not fit into its entry, which holds the offset instead.
  // This is the place of the next one.
  uint32_t nextValue = valuesOffset;
  Put16(block, count);
  if (camera.writeFocalLength) {
    PutEntry(block, 37386, 5, 1, nextValue);
    nextValue += 8;
  }
  PutEntry(block, 40962, 4, 1, camera.pixelWidth);
  PutEntry(block, 40963, 4, 1, camera.pixelHeight);
  if (camera.writeFocalPlane) {
    PutEntry(block, 41486, 5, 1, nextValue);
    PutEntry(block, 41488, 3, 1, camera.planeUnit);
  }
  if (camera.focalLength35mm != 0) PutEntry(block, 41989, 3, 1, camera.focalLength35mm);
  Put32(block, 0);
  // The rationals must follow in the order in which their offsets were given out above.
  if (camera.writeFocalLength) PutRational(block, camera.focalLengthMm);
  if (camera.writeFocalPlane) PutRational(block, camera.planeXResolution);
  return block;
}

double SampleFocalPixels(const SampleCamera& camera) {
  // A focal length set for drawing wins over the one worked out from the sensor, so a photograph
  // can be drawn with a lens its Exif block does not mention.
  if (camera.drawnFocalPixels > 0) return camera.drawnFocalPixels;
  const double unitMm = camera.planeUnit == 3 ? 10.0 : camera.planeUnit == 4 ? 1.0 : 25.4;
  // Pixels divided by pixels per unit give the sensor's width. At 2000 per centimetre, 3000 pixels
  // make 15 mm, and a 30 mm lens then has 3000 * 30 / 15 = 6000 pixels.
  const double sensorMm = camera.pixelWidth * unitMm / camera.planeXResolution;
  return std::max(camera.pixelWidth, camera.pixelHeight) * camera.focalLengthMm / sensorMm;
}

SampleCamera SampleCameraWithoutExif(uint32_t width, uint32_t height, double lens35mm) {
  SampleCamera camera;
  camera.pixelWidth = width;
  camera.pixelHeight = height;
  camera.writeFocalLength = false;
  camera.writeFocalPlane = false;
  // Equivalence goes by the diagonal. 3000 x 2000 pixels have a diagonal of about 3606 and a 36 x
  // 24 mm frame one of 43.27 mm, so a 50 mm lens gives about 4167 pixels.
  camera.drawnFocalPixels = lens35mm * std::hypot(double(width), double(height)) / std::hypot(36.0, 24.0);
  return camera;
}

namespace {

// Pixel = K [r1 r2 t] (u, v, 1) for wall positions (u, v) in metres from its top-left corner.
Homography WallToPhoto(const SampleCamera& camera, const SampleScene& scene) {
  const double f = SampleFocalPixels(camera);
  // Whole-number division: a width of 3001 gives 1500, not 1500.5. DrawSamplePhoto halves the
  // height in the same way for its horizon.
  const double cx = static_cast<int>(camera.pixelWidth) / 2;
  const double cy = static_cast<int>(camera.pixelHeight) / 2;
  // Camera: x right, y down, z forward. The wall's x axis is turned by the yaw, its y axis
  // points down; its centre lies straight ahead.
  const double yaw = scene.yawDegrees * kPi / 180;
  const double pitch = scene.pitchDegrees * kPi / 180;
  const double r1[3] = {std::cos(yaw), 0, std::sin(yaw)};
  // Of length one and at right angles to r1 for any yaw and pitch, so turning the wall does not
  // stretch it.
  const double r2[3] = {std::sin(yaw) * std::sin(pitch), std::cos(pitch),
                        -std::cos(yaw) * std::sin(pitch)};
  // The wall's top-left corner as the camera sees it: from the centre, at the scene's distance
  // straight ahead, half the width back along r1 and half the height back along r2.
  double t[3];
  for (int i = 0; i < 3; ++i)
    t[i] = (i == 2 ? scene.distance : 0) - scene.wallWidth / 2 * r1[i] - scene.wallHeight / 2 * r2[i];
  return Homography(f * r1[0] + cx * r1[2], f * r2[0] + cx * r2[2], f * t[0] + cx * t[2],
                    f * r1[1] + cy * r1[2], f * r2[1] + cy * r2[2], f * t[1] + cy * t[2],
                    r1[2], r2[2], t[2]);
}

}  // namespace

void SampleWallCorners(const SampleCamera& camera, const SampleScene& scene, PointD (&corners)[4]) {
  const Homography wallToPhoto = WallToPhoto(camera, scene);
  // Clockwise as seen: top left, top right, bottom right, bottom left.
  const double wallU[4] = {0, scene.wallWidth, scene.wallWidth, 0};
  const double wallV[4] = {0, 0, scene.wallHeight, scene.wallHeight};
  for (int i = 0; i < 4; ++i) {
    auto p = wallToPhoto.Multiply(wallU[i], wallV[i], 1);
    // The third component is the depth. The result is a point in the picture only while the whole
    // wall lies in front of the camera.
    corners[i] = {p[0] / p[2], p[1] / p[2]};
  }
}

// The distance in the given scene is ignored and replaced; the copy keeps the caller's scene as it
// was.
SampleScene SceneFillingPhoto(const SampleCamera& camera, SampleScene scene, double margin) {
  const double width = camera.pixelWidth, height = camera.pixelHeight;
  // Far enough for any lens and size the tools take, then halved towards the nearest fit.
  double near = std::hypot(scene.wallWidth, scene.wallHeight) / 2 * 1.0001, far = 1e6;
  // A hundred halvings use up the precision of a double. The search relies on a wall that fits
  // still fitting from farther away.
  for (int step = 0; step < 100; ++step) {
    scene.distance = (near + far) / 2;
    PointD corners[4];
    SampleWallCorners(camera, scene, corners);
    bool inside = true;
    for (const PointD& p : corners)
      inside = inside && p.x >= margin && p.x <= width - 1 - margin && p.y >= margin &&
               p.y <= height - 1 - margin;
    (inside ? far : near) = scene.distance;
  }
  // The far end is the last distance found to fit. If no tried distance fits, it is still the
  // starting value of 1e6.
  scene.distance = far;
  return scene;
}

bool DrawSamplePhoto(const SampleCamera& camera, const SampleScene& scene, RasterImage& photo,
                     Point (&wallCorners)[4]) {
  const int width = static_cast<int>(camera.pixelWidth);
  const int height = static_cast<int>(camera.pixelHeight);
  if (!photo.Create(width, height, Rgb, Depth8u, TopDown)) return false;
  const double cy = height / 2;

  const Homography wallToPhoto = WallToPhoto(camera, scene);
  Homography photoToWall;
  // A wall seen exactly edge-on has no inverse and cannot be drawn.
  if (!wallToPhoto.Invert(photoToWall)) return false;

  PointD exact[4];
  // The corners are handed back rounded but not limited to the picture, so they can lie outside
  // it.
  SampleWallCorners(camera, scene, exact);
  for (int i = 0; i < 4; ++i)
    wallCorners[i] = {static_cast<int32_t>(std::lround(exact[i].x)),
                      static_cast<int32_t>(std::lround(exact[i].y))};

  // Two by two samples a pixel smooth the edges.
  for (int y = 0; y < height; ++y) {
    uint8_t* row = photo.PictureRow(y);
    for (int x = 0; x < width; ++x) {
      Colour sum{0, 0, 0};
      for (int s = 0; s < 4; ++s) {
        // The four samples sit at 0.25 and 0.75 across and down; s = 2 is the lower left one.
        const double px = x + 0.25 + 0.5 * (s % 2);
        const double py = y + 0.25 + 0.5 * (s / 2);
        auto w = photoToWall.Multiply(px, py, 1);
        Colour c;
        const double u = w[0] / w[2];
        const double v = w[1] / w[2];
        // The sign of w[2] matters because the division would also bring points behind the camera
        // onto the wall.
        if (w[2] > 0 && u >= 0 && u < scene.wallWidth && v >= 0 && v < scene.wallHeight) {
          c = FacadeColour(scene, u, v);
        } else if (py < cy) {
          // Runs from 0 at the top edge to 1 at the horizon.
          const double k = py / cy;
          c = {120 + 60 * k, 165 + 40 * k, 225 + 20 * k};  // sky, lighter to the horizon
        } else {
          const double k = (py - cy) / cy;
          c = {118 - 30 * k, 114 - 30 * k, 104 - 30 * k};  // pavement
        }
        sum.r += c.r;
        sum.g += c.g;
        sum.b += c.b;
      }
      // The colours above stay between 0 and 255, so their average fits a byte without clamping.
      row[3 * x] = static_cast<uint8_t>(std::lround(sum.r / 4));
      row[3 * x + 1] = static_cast<uint8_t>(std::lround(sum.g / 4));
      row[3 * x + 2] = static_cast<uint8_t>(std::lround(sum.b / 4));
    }
  }
  return true;
}

bool WriteSamplePhoto(const std::string& path, Point (&wallCorners)[4]) {
  return WriteSamplePhoto(path, SampleCamera(), SampleScene(), wallCorners);
}

bool WriteSamplePhoto(const std::string& path, const SampleCamera& camera, const SampleScene& scene,
                      Point (&wallCorners)[4]) {
  MemoryImage photo;
  if (!DrawSamplePhoto(camera, scene, photo, wallCorners)) return false;
  // Stored turned the other way, so that the orientation shows it upright: 6 and 8 undo
  // each other, every other value undoes itself.
  const int undo = camera.orientation == 6 ? 8 : camera.orientation == 8 ? 6 : camera.orientation;
  MemoryImage stored;
  // Only the stored pixels are turned. The wall corners remain those of the upright picture.
  if (!orientation::OrientInto(photo, undo, stored)) return false;
  CImageFile file;
  file.SetApp1Block(MakeExifBlock(camera));
  return file.Save(path, stored, FormatJpeg, 92, SaveWriteApp1);
}

// Moves the compressed coefficients over without decoding them to pixels, so the picture is not
// changed or compressed a second time; only the restart markers are new.
bool RecodeWithRestartMarkers(const std::string& from, const std::string& to, int rows) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (in == nullptr) return false;
  std::FILE* out = std::fopen(to.c_str(), "wb");
  if (out == nullptr) {
    std::fclose(in);
    return false;
  }
  jpeg_decompress_struct reader{};
  jpeg_compress_struct writer{};
  jpeg_error_mgr readerErrors{};
  jpeg_error_mgr writerErrors{};
  reader.err = jpeg_std_error(&readerErrors);
  writer.err = jpeg_std_error(&writerErrors);
  jpeg_create_decompress(&reader);
  jpeg_create_compress(&writer);
  jpeg_stdio_src(&reader, in);
  // Must come before the header is read, as the library drops markers that it was not told to
  // keep. APP1 is the one that holds the Exif block.
  jpeg_save_markers(&reader, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&reader, TRUE);
  jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&reader);
  jpeg_copy_critical_parameters(&reader, &writer);
  // Set after the parameters are copied, since copying resets the writer to its defaults.
  writer.restart_in_rows = rows;
  jpeg_stdio_dest(&writer, out);
  // The coefficients belong to the reader and are really written only when compression finishes.
  // The reader must therefore outlast jpeg_finish_compress.
  jpeg_write_coefficients(&writer, coefficients);
  for (jpeg_saved_marker_ptr m = reader.marker_list; m != nullptr; m = m->next)
    jpeg_write_marker(&writer, m->marker, m->data, m->data_length);
  jpeg_finish_compress(&writer);
  jpeg_finish_decompress(&reader);
  jpeg_destroy_compress(&writer);
  jpeg_destroy_decompress(&reader);
  std::fclose(in);
  // Closing writes out what is still buffered, so a full disk can show up only here.
  return std::fclose(out) == 0;
}

bool WriteRgbPng(const std::string& path, const RasterImage& picture, int compression,
                 bool interlaced) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Errors in the libpng calls below jump back to this point with a value other than zero, so it
  // has to be set before them.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_compression_level(png, compression);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.Width()),
               static_cast<png_uint_32>(picture.Height()), 8, PNG_COLOR_TYPE_RGB,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Seven for an interlaced picture, otherwise one. Each pass is given all the rows in full, and
  // the library picks the pixels it needs.
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < picture.Height(); ++y) png_write_row(png, picture.PictureRow(y));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}
