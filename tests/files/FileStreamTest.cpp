/*
 * Runs FileStream on real files in a new folder for each test, and prepares and checks most
 * contents with plain C calls so that the class does not vouch for itself. Reading, writing and
 * seeking need an open stream, while Rename, Remove and CopyTo work on the path without one. A
 * stream carries its position and error state from one check to the next, so the order of calls
 * within a test matters.
 */
#include <gtest/gtest.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/FileStream.h"

namespace {

// A result other than 0 would stop nftw's walk, so the first entry that cannot be removed ends the
// clean-up.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }

// A fresh folder under the temporary folder, removed with its contents afterwards.
class FileStreamTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the name it chose over the X's, so this must be an array that can be changed.
    char pattern[] = "/tmp/orv-filestream-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  // FTW_DEPTH visits a folder after its contents, since only an empty folder can be removed.
  // FTW_PHYS keeps the walk from following links out of the folder.
  void TearDown() override { nftw(root_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

  FilePath At(const std::string& name) const { return FilePath(root_ + "/" + name); }
  void WriteBytes(const std::string& name, const std::string& bytes) const {
    std::FILE* file = std::fopen(At(name).CStr(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
  }
  std::string ReadBytes(const FilePath& path) const {
    std::string bytes;
    std::FILE* file = std::fopen(path.CStr(), "rb");
    // Tells a file that is not there from an empty one.
    if (!file) return "<missing>";
    // c is an int so that the byte 0xff, which the tests write, is not taken for EOF.
    for (int c; (c = std::fgetc(file)) != EOF;) bytes += static_cast<char>(c);
    std::fclose(file);
    return bytes;
  }

  std::string root_;
};

TEST_F(FileStreamTest, WriteReadAndPosition) {
  // The length is given because the text holds a zero byte, which would end it early. The eight
  // bytes sit at positions 0 to 7, with b at 3, c at 5 and 0xff at 7.
  const std::string bytes("a\r\nb\0c\n\xff", 8);
  {
    FileStream stream(At("data"));
    ASSERT_TRUE(stream.Open("wb"));
    ASSERT_TRUE(stream.Write(bytes.data(), bytes.size()));
    stream.Flush();
    EXPECT_TRUE(stream.Close());
    EXPECT_FALSE(stream.IsOpen());
  }
  EXPECT_EQ(ReadBytes(At("data")), bytes);

  // Text and binary modes read the same bytes on this platform.
  for (const char* mode : {"r", "rb", "rt"}) {
    FileStream stream(At("data"));
    ASSERT_TRUE(stream.Open(mode)) << mode;
    char buffer[16] = {};
    size_t count = 0;
    stream.Read(buffer, sizeof buffer, count);
    EXPECT_EQ(std::string(buffer, count), bytes) << mode;
  }

  FileStream stream(At("data"));
  ASSERT_TRUE(stream.Open("rb"));
  ASSERT_TRUE(stream.Seek(3));
  // Size must leave the position alone, which Tell confirms next.
  EXPECT_EQ(stream.Size(), 8);
  EXPECT_EQ(stream.Tell(), 3);
  char c = 0;
  size_t count = 0;
  stream.Read(&c, 1, count);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(c, 'b');
  // Reading b moved the position to 4; one more step passes the zero byte and reaches c at 5.
  ASSERT_TRUE(stream.SeekFromCurrent(1));
  stream.Read(&c, 1, count);
  EXPECT_EQ(c, 'c');
  ASSERT_TRUE(stream.SeekFromEnd(-1));
  stream.Read(&c, 1, count);
  EXPECT_EQ(c, '\xff');
  stream.Read(&c, 1, count);
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(stream.Seek(-1));
}

TEST_F(FileStreamTest, OpenChecksTheMode) {
  WriteBytes("data", "x");
  for (const char* mode : {"r", "r+", "rb", "r+b", "w", "w+", "wb", "a", "a+b"}) {
    // Modes that read need the file that exists, while each of the others gets a file of its own.
    const FilePath path = At(std::string("valid-") + (mode[0] == 'r' ? "data" : mode));
    FileStream stream(mode[0] == 'r' ? At("data") : path);
    EXPECT_TRUE(stream.Open(mode)) << mode;
  }
  // A mode starts with r, w or a, and neither b nor + may come twice. Several of these start with
  // w and could create the file if they reached the C library, so its absence shows that the check
  // comes first.
  for (const char* mode : {"", "x", "b", "+w", "wbb", "w+bb", "wbx", "r+b+"}) {
    FileStream stream(At("invalid"));
    EXPECT_FALSE(stream.Open(mode)) << mode;
    EXPECT_FALSE(At("invalid").IsFile()) << mode;
  }
  FileStream none(At("invalid"));
  EXPECT_FALSE(none.Open(nullptr));
  FileStream missing(At("missing"));
  EXPECT_FALSE(missing.Open("rb"));
  EXPECT_FALSE(missing.IsOpen());
}

TEST_F(FileStreamTest, CloseReportsAnErrorAndClosedStreamsRefuse) {
  WriteBytes("data", "abc");
  FileStream stream(At("data"));
  ASSERT_TRUE(stream.Open("rb"));
  EXPECT_FALSE(stream.Write("x", 1));
  EXPECT_TRUE(stream.HasError());
  // Closing reports the earlier failed write as well, so a caller who checks only Close still
  // learns of it.
  EXPECT_FALSE(stream.Close());

  // Nothing on a closed stream touches a null handle.
  EXPECT_FALSE(stream.Close());
  EXPECT_FALSE(stream.HasError());
  char buffer[4];
  // Starts at 99 to show that Read sets the count to 0 even on a closed stream.
  size_t count = 99;
  stream.Read(buffer, sizeof buffer, count);
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(stream.Write("x", 1));
  EXPECT_FALSE(stream.Seek(0));
  EXPECT_EQ(stream.Tell(), -1);
  EXPECT_EQ(stream.Size(), -1);
  bool ended = true;
  EXPECT_FALSE(stream.ReadLine(buffer, sizeof buffer, ended));
  std::string line;
  EXPECT_FALSE(stream.ReadWholeLine(line));
  stream.WriteLine("x");
  stream.Print("%d", 1);
}

TEST_F(FileStreamTest, ReadLineCutsAtLineEnds) {
  WriteBytes("text", "one\r\ntwo\nlongerline\nlast");
  FileStream stream(At("text"));
  ASSERT_TRUE(stream.Open("r"));
  char buffer[16];
  bool ended = false;
  ASSERT_TRUE(stream.ReadLine(buffer, sizeof buffer, ended));
  EXPECT_STREQ(buffer, "one");
  EXPECT_TRUE(ended);
  std::string text = "unchanged";
  // The line end is cut off whether it is \r\n, as before, or \n alone.
  ASSERT_TRUE(stream.ReadLine(text, 8, ended));
  EXPECT_EQ(text, "two");
  EXPECT_TRUE(ended);
  // At most size - 1 characters fit the buffer; the string form reads size characters.
  ASSERT_TRUE(stream.ReadLine(buffer, 5, ended));
  EXPECT_STREQ(buffer, "long");
  EXPECT_FALSE(ended);
  // The reads continue where the last one stopped: longerline comes as long, erl and ine.
  ASSERT_TRUE(stream.ReadLine(text, 3, ended));
  EXPECT_EQ(text, "erl");
  EXPECT_FALSE(ended);
  ASSERT_TRUE(stream.ReadLine(text, 16, ended));
  EXPECT_EQ(text, "ine");
  ASSERT_TRUE(stream.ReadLine(text, 16, ended));
  EXPECT_EQ(text, "last");
  // The last line has no line feed, so the read succeeds but the line is not reported as ended.
  EXPECT_FALSE(ended);
  text = "kept";
  EXPECT_FALSE(stream.ReadLine(text, 16, ended));
  EXPECT_EQ(text, "kept");
  // A buffer of size 0 has no room even for the closing zero.
  EXPECT_FALSE(stream.ReadLine(buffer, 0, ended));
}

TEST_F(FileStreamTest, ReadWholeLineJoinsChunks) {
  const std::string longLine(300, 'q');
  WriteBytes("text", longLine + "\n\ntail");
  FileStream stream(At("text"));
  ASSERT_TRUE(stream.Open("r"));
  std::string line;
  ASSERT_TRUE(stream.ReadWholeLine(line));
  EXPECT_EQ(line, longLine);
  // An empty line succeeds with empty text, so only the return value tells it from the end of the
  // file.
  ASSERT_TRUE(stream.ReadWholeLine(line));
  EXPECT_EQ(line, "");
  // The file ends before a line feed: false, with the text read so far.
  EXPECT_FALSE(stream.ReadWholeLine(line));
  EXPECT_EQ(line, "tail");
  EXPECT_FALSE(stream.ReadWholeLine(line));
  EXPECT_EQ(line, "");
}

TEST_F(FileStreamTest, FormattedWrites) {
  {
    FileStream stream(At("text"));
    ASSERT_TRUE(stream.Open("w"));
    stream.WriteLine("a b");
    stream.PrintLine("%d-%s", 7, "x");
    stream.Print("%.2f", 0.5);
    // Until the stream is closed the text may still be in its buffer, so the file is read only
    // afterwards.
    EXPECT_TRUE(stream.Close());
  }
  EXPECT_EQ(ReadBytes(At("text")), "a b\n7-x\n0.50");
}

TEST_F(FileStreamTest, RenameAndRemove) {
  WriteBytes("old", "abc");
  FileStream stream(At("old"));
  EXPECT_FALSE(stream.Rename(At("no/such/folder")));
  // The path changes only when the rename succeeds, so that the later Remove finds the file under
  // its new name.
  EXPECT_EQ(stream.Path().Text(), At("old").Text());
  ASSERT_TRUE(stream.Rename(At("new")));
  EXPECT_EQ(stream.Path().Text(), At("new").Text());
  EXPECT_FALSE(At("old").IsFile());
  EXPECT_EQ(ReadBytes(At("new")), "abc");
  EXPECT_TRUE(stream.Remove());
  EXPECT_FALSE(At("new").IsFile());
  EXPECT_FALSE(stream.Remove());
}

TEST_F(FileStreamTest, CopyToReplacesTargetAndRefusesItself) {
  // Larger than one copy chunk.
  std::string bytes(200000, '\0');
  // i * 7 alone repeats every 256 bytes. Adding i / 300 shifts the pattern along the file, so byte
  // 0 is 0 but byte 512 is 1, and a chunk copied to the wrong place is noticed.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 300);
  WriteBytes("source", bytes);
  // Longer than the source by 100000 bytes, so a target that was not emptied first would keep a
  // tail.
  WriteBytes("target", std::string(300000, 'z'));
  const FileStream stream(At("source"));
  ASSERT_TRUE(stream.CopyTo(At("target")));
  EXPECT_EQ(ReadBytes(At("target")), bytes);
  ASSERT_TRUE(stream.CopyTo(At("fresh")));
  EXPECT_EQ(ReadBytes(At("fresh")), bytes);

  // Copying a file onto itself, also by another name, must not empty it.
  EXPECT_FALSE(stream.CopyTo(At("source")));
  // A hard link is the same file under a second name, so comparing the paths would not notice it.
  ASSERT_EQ(link(At("source").CStr(), At("alias").CStr()), 0);
  EXPECT_FALSE(stream.CopyTo(At("alias")));
  EXPECT_EQ(ReadBytes(At("source")), bytes);

  EXPECT_FALSE(stream.CopyTo(At("no/such/folder")));
  EXPECT_FALSE(FileStream(At("missing")).CopyTo(At("other")));
  // A missing source must be found out before the target is created, or an empty file would be
  // left.
  EXPECT_FALSE(At("other").IsFile());
}

}  // namespace
