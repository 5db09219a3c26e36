/*
 * Checks how FilePath cuts, joins and resolves paths in two styles, and then what it does with
 * real files and folders. Two tables drive the parameterised tests, a row holding the input, the
 * style and the expected pieces. Windows-style paths are handled as text alone, so those tests run
 * on a system with other rules. The tests on the fixture work under root_, and some move the
 * process's working folder there, which decides where later relative paths lead.
 */
#include <gtest/gtest.h>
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
#include "files/FilePath.h"

namespace {

using W = PathStyle;

struct PartsCase {
  // Becomes the last part of the test's name, so it must be unique in its table and hold only
  // letters, digits and underscores, as GoogleTest requires.
  const char* description;
  PathStyle style;
  const char* path;
  const char* text;  // after normalising
  const char* folder;
  const char* fileName;
  const char* extension;
  const char* stem;
};

// The last dot of the file name divides stem from extension: archive.tar.gz gives archive.tar and
// gz, and .hidden gives an empty stem. A dot before the last separator does not count. A root
// keeps its separator as the folder, because C: without it would mean the drive's current folder;
// native style has no such rule, so C:/a.jpg gives the folder C:.
const PartsCase kParts[] = {
    {"WinFolder", W::Windows, "C:\\Photos\\a.jpg", "C:\\Photos\\a.jpg", "C:\\Photos", "a.jpg",
     "jpg", "a"},
    {"WinDriveRootKeepsBackslash", W::Windows, "C:\\a.jpg", "C:\\a.jpg", "C:\\", "a.jpg", "jpg",
     "a"},
    {"WinRootStays", W::Windows, "\\a.jpg", "\\a.jpg", "\\", "a.jpg", "jpg", "a"},
    {"WinNoFolder", W::Windows, "a.jpg", "a.jpg", "", "a.jpg", "jpg", "a"},
    {"WinSlashesNormalised", W::Windows, "C:/Photos/a.jpg", "C:\\Photos\\a.jpg", "C:\\Photos",
     "a.jpg", "jpg", "a"},
    {"WinDotInFolderOnly", W::Windows, "C:\\my.photos\\readme", "C:\\my.photos\\readme",
     "C:\\my.photos", "readme", "", "readme"},
    {"LastDotCounts", W::Windows, "archive.tar.gz", "archive.tar.gz", "", "archive.tar.gz", "gz",
     "archive.tar"},
    {"LeadingDot", W::Windows, ".hidden", ".hidden", "", ".hidden", "hidden", ""},
    {"NativeFolder", W::Native, "/home/u/a.jpg", "/home/u/a.jpg", "/home/u", "a.jpg", "jpg", "a"},
    {"NativeRootStays", W::Native, "/a.jpg", "/a.jpg", "/", "a.jpg", "jpg", "a"},
    {"NativeNoFolder", W::Native, "a.jpg", "a.jpg", "", "a.jpg", "jpg", "a"},
    {"NativeBackslashIsPartOfName", W::Native, "dir\\a.jpg", "dir\\a.jpg", "", "dir\\a.jpg", "jpg",
     "dir\\a"},
    {"NativeNoDriveRule", W::Native, "C:/a.jpg", "C:/a.jpg", "C:", "a.jpg", "jpg", "a"},
    {"NativeDotInFolderOnly", W::Native, "/my.photos/readme", "/my.photos/readme", "/my.photos",
     "readme", "", "readme"},
    {"NativeTrailingSeparator", W::Native, "/photos/", "/photos/", "/photos", "", "", ""},
};

class FilePathParts : public testing::TestWithParam<PartsCase> {};

TEST_P(FilePathParts, CutIntoPieces) {
  const PartsCase& c = GetParam();
  const FilePath path(c.path, c.style);
  EXPECT_EQ(path.Text(), c.text);
  EXPECT_EQ(path.Folder(), c.folder);
  EXPECT_EQ(path.FileName(), c.fileName);
  EXPECT_EQ(path.Extension(), c.extension);
  EXPECT_EQ(path.Stem(), c.stem);
}

INSTANTIATE_TEST_SUITE_P(Table, FilePathParts, testing::ValuesIn(kParts),
                         [](const testing::TestParamInfo<PartsCase>& info) {
                           return std::string(info.param.description);
                         });

struct JoinCase {
  const char* description;
  PathStyle style;
  const char* folder;
  const char* name;
  const char* extension;
  const char* expected;
};

const JoinCase kJoins[] = {
    {"WinFolderWithSeparator", W::Windows, "C:\\Photos\\", "a", "jpg", "C:\\Photos\\a.jpg"},
    {"WinExtensionWithDot", W::Windows, "C:\\Photos", "a", ".jpg", "C:\\Photos\\a.jpg"},
    {"WinTrailingSlashNotDoubled", W::Windows, "C:/Photos/", "a", "jpg", "C:\\Photos\\a.jpg"},
    {"WinNameOnly", W::Windows, "", "a", "", "a"},
    {"NativeFolderWithSeparator", W::Native, "/photos/", "a", "jpg", "/photos/a.jpg"},
    {"NativeExtensionWithDot", W::Native, "/photos", "a", ".jpg", "/photos/a.jpg"},
    {"NativeRoot", W::Native, "/", "a", "", "/a"},
    {"NativeBackslashIsNoSeparator", W::Native, "dir\\", "a", "", "dir\\/a"},
    {"NativeNameOnly", W::Native, "", "a", "", "a"},
};

class FilePathJoin : public testing::TestWithParam<JoinCase> {};

TEST_P(FilePathJoin, Result) {
  const JoinCase& c = GetParam();
  const FilePath joined = FilePath::Join(c.folder, c.name, c.extension, c.style);
  EXPECT_EQ(joined.Text(), c.expected);
  EXPECT_EQ(joined.Style(), c.style);
}

INSTANTIATE_TEST_SUITE_P(Table, FilePathJoin, testing::ValuesIn(kJoins),
                         [](const testing::TestParamInfo<JoinCase>& info) {
                           return std::string(info.param.description);
                         });

TEST(FilePath, SeparatorsAndAssignmentKeepTheStyle) {
  EXPECT_EQ(PathSeparator(), "/");
  EXPECT_EQ(PathSeparator(PathStyle::Windows), "\\");
  // The style is fixed at construction, even with an empty path. Assigning a text replaces the
  // path and normalises it by that style, so the slashes of a/b/c.jpg turn into backslashes.
  FilePath windows("", PathStyle::Windows);
  windows = "a/b/c.jpg";
  EXPECT_EQ(windows.Text(), "a\\b\\c.jpg");
  windows = std::string("d/e");
  EXPECT_EQ(windows.Text(), "d\\e");
  // Without a style given, the path is native and the backslash stays as it is.
  FilePath native;
  native = "a\\b/c";
  EXPECT_EQ(native.Text(), "a\\b/c");
  const FilePath copy = windows;
  EXPECT_EQ(copy.Style(), PathStyle::Windows);
}

TEST(FilePath, SplitFillsWhatIsAskedFor) {
  const FilePath path("/photos/a.b.jpg");
  std::string folder, name, extension;
  path.Split(&folder, &name, &extension);
  EXPECT_EQ(folder, "/photos");
  EXPECT_EQ(name, "a.b");
  EXPECT_EQ(extension, "jpg");
  // With no place given for the extension, it stays on the name, so the result is a.b.jpg and not
  // a.b.
  path.Split(nullptr, &name, nullptr);
  EXPECT_EQ(name, "a.b.jpg");
  path.Split(&folder, nullptr, nullptr);
  EXPECT_EQ(folder, "/photos");
}

// Lexical resolution of Windows-style paths; no file system is asked.
TEST(FilePath, FullPathWindowsStyle) {
  // A step up at the root is dropped instead of failing: \x\..\..\y goes to \, stays there, and
  // ends as \y. Doubled separators become one, while a separator at the end is kept.
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"C:\\a\\..\\b", "C:\\b"},     {"C:\\..", "C:\\"},          {"C:/a/./b/", "C:\\a\\b\\"},
      {"C:\\a\\\\b", "C:\\a\\b"},    {"\\x\\..\\..\\y", "\\y"},
  };
  for (const auto& c : cases) {
    FilePath path(c.path, PathStyle::Windows);
    // These paths all start at a root, so the empty base has no part in the result.
    ASSERT_TRUE(path.FullPath("")) << c.path;
    EXPECT_EQ(path.Text(), c.expected) << c.path;
  }
}

