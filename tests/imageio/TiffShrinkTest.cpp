// A TIFF that shrinks after the reader has opened it (a photograph on a share being synced)
// ends the load with false; it must not kill the process.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <string>

#include "../ChildProcess.h"
#include "CodecTestSupport.h"
#include "image/MemoryImage.h"
#include "imageio/CImageFile.h"

using namespace codec_test;

namespace {

// The file the next scanline read empties first; empty while disarmed.
std::string shrinkAtFirstRead;

}  // namespace

// Stands in for the library's scanline read in this test program: the reader has opened
// the file and read its directory by the time it asks for the first row.
extern "C" int TIFFReadScanline(TIFF* tiff, void* buffer, uint32_t row, uint16_t sample) {
  using Read = int (*)(TIFF*, void*, uint32_t, uint16_t);
  static const auto library = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "TIFFReadScanline"));
  if (!shrinkAtFirstRead.empty()) {
    if (truncate(shrinkAtFirstRead.c_str(), 0) != 0) return -1;
    shrinkAtFirstRead.clear();
  }
  return library(tiff, buffer, row, sample);
}

namespace {

TEST(TiffShrink, AFileEmptiedWhileReadEndsInFalse) {
  const ScratchFolder folder;
  const std::string path = folder.File("shrinking.tif");
  MemoryImage picture;
  ASSERT_TRUE(picture.Create(300, 200, Rgb, Depth8u, TopDown));  // strips over many pages
  Fill(picture, Pattern::Exact);
  CImageFile file;
  ASSERT_TRUE(file.Save(path, picture, FormatTiff, 100, 0));
  MemoryImage whole;
  ASSERT_TRUE(file.Load(path, whole, FormatTiff, 0));  // the stand-in passes reads through

  const child_process::Ending ending = child_process::Run([&] {
    shrinkAtFirstRead = path;
    MemoryImage loaded;
    CImageFile reader;
    const bool read = reader.Load(path, loaded, FormatTiff, 0);
    return shrinkAtFirstRead.empty() && !read ? 0 : 1;
  });
  EXPECT_TRUE(ending.exited) << "ended by signal " << ending.signal;
  EXPECT_EQ(ending.status, 0);
}

}  // namespace
