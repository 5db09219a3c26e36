#pragma once
#include <cstdint>

// File format codes. 1, 4, 5 and 6 are reserved and have no codec.
enum ImageFormat : int32_t {
  FormatBmp = 0,
  FormatJpeg = 2,
  FormatPng = 3,
  FormatTiff = 7,
  FormatPcx = 8,
  FormatTga = 9,
  FormatAuto = 10,  // argument: from the extension; result: extension not recognised
  FormatHeif = 11,  // HEIC and AVIF: read only
  FormatWebp = 12,  // read only
};

// Load flags.
constexpr int LoadKeepApp1 = 1;
constexpr int LoadEstimateQuality = 2;
// The reader may deliver Bgr where it would deliver 8-bit Rgb (the JPEG, PNG and TIFF readers
// do, in their own row copies); the caller converts what arrives to the layout it keeps.
constexpr int LoadPreferBgr = 4;
// A PNG of any colour type comes as 8-bit grey or colour: palette and 1-, 2- and 4-bit grey
// expanded, 16-bit reduced to 8, alpha (and a transparent colour) composited over white.
constexpr int LoadFlattenPng = 8;
// Save flags.
constexpr int SaveWriteApp1 = 1;