using FilePathFiles = ScratchFolderTest;

TEST_F(FilePathFiles, ChangeAndReadTheWorkingFolder) {
  EXPECT_FALSE(FilePath("").ChangeFolder());
  EXPECT_FALSE(FilePath(At("missing")).ChangeFolder());
  ASSERT_TRUE(FilePath(root_).ChangeFolder());
  FilePath current;
  ASSERT_TRUE(current.CurrentFolder());
  // This compares text, so root_ must be spelt as the system reports the working folder, with no
  // symbolic link in it.
  EXPECT_EQ(current.Text(), root_);
}

// Far longer than the 255 characters a fixed buffer would hold.
TEST_F(FilePathFiles, LongWorkingFolderIsReadWhole) {
  std::string deep = root_;
  for (int i = 0; i < 30; ++i) {
    // Each round adds 41 characters, so 30 rounds add 1230 to root_, past the 1200 checked below.
    // A single name has only 40, well within what file systems allow.
    deep += "/" + std::string(40, static_cast<char>('a' + i % 26));
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  }
  ASSERT_TRUE(FilePath(deep).ChangeFolder());
  FilePath current;
  ASSERT_TRUE(current.CurrentFolder());
  EXPECT_EQ(current.Text(), deep);
  EXPECT_GT(current.Text().size(), 1200u);
}

