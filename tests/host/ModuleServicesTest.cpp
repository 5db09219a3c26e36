/*
 * Checks the platform services against the real file system and a real child process. Each test
 * gets a fresh folder, removed afterwards, and builds its files, its missing paths and a fake
 * desktop handler inside it. Tests that redirect TMPDIR or PATH restore them before ending,
 * because the environment is shared by the whole process.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/ModuleServices.h"

namespace {

class ModuleServicesTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orv-services-XXXXXX";
    // mkdtemp writes the final name over the X's, so the pattern has to be a writable array.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string folder_;
};

TEST_F(ModuleServicesTest, UniqueFilesArePrivateAndNew) {
  const std::string a = platform::CreateUniqueFile(folder_, "Orv");
  const std::string b = platform::CreateUniqueFile(folder_, "Orv");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a, b);
  EXPECT_EQ(a.rfind(folder_ + "/Orv", 0), 0u);
  struct stat info;
  ASSERT_EQ(stat(a.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_size, 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(platform::DeleteFile(a));
  EXPECT_FALSE(platform::DeleteFile(a));
  EXPECT_TRUE(platform::CreateUniqueFile(folder_ + "/missing", "Orv").empty());
}

TEST_F(ModuleServicesTest, TemporaryFolderFollowsTmpdirWhenItIsAFolder) {
  const char* saved = std::getenv("TMPDIR");
  // Copied before setenv, which may invalidate the pointer from getenv; later that pointer only
  // tells set from unset.
  const std::string keep = saved ? saved : "";
  setenv("TMPDIR", folder_.c_str(), 1);
  EXPECT_EQ(platform::TemporaryFolder(), folder_);
  setenv("TMPDIR", (folder_ + "/missing").c_str(), 1);
  EXPECT_EQ(platform::TemporaryFolder(), "/tmp");
  if (saved) setenv("TMPDIR", keep.c_str(), 1); else unsetenv("TMPDIR");
}

// The help file goes to the desktop's handler as one argument, whatever it holds.
TEST_F(ModuleServicesTest, HelpFileIsHandedToTheDesktopHandler) {
  const std::string handler = folder_ + "/xdg-open";
  {
    // The inner scope closes the script before it is run: Linux refuses to execute a file still
    // open for writing.
    std::ofstream script(handler);
    // A bar follows each argument, so a name split in two would show two bars. The rename makes
    // the result appear only when complete.
    script << "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n";
  }
  ASSERT_EQ(chmod(handler.c_str(), 0700), 0);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (folder_ + ":" + path).c_str(), 1);
  const std::string help = "/opt/a b;$(rm -rf x)/module.chm";
  EXPECT_TRUE(platform::OpenHelpFile(help, 0));
  setenv("PATH", path.c_str(), 1);
  // Nothing is left for this process to reap, even while the handler still runs.
  errno = 0;
  // A child still running would give 0 here, and an ended one its process id.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);

  std::string arguments;
  for (int i = 0; i < 500 && arguments.empty(); ++i) {
    std::ifstream in(handler + ".args");
    std::stringstream text;
    text << in.rdbuf();
    arguments = text.str();
    if (arguments.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(arguments, help + "|");
  EXPECT_FALSE(platform::OpenHelpFile("", 0));
}

}  // namespace
