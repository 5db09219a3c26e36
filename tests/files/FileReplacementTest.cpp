#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ScratchFolderTest.h"
#include "files/FileReplacement.h"

namespace {

class FileReplacementTest : public ScratchFolderTest {
 protected:
  void Put(const std::string& path, const std::string& text) const {
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream << text;
  }
  std::string Get(const std::string& path) const {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  }
  // Writes text through a replacement of target and commits it.
  bool Replace(const std::string& target, const std::string& text) const {
    FileReplacement output(target);
    if (!output.Begin()) return false;
    Put(output.TemporaryPath(), text);
    return output.Commit();
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static unsigned ModeOf(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 0777u : 0u;
  }
};

TEST_F(FileReplacementTest, CommitReplacesTheTargetWholeAndKeepsItsMode) {
  const std::string target = At("a.png");
  Put(target, "old content, longer than the new one");
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  ASSERT_TRUE(Replace(target, "new"));
  EXPECT_EQ(Get(target), "new");
  EXPECT_EQ(ModeOf(target), 0640u);
  EXPECT_EQ(Entries(), std::vector<std::string>{"a.png"});
}

TEST_F(FileReplacementTest, ANewFileGetsThePlainModeUnderTheMask) {
  const mode_t saved = umask(027);
  const bool replaced = Replace(At("new.bmp"), "x");
  umask(saved);
  ASSERT_TRUE(replaced);
  EXPECT_EQ(ModeOf(At("new.bmp")), 0640u);
}

TEST_F(FileReplacementTest, DiscardOrDestructionLeavesTheTargetAndNoOtherFile) {
  const std::string target = At("a.jpg");
  Put(target, "photograph");
  {
    FileReplacement output(target);
    ASSERT_TRUE(output.Begin());
    EXPECT_EQ(std::filesystem::path(output.TemporaryPath()).parent_path(), root_);
    Put(output.TemporaryPath(), "half a");
    output.Discard();
    EXPECT_TRUE(output.Begin());
    Put(output.TemporaryPath(), "half b");
  }
  EXPECT_EQ(Get(target), "photograph");
  EXPECT_EQ(Entries(), std::vector<std::string>{"a.jpg"});
}

TEST_F(FileReplacementTest, ALinkIsWrittenThroughAndStaysALink) {
  const std::string real = At("real.png");
  const std::string link = At("link.png");
  Put(real, "old");
  ASSERT_EQ(symlink("real.png", link.c_str()), 0);
  ASSERT_TRUE(Replace(link, "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(Get(real), "new");
  {
    FileReplacement abandoned(link);
    ASSERT_TRUE(abandoned.Begin());
  }
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(Get(real), "new");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"link.png", "real.png"}));
}

TEST_F(FileReplacementTest, WhatIsNotARegularFileIsRefusedUntouched) {
  ASSERT_EQ(mkfifo(At("pipe.jpg").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(At("folder.jpg").c_str(), 0700), 0);
  for (const char* name : {"pipe.jpg", "folder.jpg"}) {
    SCOPED_TRACE(name);
    FileReplacement output(At(name));
    EXPECT_FALSE(output.Begin());
    EXPECT_EQ(output.Reason(), "not a regular file");
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"folder.jpg", "pipe.jpg"}));
  FileReplacement missingFolder(At("missing/a.jpg"));
  EXPECT_FALSE(missingFolder.Begin());
  EXPECT_FALSE(missingFolder.Reason().empty());
}

}  // namespace