TEST_F(FilePathFiles, FilesAndFolders) {
  WriteFile("a.jpg");
  ASSERT_EQ(mkdir(At("sub").c_str(), 0700), 0);
  EXPECT_TRUE(FilePath(At("a.jpg")).IsFile());
  EXPECT_FALSE(FilePath(At("a.jpg")).IsFolder());
  EXPECT_TRUE(FilePath(At("sub")).IsFolder());
  EXPECT_FALSE(FilePath(At("sub")).IsFile());
  EXPECT_FALSE(FilePath(At("missing")).IsFile());
  EXPECT_FALSE(FilePath(At("missing")).IsFolder());

  EXPECT_FALSE(FilePath("").RemoveFile());
  EXPECT_FALSE(FilePath("").RemoveFolder());
  // The C library's remove would delete an empty folder too, so RemoveFile has to tell the two
  // apart.
  EXPECT_FALSE(FilePath(At("sub")).RemoveFile());
  EXPECT_TRUE(FilePath(At("a.jpg")).RemoveFile());
  EXPECT_FALSE(FilePath(At("a.jpg")).IsFile());
  EXPECT_TRUE(FilePath(At("sub")).RemoveFolder());
  EXPECT_FALSE(FilePath(At("sub")).IsFolder());
}

TEST_F(FilePathFiles, ListEntriesByPattern) {
  WriteFile("b.jpg");
  WriteFile("a.TXT");
  WriteFile("noext");
  ASSERT_EQ(mkdir(At("sub").c_str(), 0700), 0);
  // The stale entry shows that the list is emptied before it is filled; further down it shows the
  // same for a listing that fails.
  std::vector<FilePath> names = {FilePath("stale")};
  ASSERT_TRUE(FilePath(root_).ListEntries(names));
  // A folder is read in no fixed order, so the names are compared as a set. They come without
  // their folder, and the entries . and .. are left out.
  std::set<std::string> found;
  for (const FilePath& name : names) found.insert(name.Text());
  EXPECT_EQ(found, (std::set<std::string>{"a.TXT", "b.jpg", "noext", "sub"}));

  // The pattern ignores case, so *.txt finds a.TXT.
  ASSERT_TRUE(FilePath(root_).ListEntries(names, "*.txt"));
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].Text(), "a.TXT");

  names = {FilePath("stale")};
  EXPECT_FALSE(FilePath(At("missing")).ListEntries(names));
  EXPECT_TRUE(names.empty());
}

