/*
 * Writes an Rgb or FourChannel 8-bit image as an uncompressed TIFF with one row per strip.
 * WriteTiff checks the layout and the loaded library before it opens the file, then SetFields
 * describes the picture and WriteRows sends it; the fields must come first because libtiff lays
 * out the strips from them. If either step fails, the file is closed and removed.
 */
#include <tiffio.h>

#include <cstdint>
#include <cstdio>

#include "imageio/FailureReason.h"
#include "imageio/TiffCodec.h"
#include "imageio/TiffSupport.h"

namespace {

bool SetFields(TIFF* tiff, const RasterImage& image) {
  const Libtiff& libtiff = Tiff();
  const bool fourChannel = image.Format() == FourChannel;
  const uint16_t samples = fourChannel ? 4 : 3;
  // Four samples are labelled as ink separations, three as RGB. No sample is converted on the way,
  // so this label has to fit the bytes in memory.
  const uint16_t photometric = fourChannel ? PHOTOMETRIC_SEPARATED : PHOTOMETRIC_RGB;
  return libtiff.SetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.Width())) == 1 &&
         libtiff.SetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.Height())) == 1 &&
         libtiff.SetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) == 1 &&
         libtiff.SetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples) == 1 &&
         libtiff.SetField(tiff, TIFFTAG_PHOTOMETRIC, photometric) == 1 &&
         libtiff.SetField(tiff, TIFFTAG_ROWSPERSTRIP, 1) == 1 &&
         libtiff.SetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE) == 1 &&
         libtiff.SetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1 &&
         libtiff.SetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) == 1;
}

bool WriteRows(TIFF* tiff, const RasterImage& image) {
  const Libtiff& libtiff = Tiff();
  // Row 0 is the top of the picture, as the ORIENTATION_TOPLEFT field says.
  for (int r = 0; r < image.Height(); ++r) {
    // Uncompressed rows are copied out, never changed in place: the library's writable
    // parameter is only read.
    void* row = const_cast<uint8_t*>(image.PictureRow(r));
    if (libtiff.WriteScanline(tiff, row, static_cast<uint32_t>(r), 0) < 0) {
      return false;
    }
  }
  // The directory is written here; a failure must not pass for success.
  return libtiff.Flush(tiff) == 1;
}

}  // namespace

bool TiffWrites(PixelFormat format, ChannelDepth depth) {
  // Bgr is refused because WriteRows sends rows as they lie, without swapping red and blue.
  return (format == Rgb || format == FourChannel) && depth == Depth8u;
}

bool WriteTiff(const std::string& path, const RasterImage& image, std::string& reason) {
  if (!image.IsValid()) {
    return Fail(reason, "no image to write");
  }
  if (!TiffWrites(image.Format(), image.Depth())) {
    return Fail(reason, "TIFF cannot hold " + LayoutName(image.Format(), image.Depth()) +
                            " images");
  }
  const Libtiff& libtiff = Tiff();
  if (!libtiff.loaded) return Fail(reason, libtiff.failure);
  TiffMessages messages;  // the library's messages are not printed
  TIFFOpenOptions* options = KeepTiffMessages(messages);
  TIFF* tiff = options != nullptr ? libtiff.OpenExt(path.c_str(), "w", options) : nullptr;
  libtiff.OpenOptionsFree(options);
  if (tiff == nullptr) {
    return FailWithErrno(reason, "cannot create the file");
  }
  // Fail and FailWithErrno return false, so each of them records the reason and keeps the result
  // false; rows are not tried once a field has failed.
  const bool written = (SetFields(tiff, image) || Fail(reason, "TIFF fields cannot be set")) &&
                       (WriteRows(tiff, image) || FailWithErrno(reason, "writing the file failed"));
  // Closed before the removal, since libtiff may still write to the file while closing it.
  libtiff.Close(tiff);
  if (!written) {
    std::remove(path.c_str());
  }
  return written;
}
