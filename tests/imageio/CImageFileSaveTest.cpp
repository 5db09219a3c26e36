// Saving never destroys what it replaces: a write that fails (a full disk) leaves the old
// file, and writers racing for one file leave one whole picture.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "../ChildProcess.h"
#include "CodecTestSupport.h"
#include "image/MemoryImage.h"
#include "imageio/CImageFile.h"

using namespace codec_test;

namespace {

struct FormatCase {
  const char* name;
  ImageFormat format;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

const FormatCase kFormats[] = {
    {"bmp", FormatBmp}, {"jpg", FormatJpeg}, {"png", FormatPng},
    {"tif", FormatTiff}, {"pcx", FormatPcx}, {"tga", FormatTga},
};

// Noise, so that its file in any format is far larger than the file size limit below; the
// first sample of every row tells its writer.
MemoryImage LargePicture(int shade, int width = 160, int height = 120) {
  MemoryImage image;
  EXPECT_TRUE(image.Create(width, height, Rgb, Depth8u, TopDown));
  uint32_t state = 12345;
  for (int y = 0; y < image.Height(); ++y) {
    uint8_t* row = image.PictureRow(y);
    for (int i = 0; i < 3 * image.Width(); ++i) {
      state = state * 1664525u + 1013904223u;
      row[i] = static_cast<uint8_t>(state >> 24);
    }
    row[0] = static_cast<uint8_t>(shade);
  }
  return image;
}

std::vector<std::string> Entries(const ScratchFolder& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class SaveFailureTest : public ::testing::TestWithParam<FormatCase> {};

// The disk fills up after a few kilobytes: the write fails with EFBIG instead of the signal.
bool SaveOnFullDisk(const std::string& path, ImageFormat format) {
  const child_process::Ending ending = child_process::Run([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    const MemoryImage image = LargePicture(1);
    CImageFile file;
    return file.Save(path, image, format, 100, 0) ? 1 : 0;
  });
  return ending.exited && ending.status == 0;
}

TEST_P(SaveFailureTest, AFullDiskLeavesTheOldFileAndNothingElse) {
  const ScratchFolder folder;
  const std::string target = folder.File(std::string("photo.") + GetParam().name);
  const std::vector<uint8_t> before = {'o', 'l', 'd'};
  WriteBytes(target, before);
  EXPECT_TRUE(SaveOnFullDisk(target, GetParam().format));
  EXPECT_EQ(ReadBytes(target), before);
  EXPECT_EQ(Entries(folder), std::vector<std::string>{std::string("photo.") + GetParam().name});
}

TEST_P(SaveFailureTest, AFullDiskLeavesALinkAndTheFileItNames) {
  const ScratchFolder folder;
  const std::string real = folder.File("real.dat");
  const std::string link = folder.File(std::string("link.") + GetParam().name);
  const std::vector<uint8_t> before = {'o', 'l', 'd'};
  WriteBytes(real, before);
  ASSERT_EQ(symlink("real.dat", link.c_str()), 0);
  EXPECT_TRUE(SaveOnFullDisk(link, GetParam().format));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadBytes(real), before);
  EXPECT_EQ(Entries(folder).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, SaveFailureTest, ::testing::ValuesIn(kFormats),
                         CaseName());

// Writers of one file started together: each reports success and the file is always one
// writer's whole picture.
class ParallelSaveTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ParallelSaveTest, TheFileIsOneWritersWholePicture) {
  constexpr int kWriters = 8;
  constexpr int kSavesEach = 4;
  constexpr int kSide = 512;  // files large enough to be written in many pieces
  const ScratchFolder folder;
  const std::string target = folder.File(std::string("out.") + GetParam().name);
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(gate[1]);
      char byte = 0;
      (void)!read(gate[0], &byte, 1);  // returns once the gate is closed: all start together
      const MemoryImage image = LargePicture(w * 30, kSide, kSide);
      CImageFile file;
      int failures = 0;
      for (int s = 0; s < kSavesEach; ++s) {
        if (!file.Save(target, image, GetParam().format, 100, 0)) ++failures;
      }
      _exit(failures);
    }
    writers.push_back(child);
  }
  close(gate[0]);
  close(gate[1]);
  for (const pid_t child : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  MemoryImage loaded;
  CImageFile file;
  ASSERT_TRUE(file.Load(target, loaded, GetParam().format, 0));
  const int shade = ReadSample(loaded, 0, 0, 0);
  ASSERT_EQ(shade % 30, 0);
  EXPECT_EQ(MaxDifference(loaded, LargePicture(shade, kSide, kSide)), 0);
  EXPECT_EQ(Entries(folder), std::vector<std::string>{std::string("out.") + GetParam().name});
}

// Lossless formats, so that the picture found tells its writer.
INSTANTIATE_TEST_SUITE_P(LosslessWriters, ParallelSaveTest,
                         ::testing::Values(FormatCase{"bmp", FormatBmp},
                                           FormatCase{"png", FormatPng},
                                           FormatCase{"tif", FormatTiff}),
                         CaseName());

}  // namespace