TEST_F(FilePathFiles, MakeFoldersCreatesOnlyFoldersFollowedByASeparator) {
  EXPECT_TRUE(FilePath("").MakeFolder());
  EXPECT_FALSE(FilePath("").MakeFolders());

  // What follows the last separator is taken for a file name: x/y/z makes x and x/y only. The
  // second call, with the separator at the end, adds z and takes the folders already there as no
  // error.
  ASSERT_TRUE(FilePath(At("x/y/z")).MakeFolders());
  EXPECT_TRUE(FilePath(At("x/y")).IsFolder());
  EXPECT_FALSE(FilePath(At("x/y/z")).IsFolder());
  ASSERT_TRUE(FilePath(At("x/y/z/")).MakeFolders());
  EXPECT_TRUE(FilePath(At("x/y/z")).IsFolder());

  // Relative to the working folder.
  ASSERT_TRUE(FilePath(root_).ChangeFolder());
  ASSERT_TRUE(FilePath("r/s/").MakeFolders());
  EXPECT_TRUE(FilePath(At("r/s")).IsFolder());

  WriteFile("file");
  // A regular file in the middle of the path cannot hold folders, so the call has to report
  // failure.
  EXPECT_FALSE(FilePath(At("file/inner/")).MakeFolders());
  EXPECT_TRUE(FilePath(At("single")).MakeFolder());
  // A single MakeFolder fails for a folder that exists, unlike MakeFolders, which passes over it.
  EXPECT_FALSE(FilePath(At("single")).MakeFolder());
}

TEST_F(FilePathFiles, FullPathResolvesAgainstBaseWithoutChangingFolder) {
  ASSERT_EQ(mkdir(At("base").c_str(), 0700), 0);
  const std::string base = At("base");
  // The base lies directly in root_, so ../../x climbs past root_ to its parent, which is root_
  // cut at its last slash.
  const std::string parent = root_.substr(0, root_.rfind('/'));
  const struct {
    const char* path;
    std::string expected;
  } cases[] = {
      {"a/./b/../c", base + "/a/c"},
      {"not/there.jpg", base + "/not/there.jpg"},
      {"d/", base + "/d/"},
      {"../../x", parent + "/x"},
      {"/p/q/../r", "/p/r"},
      {"/..", "/"},
  };
  for (const auto& c : cases) {
    FilePath path(c.path);
    ASSERT_TRUE(path.FullPath(base)) << c.path;
    EXPECT_EQ(path.Text(), c.expected) << c.path;
    // The working folder belongs to the whole process, so resolving against another base must
    // leave it alone.
    EXPECT_EQ(WorkingFolder(), saved_);
  }

  ASSERT_TRUE(FilePath(root_).ChangeFolder());
  // A relative base is itself resolved from the working folder: base becomes root_/base, and n
  // then lands in it.
  FilePath relativeBase("n");
  ASSERT_TRUE(relativeBase.FullPath("base"));
  EXPECT_EQ(relativeBase.Text(), base + "/n");
  FilePath againstWorking("m/../k");
  ASSERT_TRUE(againstWorking.FullPath(""));
  EXPECT_EQ(againstWorking.Text(), root_ + "/k");

  // The base has to exist, though the path resolved against it need not, as not/there.jpg shows
  // above. On failure the path keeps its text.
  FilePath unchanged("a");
  EXPECT_FALSE(unchanged.FullPath(At("missing")));
  EXPECT_EQ(unchanged.Text(), "a");
}

TEST(FilePath, ExecutablePathIsThisTest) {
  FilePath path;
  ASSERT_TRUE(path.ExecutablePath());
  // This is the name of the built test program, so it must follow any change of the build target's
  // name.
  EXPECT_EQ(path.FileName(), "files_FilePathTest");
  EXPECT_TRUE(path.IsFile());
}

}  // namespace
