#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "image/PhotoRegion.h"
#include "imageio/ImageCodec.h"
#include "imageio/RowProgress.h"
#include "imageio/TaskSplitter.h"

struct DecodeThreads;

// The one entry point for reading and writing image files; one object per load or save.
// A JPEG load also keeps the payload of the file's first APP1 marker and a quality estimate;
// a HEIF or WebP load keeps its Exif block in the same form.
// After a Load or Save that returned false, FailureReason() says why in a short phrase
// ("unsupported PNG colour type (palette)", the library's own message where it gave one);
// it is empty after one that succeeded. Readers and writers set it as FailureReason.h shows.
class CImageFile : public ImageCodec {
 public:
  CImageFile() = default;

  // Calls back with 0, 2, 3, 7, 9, 8, 11, 12, in this order.
  bool EnumerateFormats(FormatCallback callback, void* context) override;
  bool ReservedHook(void* argument) override;
  ImageFormat FormatFromExtension(const std::string& path) const override;
  [[nodiscard]] bool Load(const std::string& path, RasterImage& image, ImageFormat format,
                          int flags) override;
  [[nodiscard]] bool Save(const std::string& path, const RasterImage& image, ImageFormat format,
                          int quality, int flags) override;

  virtual void GetApp1Block(std::vector<uint8_t>& block) const;
  virtual void SetApp1Block(const std::vector<uint8_t>& block);
  virtual int GetJpegQuality() const;

  // Asks the loads that follow for the pixels of this region only: a JPEG load then
  // decodes just the rows and columns that hold it (with a margin), a PNG or TIFF load
  // keeps just those (a PNG's rows above them still decoded, an interlaced one whole),
  // every other format the whole picture. An empty region (the default) asks for the whole photograph.
  // With `upright`, a JPEG is delivered turned upright by its Exif orientation (the load
  // must keep the APP1 block), the region being one of the upright photograph, and a HEIF
  // picture with its container's rotation, mirror and crop applied (without, as coded).
  void SetDecodeRegion(const PhotoRegion& region, bool upright = false) {
    decodeRegion_ = region;
    decodeRegionUpright_ = upright;
  }
  // Lends the loads that follow threads to decode on (see DecodeThreads.h); null, the
  // default, decodes on the caller's thread alone.
  void SetDecodeThreads(DecodeThreads* threads) { lentThreads_ = threads; }
  DecodeThreads* LentThreads() const { return lentThreads_; }
  // Where the image of the last successful load lies in the photograph.
  const PhotoPart& LoadedPart() const { return loadedPart_; }
  // The region asked for, for the JPEG driver.
  const PhotoRegion& DecodeRegion() const { return decodeRegion_; }
  bool DecodeRegionUpright() const { return decodeRegionUpright_; }
  // The Exif orientation the last load applied: 1 when the image is as stored.
  int LoadedOrientation() const { return loadedOrientation_; }
  void SetLoadedOrientation(int orientation) { loadedOrientation_ = orientation; }

  // Tells the loads that follow how far their decode has got, where the reader decodes in
  // picture order (JPEG, non-interlaced PNG, TIFF); null (the default) for none.
  void SetDecodeProgress(DecodeProgress* progress) { decodeProgress_ = progress; }
  DecodeProgress* Progress() const { return decodeProgress_; }
  // Lets the saves that follow start before the image is whole: the JPEG writer takes each
  // row as it becomes final, every other writer waits for all of them. Null (the default):
  // the image is whole.
  void SetEncodeRows(EncodeRows* rows) { encodeRows_ = rows; }
  EncodeRows* RowsToEncode() const { return encodeRows_; }
  // Lets the saves that follow share their work out through split (orv's worker threads);
  // null, as in the module: all on this thread. The file is the same either way. The JPEG
  // writer uses it; the splitter must outlive the saves.
  void SetSaveSplitter(const TaskSplitter* split) { saveSplitter_ = split; }
  const TaskSplitter* SaveSplitter() const { return saveSplitter_; }

  // Why the last Load or Save failed; empty after a success.
  const std::string& FailureReason() const { return failureReason_; }
  // What the last successful Load did not keep of the file ("alpha channel dropped");
  // empty when it kept everything it reads, and after a failure.
  const std::string& LoadNote() const { return loadNote_; }

  // For the JPEG driver.
  std::vector<uint8_t>& App1Block() { return app1Block_; }
  const std::vector<uint8_t>& App1Block() const { return app1Block_; }
  void SetJpegQuality(int quality) { jpegQuality_ = quality; }

 private:
  std::vector<uint8_t> app1Block_;
  int32_t jpegQuality_ = 90;
  PhotoRegion decodeRegion_;
  const TaskSplitter* saveSplitter_ = nullptr;
  bool decodeRegionUpright_ = false;
  DecodeThreads* lentThreads_ = nullptr;
  int loadedOrientation_ = 1;
  PhotoPart loadedPart_;
  DecodeProgress* decodeProgress_ = nullptr;
  EncodeRows* encodeRows_ = nullptr;
  std::string failureReason_;
  std::string loadNote_;
};
