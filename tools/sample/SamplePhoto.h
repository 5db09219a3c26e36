#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/Homography.h"
#include "geometry/Quadrangle.h"
#include "image/RasterImage.h"

// A photograph the project makes itself: a brick facade with windows and a door, seen at an
// angle by a pinhole camera, saved as a JPEG whose Exif block names the camera.

// The camera values written into the Exif block. The picture is drawn with the focal length
// the lens and the focal-plane values give, whichever tags are written.
struct SampleCamera {
  double focalLengthMm = 6.0;     // tag 37386
  uint32_t pixelWidth = 1600;     // tag 40962
  uint32_t pixelHeight = 1200;    // tag 40963
  double planeXResolution = 2500; // tag 41486, pixels per unit
  uint16_t planeUnit = 3;         // tag 41488, centimetres
  bool writeFocalLength = true;   // tag 37386
  bool writeFocalPlane = true;    // tags 41486 and 41488
  uint16_t focalLength35mm = 0;   // tag 41989, written when not 0
  uint16_t orientation = 0;       // tag 274, written when not 0; the file stores the picture
                                  // turned so that this orientation shows it upright
  double drawnFocalPixels = 0;    // the focal length the picture is drawn with; 0: the one
                                  // the lens and focal-plane values give
};

// An Intel-order Exif APP1 payload ("Exif", 0, 0, TIFF header, IFD0 with the orientation
// and a link to an Exif directory holding the camera's tags).
std::vector<uint8_t> MakeExifBlock(const SampleCamera& camera);
// The focal length in pixels the picture is drawn with.
double SampleFocalPixels(const SampleCamera& camera);
// A camera of the given pixel size that draws with the focal length of a lens of that 35 mm
// equivalent (by the diagonals) and writes no lens or focal-plane tags.
SampleCamera SampleCameraWithoutExif(uint32_t width, uint32_t height, double lens35mm);

struct SampleScene {
  double wallWidth = 10.0;    // metres
  double wallHeight = 6.25;   // metres; the wall's real ratio is 1.6
  double yawDegrees = 30.0;   // turn of the wall about the vertical axis
  double distance = 14.0;     // metres from the camera to the wall's centre
  double pitchDegrees = 0.0;  // then a tilt about the wall's horizontal axis, top away
};

// The wall's corners in the photograph, unrounded, top-left, top-right, bottom-right,
// bottom-left; the principal point is the centre (W / 2, H / 2 in whole pixels).
void SampleWallCorners(const SampleCamera& camera, const SampleScene& scene, PointD (&corners)[4]);
// The scene moved to the nearest distance at which the wall keeps `margin` pixels from the
// photograph's borders.
SampleScene SceneFillingPhoto(const SampleCamera& camera, SampleScene scene, double margin);

// Draws the scene into an Rgb 8-bit image of the camera's pixel size, focal length in
// pixels as the Exif values give it (pixel width x focal length / sensor width), and
// returns the wall's corners in the photograph, top-left, top-right, bottom-right,
// bottom-left, rounded to the nearest pixel. False when the image cannot be created.
bool DrawSamplePhoto(const SampleCamera& camera, const SampleScene& scene, RasterImage& photo,
                     Point (&wallCorners)[4]);

// Draws the default scene and writes it as a JPEG (quality 92) with its Exif block.
bool WriteSamplePhoto(const std::string& path, Point (&wallCorners)[4]);
// The same for any camera and scene; the corners are those of the upright picture.
bool WriteSamplePhoto(const std::string& path, const SampleCamera& camera, const SampleScene& scene,
                      Point (&wallCorners)[4]);

// Recodes the JPEG at `from` into `to` without loss, with restart markers every `rows` rows of
// MCUs, as many cameras write photographs: the same coefficients, its APP1 block kept.
bool RecodeWithRestartMarkers(const std::string& from, const std::string& to, int rows);

// Writes the picture's rows, three bytes a pixel as they stand, as an 8-bit RGB PNG of the
// given zlib compression level, interlaced (Adam7) or not.
bool WriteRgbPng(const std::string& path, const RasterImage& picture, int compression,
                 bool interlaced);
