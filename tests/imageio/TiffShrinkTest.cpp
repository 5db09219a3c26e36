// A TIFF that shrinks after the reader has opened it (a photograph on a share being synced)
// ends the load with false; it must not kill the process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "../ChildProcess.h"
#include "CodecTestSupport.h"
#include "image/MemoryImage.h"
#include "imageio/CImageFile.h"
#include "imageio/RowProgress.h"
#include "imageio/TiffCodec.h"

using namespace codec_test;

namespace {

// Empties the file when the reader starts on the rows: it has opened the file and read its
// directory by then.
class ShrinkAtStart : public DecodeProgress {
 public:
  explicit ShrinkAtStart(std::string path) : path_(std::move(path)) {}
  void Started(const RasterImage&, const PhotoPart&) override {
    shrunk_ = truncate(path_.c_str(), 0) == 0;
  }
  void RowsDone(int) override {}
  bool Shrunk() const { return shrunk_; }

 private:
  std::string path_;
  bool shrunk_ = false;
};

TEST(TiffShrink, AFileEmptiedWhileReadEndsInFalse) {
  const ScratchFolder folder;
  const std::string path = folder.File("shrinking.tif");
  MemoryImage picture;
  ASSERT_TRUE(picture.Create(300, 200, Rgb, Depth8u, TopDown));  // strips over many pages
  Fill(picture, Pattern::Exact);
  CImageFile file;
  ASSERT_TRUE(file.Save(path, picture, FormatTiff, 100, 0));

  const child_process::Ending ending = child_process::Run([&] {
    ShrinkAtStart shrink(path);
    TiffReadRequest request;
    request.progress = &shrink;
    MemoryImage loaded;
    PhotoPart part;
    std::string reason;
    const bool read = ReadTiff(path, loaded, request, part, reason);
    return shrink.Shrunk() && !read ? 0 : 1;
  });
  EXPECT_TRUE(ending.exited) << "ended by signal " << ending.signal;
  EXPECT_EQ(ending.status, 0);
}

}  // namespace
