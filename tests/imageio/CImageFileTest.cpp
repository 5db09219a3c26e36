/*
 * Checks CImageFile as the one entry point to the codecs: how it picks a format from a path, what
 * it refuses and which state a call leaves behind. The fixture tests share a generated picture and
 * a scratch folder, and most of them save through CImageFile and load the result back. The APP1
 * block and the JPEG quality are kept in the CImageFile object, so the tests about them make
 * several calls on one object. The FIFO test runs a second thread, which its helper must release
 * and join whether or not the load opened the pipe.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "CodecTestSupport.h"
#include "image/MemoryImage.h"
#include "imageio/CImageFile.h"
#include "imageio/ImageFormats.h"

using namespace codec_test;

namespace {

TEST(CImageFileFormat, FromExtension) {
  // Only the text after the last dot of the final path component counts, in any letter case and
  // with either slash as separator. `C:\my.photos\picture` has its dot in a folder and gives
  // FormatAuto; `photo.jpg.bak` is judged by `bak`.
  const struct {
    const char* path;
    ImageFormat format;
  } cases[] = {
      {"/photos/IMG_0001.JPG", FormatJpeg},
      {"C:\\Photos\\IMG_0001.JPG", FormatJpeg},
      {"C:\\my.photos\\picture", FormatAuto},
      {"a/b/c.Tiff", FormatTiff},
      {"x.jpeg", FormatJpeg},
      {"x.png", FormatPng},
      {"x.bmp", FormatBmp},
      {"x.tif", FormatTiff},
      {"x.tga", FormatTga},
      {"x.PcX", FormatPcx},
      {".png", FormatPng},
      {"noextension", FormatAuto},
      {"/my.photos/picture", FormatAuto},
      {"x.jpe", FormatAuto},
      {"x.gif", FormatAuto},
      {"x.", FormatAuto},
      {"photo.jpg.bak", FormatAuto},
      {"x.ico", FormatAuto},
      {"x.ppm", FormatAuto},
      {"", FormatAuto},
  };
  const CImageFile file;
  for (const auto& c : cases) {
    EXPECT_EQ(file.FormatFromExtension(c.path), c.format) << c.path;
  }
}

TEST(CImageFileFormat, EnumeratesEveryFormatInOrder) {
  std::vector<int> seen;
  CImageFile file;
  EXPECT_TRUE(file.EnumerateFormats(
      [](ImageFormat format, void* context) {
        // The callback captures nothing and reaches the vector through the context pointer, so
        // this cast must match the type of `seen`.
        static_cast<std::vector<int>*>(context)->push_back(format);
      },
      &seen));
  // The order is the one reported, not ascending: 9 comes before 8.
  EXPECT_EQ(seen, (std::vector<int>{0, 2, 3, 7, 9, 8, 11, 12}));
  EXPECT_TRUE(file.ReservedHook(nullptr));
}

class CImageFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(picture_.Create(47, 33, Rgb, Depth8u, TopDown));
    // Smooth gradients keep the JPEG loss small enough for the tolerance below; the Exact pattern
    // jumps between neighbours.
    Fill(picture_, Pattern::Smooth);
  }

  ScratchFolder folder_;
  MemoryImage picture_;
};

// Every codec through the one entry point: the extension picks it, its reader returns
// the picture its writer wrote, from each channel order the format's row says it writes.
TEST_F(CImageFileTest, EachFormatRoundTripsByExtension) {
  const struct {
    const char* name;
    int64_t tolerance;
  } cases[] = {{"out.bmp", 0}, {"out.jpg", 8}, {"out.png", 0},
               {"out.tif", 0}, {"out.pcx", 0}, {"out.tga", 0}};
  MemoryImage bgr;
  bgr.CopyFrom(picture_);
  ASSERT_TRUE(bgr.ConvertFormat(Bgr));
  for (const auto& c : cases) {
    const std::string path = folder_.File(c.name);
    CImageFile file;
    const ImageFormatRow* row = FindImageFormat(file.FormatFromExtension(path));
    ASSERT_NE(row, nullptr) << c.name;
    for (const MemoryImage* source : {&picture_, &bgr}) {
      // The format's own row decides whether a channel order is tried, so a format that does not
      // write Bgr is skipped, not failed.
      if (!row->writes(source->Format(), source->Depth())) continue;
      SCOPED_TRACE(std::string(c.name) + (source == &bgr ? " from blue-green-red" : ""));
      ASSERT_TRUE(file.Save(path, *source, FormatAuto, 95, 0));
      MemoryImage loaded;
      ASSERT_TRUE(file.Load(path, loaded, FormatAuto, 0));
      EXPECT_EQ(loaded.Format(), Rgb);
      // Both sources are compared with the Rgb picture, since a loaded image is Rgb even when it
      // was saved from Bgr.
      const int64_t difference = MaxDifference(picture_, loaded);
      // MaxDifference gives -1 for a different size or layout, which the upper bound alone would
      // let through.
      EXPECT_GE(difference, 0);
      EXPECT_LE(difference, c.tolerance);
    }
  }
}

TEST_F(CImageFileTest, CodesWithoutCodecFailWhateverTheFileHolds) {
  const std::string jpeg = folder_.File("a.jpg");
  CImageFile file;
  ASSERT_TRUE(file.Save(jpeg, picture_, FormatJpeg, 90, 0));
  // The file is a real JPEG with a matching extension, so falling back to its name or contents
  // would load it and fail the test. The codes 1, 4, 5 and 6 are gaps in the enumerated list, and
  // 13 and -1 lie outside it.
  for (const int code : {1, 4, 5, 6, 13, -1}) {
    SCOPED_TRACE(code);
    MemoryImage loaded;
    EXPECT_FALSE(file.Load(jpeg, loaded, static_cast<ImageFormat>(code), 0));
    const std::string out = folder_.File("out" + std::to_string(code) + ".jpg");
    EXPECT_FALSE(file.Save(out, picture_, static_cast<ImageFormat>(code), 90, 0));
    EXPECT_FALSE(Exists(out));
  }
  MemoryImage loaded;
  // FormatAuto with an extension that has no codec must fail too, without creating the file.
  EXPECT_FALSE(file.Save(folder_.File("out.gif"), picture_, FormatAuto, 90, 0));
  EXPECT_FALSE(Exists(folder_.File("out.gif")));
}

TEST_F(CImageFileTest, EveryLoadResetsTheJpegByProducts) {
  const std::string jpeg = folder_.File("a.jpg");
  const std::string png = folder_.File("a.png");
  CImageFile writer;
  writer.SetApp1Block({'E', 'x', 'i', 'f', 0, 0});
  ASSERT_TRUE(writer.Save(jpeg, picture_, FormatJpeg, 40, SaveWriteApp1));
  ASSERT_TRUE(writer.Save(png, picture_, FormatPng, 0, 0));
  // No codec takes this extension, so the second load fails, and the reset has to happen even
  // then.
  WriteBytes(folder_.File("scan.gif"), {'G', 'I', 'F'});

  for (const char* next : {"scan.gif", "a.png"}) {
    SCOPED_TRACE(next);
    CImageFile file;
    MemoryImage loaded;
    ASSERT_TRUE(file.Load(jpeg, loaded, FormatAuto, LoadKeepApp1 | LoadEstimateQuality));
    std::vector<uint8_t> block;
    file.GetApp1Block(block);
    // These two checks are fatal because the reset below proves nothing unless the first load
    // filled both values.
    ASSERT_EQ(block.size(), 6u);
    ASSERT_EQ(file.GetJpegQuality(), 40);

    EXPECT_EQ(file.Load(folder_.File(next), loaded, FormatAuto, LoadKeepApp1),
              std::string(next) == "a.png");
    file.GetApp1Block(block);
    EXPECT_TRUE(block.empty());
    // 90 is what the object reports without an estimate; the 40 of the first load must not
    // survive.
    EXPECT_EQ(file.GetJpegQuality(), 90);
  }
}

TEST_F(CImageFileTest, SaveLeavesTheByProductsAlone) {
  CImageFile file;
  file.SetApp1Block({1, 2, 3});
  ASSERT_TRUE(file.Save(folder_.File("a.jpg"), picture_, FormatJpeg, 50, SaveWriteApp1));
  std::vector<uint8_t> block;
  file.GetApp1Block(block);
  // SaveWriteApp1 does not use up the block: the object still holds the same three bytes after the
  // save.
  EXPECT_EQ(block, (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(CImageFileTest, MissingFileFailsInEveryFormat) {
  for (const char* name : {"none.bmp", "none.jpg", "none.png", "none.tif", "none.pcx",
                           "none.tga"}) {
    MemoryImage loaded;
    CImageFile file;
    EXPECT_FALSE(file.Load(folder_.File(name), loaded, FormatAuto, LoadKeepApp1)) << name;
  }
}

// Feeds bytes into a FIFO from another thread, so that a reader that does read the FIFO
// gets a whole file instead of waiting forever.
class FifoFeeder {
 public:
  // The thread captures copies of the path and bytes, because the caller passes a temporary vector
  // that is gone once the constructor returns.
  FifoFeeder(const std::string& path, const std::vector<uint8_t>& bytes)
      : path_(path), thread_([path, bytes] {
          const int fifo = open(path.c_str(), O_WRONLY);  // waits for a reader
          if (fifo < 0) return;
          (void)!write(fifo, bytes.data(), bytes.size());  // fits in the pipe's buffer
          close(fifo);
        }) {}
  ~FifoFeeder() {
    // A feeder still waiting for a reader gets one, writes and ends.
    const int reader = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    // The reader stays open until the thread has ended. Closed earlier, it could be gone before
    // the thread reaches its open, which would then wait forever.
    thread_.join();
    if (reader >= 0) close(reader);
  }

 private:
  std::string path_;
  std::thread thread_;
};

// A FIFO or a folder named like a photograph is refused before anything is read: the load
// neither waits for a writer nor reads what one sends.
TEST_F(CImageFileTest, AFifoOrAFolderIsRefusedInEveryFormat) {
  // The feeder writes into a FIFO nobody reads any more; that must not end the test.
  const auto savedPipeHandler = std::signal(SIGPIPE, SIG_IGN);
  for (const char* extension : {"bmp", "jpg", "png", "tif", "pcx", "tga"}) {
    SCOPED_TRACE(extension);
    const std::string real = folder_.File(std::string("real.") + extension);
    CImageFile file;
    ASSERT_TRUE(file.Save(real, picture_, FormatAuto, 90, 0));
    const std::string fifo = folder_.File(std::string("pipe.") + extension);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    {
      // The inner block ends the feeder before the save below, so that save meets a FIFO with no
      // feeder at its other end. The bytes are a valid file of the format, so a load that did read
      // them could succeed and be noticed.
      FifoFeeder feeder(fifo, ReadBytes(real));
      MemoryImage loaded;
      EXPECT_FALSE(file.Load(fifo, loaded, FormatAuto, LoadKeepApp1));
      EXPECT_EQ(file.FailureReason(), "not a regular file");
    }
    EXPECT_FALSE(file.Save(fifo, picture_, FormatAuto, 90, 0));  // nor written to
    EXPECT_EQ(file.FailureReason(), "not a regular file");
    const std::string folder = folder_.File(std::string("folder.") + extension);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    MemoryImage loaded;
    EXPECT_FALSE(file.Load(folder, loaded, FormatAuto, LoadKeepApp1));
    EXPECT_EQ(file.FailureReason(), "not a regular file");
  }
  std::signal(SIGPIPE, savedPipeHandler);
}

}  // namespace
