#include <tiffio.h>

#include <cstdint>
#include <cstdio>

#include "imageio/TiffCodec.h"

namespace {

bool SetFields(TIFF* tiff, const RasterImage& image) {
  const bool fourChannel = image.Format() == FourChannel;
  const uint16_t samples = fourChannel ? 4 : 3;
  const uint16_t photometric = fourChannel ? PHOTOMETRIC_SEPARATED : PHOTOMETRIC_RGB;
  return TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.Width())) == 1 &&
         TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.Height())) == 1 &&
         TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) == 1 &&
         TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples) == 1 &&
         TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric) == 1 &&
         TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1) == 1 &&
         TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE) == 1 &&
         TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1 &&
         TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) == 1;
}

bool WriteRows(TIFF* tiff, const RasterImage& image) {
  for (int r = 0; r < image.Height(); ++r) {
    // Uncompressed rows are copied out, never changed in place.
    if (TIFFWriteScanline(tiff, image.PictureRow(r), static_cast<uint32_t>(r), 0) < 0) {
      return false;
    }
  }
  // The directory is written here; a failure must not pass for success.
  return TIFFFlush(tiff) == 1;
}

}  // namespace

bool WriteTiff(const std::string& path, const RasterImage& image) {
  if (!image.IsValid() || (image.Format() != Rgb && image.Format() != FourChannel) ||
      image.Depth() != Depth8u) {
    return false;
  }
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (tiff == nullptr) {
    return false;
  }
  const bool written = SetFields(tiff, image) && WriteRows(tiff, image);
  TIFFClose(tiff);
  if (!written) {
    std::remove(path.c_str());
  }
  return written;
}
