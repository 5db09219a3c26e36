/*
 * Exercises replacing a file by way of a temporary one that takes the target's place only on
 * commit. The order is Begin, writing through TemporaryPath, then Commit; without a commit the
 * target stays as it was. The tests compare contents, inodes, modes and the folder's entries, for
 * temporary files without a name and with one. The two callbacks and the choice of unnamed files
 * are static settings of FileReplacement, so a test that changes them in this process sets them
 * back at its end.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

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
  // The stream is closed on return, so the text has left its buffer before Replace goes on to
  // Commit.
  void Put(const std::string& path, const std::string& text) const {
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream << text;
  }
  // A file that cannot be opened reads as empty text, so a comparison with non-empty text also
  // shows that the file exists.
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
  // Hidden files are listed too, so a forgotten temporary file shows up here. The names are sorted
  // because the iterator gives them in no fixed order.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Gives the nine permission bits only, or 0 where stat fails.
  static unsigned ModeOf(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 0777u : 0u;
  }
};

TEST_F(FileReplacementTest, CommitReplacesTheTargetWholeAndKeepsItsMode) {
  const std::string target = At("a.png");
  Put(target, "old content, longer than the new one");
  // A mode unlike the 0644 that new files get under the usual mask, so a kept mode can be told
  // from a fresh one.
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  ASSERT_TRUE(Replace(target, "new"));
  EXPECT_EQ(Get(target), "new");
  EXPECT_EQ(ModeOf(target), 0640u);
  EXPECT_EQ(Entries(), std::vector<std::string>{"a.png"});
}

// Holds the descriptors handed to KeepReleased. They are still open, so the test that finds them
// here has to close them.
std::vector<int> g_released;
void KeepReleased(int descriptor) { g_released.push_back(descriptor); }

// The file replaced is handed over still open, already without its name, and only once the
// target holds the new file; nothing is handed over where nothing was replaced.
TEST_F(FileReplacementTest, TheReplacedFileGoesToItsReleaserOnceRenamedOver) {
  const struct {
    const char* name;
    bool unnamed;
    bool existing;
  } cases[] = {
      {"unnamed, replacing", true, true},
      {"named, replacing", false, true},
      {"unnamed, new target", true, false},
  };
  FileReplacement::ReleaseReplacedFilesWith(KeepReleased);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileReplacement::UseUnnamedFiles(c.unnamed);
    g_released.clear();
    // Gives the targets ue, ne and ux: unnamed or named first, then existing or new. Each case so
    // has its own file, and ue is used again below.
    const std::string target = At(std::string(c.unnamed ? "u" : "n") + (c.existing ? "e" : "x"));
    struct stat old {};
    if (c.existing) {
      Put(target, "old");
      ASSERT_EQ(stat(target.c_str(), &old), 0);
    }
    ASSERT_TRUE(Replace(target, "new"));
    EXPECT_EQ(Get(target), "new");
    if (!c.existing) {
      EXPECT_TRUE(g_released.empty());
      continue;
    }
    ASSERT_EQ(g_released.size(), 1u);
    struct stat held {};
    ASSERT_EQ(fstat(g_released[0], &held), 0);
    // The same inode number as before the replacement proves that this is the old file. Its link
    // count of 0 shows that the rename took its last name, while the open descriptor still keeps
    // its data.
    EXPECT_EQ(held.st_ino, old.st_ino);
    EXPECT_EQ(held.st_nlink, 0u) << "the replaced file has no name left";
    EXPECT_EQ(close(g_released[0]), 0);
  }
  // An abandoned replacement leaves the target whole and hands nothing over.
  g_released.clear();
  {
    FileReplacement output(At("ue"));
    ASSERT_TRUE(output.Begin());
    Put(output.TemporaryPath(), "abandoned");
  }
  EXPECT_EQ(Get(At("ue")), "new");
  EXPECT_TRUE(g_released.empty());
  // Both settings outlive the test, so they are put back for the tests that run later in this
  // process.
  FileReplacement::ReleaseReplacedFilesWith(nullptr);
  FileReplacement::UseUnnamedFiles(true);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"ne", "ue", "ux"}));
}

// Filled by KeepSynced as g_released is by its callback, and the test again closes what it finds.
std::vector<int> g_synced;
void KeepSynced(int descriptor) { g_synced.push_back(descriptor); }

// Begin hands the early sync a descriptor of its own onto the new file: the file the
// target holds once committed, still open after the commit; an abandoned replacement
// leaves no file behind though that descriptor is still open.
TEST_F(FileReplacementTest, TheEarlySyncGetsItsOwnDescriptorOfTheNewFile) {
  FileReplacement::SyncNewFilesEarlyWith(KeepSynced);
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    FileReplacement::UseUnnamedFiles(unnamed);
    g_synced.clear();
    const std::string target = At(unnamed ? "u" : "n");
    Put(target, "old");
    ASSERT_TRUE(Replace(target, "new"));
    ASSERT_EQ(g_synced.size(), 1u);
    struct stat held {};
    struct stat named {};
    ASSERT_EQ(fstat(g_synced[0], &held), 0);
    ASSERT_EQ(stat(target.c_str(), &named), 0);
    // The descriptor was taken before the commit, yet it has the inode that the target's name
    // leads to afterwards, so the commit moved this very file into place and made no copy.
    EXPECT_EQ(held.st_ino, named.st_ino);
    // Closing succeeds only if the descriptor is still open, so this also shows that Commit did
    // not close it.
    EXPECT_EQ(close(g_synced[0]), 0);
    g_synced.clear();
    {
      FileReplacement output(target);
      ASSERT_TRUE(output.Begin());
      Put(output.TemporaryPath(), "abandoned");
    }
    ASSERT_EQ(g_synced.size(), 1u);
    // The replacement has been destroyed by now, and its own clean-up must not have closed this
    // descriptor either.
    EXPECT_EQ(close(g_synced[0]), 0);
    EXPECT_EQ(Get(target), "new");
  }
  FileReplacement::SyncNewFilesEarlyWith(nullptr);
  FileReplacement::UseUnnamedFiles(true);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"n", "u"}));
}

TEST_F(FileReplacementTest, ANewFileGetsThePlainModeUnderTheMask) {
  // The mask takes its bits from the plain 0666: 0666 without 027 is 0640. It holds for the whole
  // process, so it is restored before the first assertion, which would leave the test on failure.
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
    Put(output.TemporaryPath(), "half a");
    EXPECT_EQ(Entries(), std::vector<std::string>{"a.jpg"}) << "the new file has no name yet";
    output.Discard();
    // After Discard the same object can begin again. This second attempt is left to the
    // destructor, so both ways of giving up are covered.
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
  // The link's text is relative and counts from the link's own folder, not from the working
  // folder.
  ASSERT_EQ(symlink("real.png", link.c_str()), 0);
  ASSERT_TRUE(Replace(link, "new"));
  // A rename onto the link's own name would put a regular file in its place, so the replacement
  // has to work on the file the link leads to.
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
  // Opening a pipe for writing waits for a reader, and renaming over it would destroy it, so the
  // refusal has to come from the file's type.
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

// A writer killed half-way leaves the target whole and nothing beside it, by the unnamed
// file or, where the file system has none, by the hidden file that SIGINT and SIGTERM remove.
TEST_F(FileReplacementTest, AWriterKilledHalfWayLeavesNothingBehind) {
  // SIGKILL cannot be caught, so a named file could not be removed then; it is tried with the
  // unnamed file only.
  const struct {
    const char* name;
    int signal;
    bool unnamed;
  } cases[] = {
      {"SIGINT", SIGINT, true},   {"SIGTERM", SIGTERM, true},   {"SIGKILL", SIGKILL, true},
      {"SIGXFSZ", SIGXFSZ, true}, {"named SIGINT", SIGINT, false}, {"named SIGTERM", SIGTERM, false},
  };
  const std::string target = At("out.png");
  Put(target, "old");
  const std::string half(64 * 1024, 'h');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int ready[2];
    // Through this pipe the child reports that its file is half written, so the signal arrives at
    // a known point.
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    // The child leaves only by _exit or by a signal. A normal return would run the destructor,
    // whose clean-up would hide what is tested, and would go on with the parent's tests. The codes
    // 3, 4 and 5 tell which step went wrong.
    if (child == 0) {
      FileReplacement::UseUnnamedFiles(c.unnamed);
      RemoveUnfinishedFilesOnSignals();
      // SIGXFSZ dumps core by default, and a core file could turn up as an extra entry.
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      FileReplacement output(target);
      if (!output.Begin()) _exit(3);
      std::FILE* stream = std::fopen(output.TemporaryPath().c_str(), "wb");
      if (stream == nullptr || std::fwrite(half.data(), 1, half.size(), stream) != half.size() ||
          std::fflush(stream) != 0) {
        _exit(4);
      }
      if (c.signal == SIGXFSZ) {
        // The file may grow no further: the next write ends the process.
        const rlimit size{half.size(), half.size()};
        // The file already holds 65536 bytes, which is exactly the limit, so a further write
        // starts at the limit and raises SIGXFSZ.
        setrlimit(RLIMIT_FSIZE, &size);
        std::fwrite(half.data(), 1, half.size(), stream);
        std::fflush(stream);
        _exit(5);
      }
      (void)!write(ready[1], "r", 1);
      for (;;) pause();
    }
    ASSERT_GT(child, 0);
    // With the parent's writing end closed, the read below returns 0 if the child ends early,
    // instead of waiting for ever.
    close(ready[1]);
    char byte = 0;
    // In the SIGXFSZ case the child ends by itself and sends no byte.
    if (c.signal != SIGXFSZ) {
      ASSERT_EQ(read(ready[0], &byte, 1), 1);
      kill(child, c.signal);
    }
    close(ready[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A clean-up on a signal must still end the process by that signal, so that its parent sees
    // the true cause; a plain exit fails here.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), c.signal);
    EXPECT_EQ(Get(target), "old");
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.png"});
  }
}

// As root, a link planted in a shared sticky folder is followed only as the kernel's rule
// allows; the file it names is left alone otherwise.
TEST_F(FileReplacementTest, LinksInSharedFoldersAreFollowedOnlyWhereTheKernelWould) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link another owner";
  // Only has to differ from 0, the user this test runs as.
  constexpr uid_t kOther = 65534;
  // A link is refused only when its folder is both sticky and writable by everyone, and its owner
  // is neither the caller nor the folder's owner. The first row meets all of this; each later row
  // changes one condition and is followed.
  const struct {
    const char* name;
    mode_t folderMode;
    uid_t folderOwner;
    uid_t linkOwner;
    bool followed;
  } cases[] = {
      {"another user's link in a sticky shared folder", 01777, 0, kOther, false},
      {"the caller's own link", 01777, 0, 0, true},
      {"a folder that is not sticky", 0777, 0, kOther, true},
      {"a sticky folder only its owner writes", 01755, 0, kOther, true},
      {"the folder owner's link", 01777, kOther, kOther, true},
  };
  const std::string victim = At("victim.conf");
  const std::string shared = At("shared");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Put(victim, "root's own");
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chown(shared.c_str(), c.folderOwner, 0), 0);
    // The mask cuts the mode given to mkdir, so the exact bits, the sticky one included, are set
    // here.
    ASSERT_EQ(chmod(shared.c_str(), c.folderMode), 0);
    const std::string link = shared + "/out.png";
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    // lchown changes the link itself, where chown would follow it and give away the victim.
    ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    FileReplacement output(link);
    if (c.followed) {
      ASSERT_TRUE(output.Begin()) << output.Reason();
      Put(output.TemporaryPath(), "written");
      ASSERT_TRUE(output.Commit()) << output.Reason();
      EXPECT_EQ(Get(victim), "written");
    } else {
      EXPECT_FALSE(output.Begin());
      EXPECT_EQ(output.Reason(), "a link of another user in a shared sticky folder is not followed");
      EXPECT_EQ(Get(victim), "root's own");
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // The next case makes this folder anew, and mkdir fails on an existing one. remove_all deletes
    // the link without following it, so the victim stays.
    std::filesystem::remove_all(shared);
  }
}

}  // namespace
