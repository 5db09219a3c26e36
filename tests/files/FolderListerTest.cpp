/*
 * Runs FolderLister on real folders and compares the files, subfolders and base folder it gives,
 * as text, for several depths, patterns and unusual inputs. The fixture builds the same small tree
 * for each test. Where a folder holds several matching files, the expected list comes from a
 * second readdir pass over that folder, since the order of entries is up to the file system. That
 * comparison needs the folder to stay unchanged between the two passes.
 */
#include <gtest/gtest.h>
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "ScratchFolderTest.h"
#include "files/FolderLister.h"

namespace {

// The names in a folder in the order readdir returns them, without "." and "..".
std::vector<std::string> ReaddirOrder(const std::string& folder) {
  std::vector<std::string> names;
  DIR* directory = opendir(folder.c_str());
  // A folder that can't be opened gives the same empty list as one without entries.
  if (!directory) return names;
  while (const dirent* entry = readdir(directory)) {
    // Copied at once, because the next readdir call may overwrite the entry.
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(directory);
  return names;
}

std::vector<std::string> Texts(const std::vector<FilePath>& paths) {
  std::vector<std::string> texts;
  for (const FilePath& path : paths) texts.push_back(path.Text());
  return texts;
}

// A folder holding b.jpg, a.txt and sub/c.jpg; the working folder is checked and restored.
class FolderListerTest : public ScratchFolderTest {
 protected:
  void SetUp() override {
    // The base comes first: it sets root_, which the lines below build on.
    ScratchFolderTest::SetUp();
    WriteFile("b.jpg");
    WriteFile("a.txt");
    // Must exist before sub/c.jpg is written, as fopen creates no folders.
    ASSERT_EQ(mkdir((root_ + "/sub").c_str(), 0700), 0);
    WriteFile("sub/c.jpg");
  }
  void TearDown() override {
    // Checked before the base TearDown, which changes back to saved_ and would hide a working
    // folder left changed.
    EXPECT_EQ(WorkingFolder(), saved_);
    ScratchFolderTest::TearDown();
  }
  // The folder's own regular files as the lister should give them, in readdir's order.
  std::vector<std::string> ExpectedFiles(const std::string& folder, const std::string& prefix,
                                         const std::set<std::string>& files) const {
    std::vector<std::string> expected;
    for (const std::string& name : ReaddirOrder(folder)) {
      // Walking the folder and only looking names up in the set keeps readdir's order; walking the
      // set would give sorted names.
      if (files.count(name)) expected.push_back(prefix + name);
    }
    return expected;
  }
};

TEST_F(FolderListerTest, DepthOneListsOwnFilesAndSubfolders) {
  FolderLister lister;
  EXPECT_TRUE(lister.List("*", root_, 1));
  EXPECT_EQ(lister.BaseFolder().Text(), root_);
  EXPECT_EQ(Texts(lister.Files()), ExpectedFiles(root_, root_ + "/", {"a.txt", "b.jpg"}));
  EXPECT_EQ(Texts(lister.Folders()), std::vector<std::string>{root_ + "/sub"});
}

TEST_F(FolderListerTest, DepthTwoAddsSubfolderFilesAfterOwn) {
  FolderLister lister;
  EXPECT_TRUE(lister.List("*", root_, 2));
  std::vector<std::string> expected = ExpectedFiles(root_, root_ + "/", {"a.txt", "b.jpg"});
  // sub holds a single file, so its place at the end is certain without another readdir pass.
  expected.push_back(root_ + "/sub/c.jpg");
  EXPECT_EQ(Texts(lister.Files()), expected);
  EXPECT_EQ(Texts(lister.Folders()), std::vector<std::string>{root_ + "/sub"});
}

TEST_F(FolderListerTest, PatternSelectsFilesOnly) {
  FolderLister lister;
  // The upper-case pattern also shows that case is folded. Each folder has one match, so the order
  // can be written out.
  EXPECT_TRUE(lister.List("*.JPG", root_, 2));
  EXPECT_EQ(Texts(lister.Files()),
            (std::vector<std::string>{root_ + "/b.jpg", root_ + "/sub/c.jpg"}));
  // Subfolders are walked whatever the pattern.
  EXPECT_EQ(Texts(lister.Folders()), std::vector<std::string>{root_ + "/sub"});
}

TEST_F(FolderListerTest, EmptyFolderListsTheWorkingFolder) {
  ASSERT_EQ(chdir(root_.c_str()), 0);
  FolderLister lister;
  EXPECT_TRUE(lister.List("*", "", 1));
  // Read after the chdir, so that the last comparison shows List left the working folder where it
  // was.
  const std::string working = WorkingFolder();
  EXPECT_EQ(lister.BaseFolder().Text(), working);
  EXPECT_EQ(Texts(lister.Files()), ExpectedFiles(root_, working + "/", {"a.txt", "b.jpg"}));
  EXPECT_EQ(WorkingFolder(), working);
  // Without this step the check in TearDown would fail.
  ASSERT_EQ(chdir(saved_.c_str()), 0);
}

TEST_F(FolderListerTest, TrailingSeparatorIsNotDoubled) {
  FolderLister lister;
  EXPECT_TRUE(lister.List("b.jpg", root_ + "/", 1));
  EXPECT_EQ(Texts(lister.Files()), std::vector<std::string>{root_ + "/b.jpg"});
  EXPECT_EQ(Texts(lister.Folders()), std::vector<std::string>{root_ + "/sub"});
}

TEST_F(FolderListerTest, MissingFolderOrNoDepthListsNothing) {
  // In turn: no such folder, a file in place of a folder, and depths of zero and below. List
  // returns true for these too, so its result doesn't tell whether there was anything to list.
  for (const auto& [folder, depth] :
       {std::pair<std::string, int>{root_ + "/missing", 1}, {root_ + "/a.txt", 1}, {root_, 0},
        {root_, -1}}) {
    FolderLister lister;
    EXPECT_TRUE(lister.List("*", folder, depth)) << folder << " " << depth;
    EXPECT_TRUE(lister.Files().empty()) << folder << " " << depth;
    EXPECT_TRUE(lister.Folders().empty()) << folder << " " << depth;
  }
}

// A link counts as what it points to; a pipe would block whoever opens it as a picture.
TEST_F(FolderListerTest, OnlyRegularFilesAndFoldersAreListed) {
  const std::string folder = root_ + "/sub";
  ASSERT_EQ(symlink("c.jpg", (folder + "/link.jpg").c_str()), 0);
  ASSERT_EQ(symlink("nowhere.jpg", (folder + "/dangling.jpg").c_str()), 0);
  // Points back to root_, which holds sub, so following it without a depth limit would go round in
  // a circle.
  ASSERT_EQ(symlink("..", (folder + "/up").c_str()), 0);
  ASSERT_EQ(mkfifo((folder + "/pipe.jpg").c_str(), 0600), 0);
  FolderLister lister;
  EXPECT_TRUE(lister.List("*", folder, 1));
  EXPECT_EQ(Texts(lister.Files()), ExpectedFiles(folder, folder + "/", {"c.jpg", "link.jpg"}));
  EXPECT_EQ(Texts(lister.Folders()), std::vector<std::string>{folder + "/up"});
}

}  // namespace
