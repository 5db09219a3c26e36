#pragma once
#include <cstddef>
#include <cstdint>

// The camera values read from an Exif block; every field is 0 when absent.
struct ExifInfo {
  float focalLength = 0;        // millimetres (tag 37386)
  float sensorWidth = 0;        // millimetres, derived from the focal-plane tags
  uint32_t imageWidth = 0;      // largest of tags 40962 and 40963
  double focalPlaneXResolution = 0;  // tag 41486
  double focalPlaneUnit = 0;         // millimetres per unit of tag 41488
};

// Parses the payload of a JPEG APP1 marker ("Exif", 0, 0, then a TIFF structure). Never
// fails and never reads outside the block; structural faults are written to stderr as
// "Nonfatal Error : ..." lines and leave the fields gathered so far.
ExifInfo ParseExif(const uint8_t* block, size_t length);
