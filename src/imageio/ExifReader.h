#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The camera values read from an Exif block; every field is 0 when absent.
struct ExifInfo {
  float focalLength = 0;        // millimetres (tag 37386)
  float sensorWidth = 0;        // millimetres, derived from the focal-plane tags
  uint32_t imageWidth = 0;      // largest of tags 40962 and 40963
  double focalPlaneXResolution = 0;  // tag 41486
  double focalPlaneUnit = 0;         // millimetres per unit of tag 41488
  float focalLength35mm = 0;    // millimetres on a 36 x 24 mm frame (tag 41989)
  uint16_t orientation = 0;     // tag 274 of the first directory, 1..8; 0 when absent or invalid
};

// Parses the payload of a JPEG APP1 marker ("Exif", 0, 0, then a TIFF structure). Never
// fails and never reads outside the block; structural faults are written to stderr as
// "Nonfatal Error : ..." lines and leave the fields gathered so far.
ExifInfo ParseExif(const uint8_t* block, size_t length);

// While one lives, ParseExif's diagnostics on its thread are kept in it (the message after
// "Nonfatal Error : ") instead of going to stderr. They do not nest.
class ExifDiagnostics {
 public:
  ExifDiagnostics();
  ~ExifDiagnostics();
  ExifDiagnostics(const ExifDiagnostics&) = delete;
  ExifDiagnostics& operator=(const ExifDiagnostics&) = delete;

  std::vector<std::string> messages;
};

// The orientation alone (0 when absent), without diagnostics: for a reader that must know
// it before decoding, the block being parsed again by whoever reports on it.
uint16_t ExifOrientation(const uint8_t* block, size_t length);

// The APP1 payload ("Exif", 0, 0, then the TIFF structure) of an Exif block found outside a
// JPEG, a HEIF Exif item after its offset or a WebP EXIF chunk, which may start with the
// structure itself or with that signature already. Empty when memory runs out.
std::vector<uint8_t> ExifPayload(const uint8_t* block, size_t length);
