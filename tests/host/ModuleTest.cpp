#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/resource.h>

#include <cstring>
#include <string>

#include "../ChildProcess.h"

namespace {

// Loads the built module as a host would and checks what its five entry points answer.
TEST(Module, LoadsAnswersAndUnloads) {
  char folder[] = "/tmp/orv-runtime-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  setenv("XDG_RUNTIME_DIR", folder, 1);

  void* module = dlopen(ORV_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  using Init = int (*)(int, int);
  using Name = const char* (*)();
  using Value = int (*)();
  auto init = reinterpret_cast<Init>(dlsym(module, "DLLInitialization"));
  auto name = reinterpret_cast<Name>(dlsym(module, "DLLGetTextureFileName"));
  auto width = reinterpret_cast<Value>(dlsym(module, "DLLGetTextureWidth"));
  auto height = reinterpret_cast<Value>(dlsym(module, "DLLGetTextureHeight"));
  auto change = reinterpret_cast<Value>(dlsym(module, "DLLIsChangeModel"));
  ASSERT_TRUE(init && name && width && height && change);

  // Getters never fail, also before any accepted run.
  ASSERT_NE(name(), nullptr);
  EXPECT_STREQ(name(), "");
  EXPECT_EQ(width(), 0);
  EXPECT_EQ(height(), 0);
  EXPECT_EQ(change(), 2);
  // Without a display the dialog cannot be shown: the run ends unaccepted instead of the
  // window system aborting the host, and a later run can try again. An X display that does
  // not answer counts as none.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("QT_QPA_PLATFORM");
  EXPECT_EQ(init(4, 3), -1);
  EXPECT_EQ(init(4, 3), -1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("DISPLAY", ":193", 1);
  EXPECT_EQ(init(4, 3), -1);
  unsetenv("QT_QPA_PLATFORM");
  unsetenv("DISPLAY");
  EXPECT_STREQ(name(), "");

  // The marker is a private lock file held with a shared lock while the module is loaded.
  const std::string marker = std::string(folder) + "/OrvMorvandel_1_0";
  struct stat info;
  ASSERT_EQ(stat(marker.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const int probe = open(marker.c_str(), O_RDONLY);
  ASSERT_GE(probe, 0);
  EXPECT_NE(flock(probe, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(flock(probe, LOCK_SH | LOCK_NB), 0);
  close(probe);

  EXPECT_EQ(dlclose(module), 0);
  // Unloading releases the marker.
  const int after = open(marker.c_str(), O_RDONLY);
  ASSERT_GE(after, 0);
  EXPECT_EQ(flock(after, LOCK_EX | LOCK_NB), 0);
  close(after);
  unlink(marker.c_str());
  rmdir(folder);
}

// A host that loads and unloads the module between uses keeps its descriptors.
TEST(Module, LoadUnloadCyclesLeakNoDescriptor) {
  char folder[] = "/tmp/orv-runtime-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  setenv("XDG_RUNTIME_DIR", folder, 1);
  const child_process::Ending ending = child_process::Run([] {
    const rlimit limit{64, 64};  // a leak of one per load ends the loop within 64 loads
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 2;
    for (int cycle = 0; cycle < 2000; ++cycle) {
      void* module = dlopen(ORV_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
      if (module == nullptr || dlclose(module) != 0) return 3;
    }
    const int file = open("/dev/null", O_RDONLY);
    if (file < 0) return 4;
    close(file);
    return 0;
  });
  EXPECT_TRUE(ending.exited);
  EXPECT_EQ(ending.status, 0);
  unlink((std::string(folder) + "/OrvMorvandel_1_0").c_str());
  rmdir(folder);
}

// A marker of ours left with a loose mode is made private again; without a runtime folder
// the marker in the shared temporary folder carries the user id, so each user has one.
TEST(Module, MarkerIsPrivateAndPerUser) {
  char folder[] = "/tmp/orv-runtime-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string loose = std::string(folder) + "/OrvMorvandel_1_0";
  const int created = open(loose.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(created, 0);
  ASSERT_EQ(fchmod(created, 0666), 0);
  close(created);
  setenv("XDG_RUNTIME_DIR", folder, 1);
  void* module = dlopen(ORV_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  struct stat info;
  ASSERT_EQ(stat(loose.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  dlclose(module);

  const char* savedTmpdir = std::getenv("TMPDIR");
  const std::string keepTmpdir = savedTmpdir ? savedTmpdir : "";
  unsetenv("XDG_RUNTIME_DIR");
  setenv("TMPDIR", folder, 1);
  module = dlopen(ORV_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  const std::string perUser = loose + "-" + std::to_string(geteuid());
  ASSERT_EQ(stat(perUser.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const int probe = open(perUser.c_str(), O_RDONLY);
  ASSERT_GE(probe, 0);
  EXPECT_NE(flock(probe, LOCK_EX | LOCK_NB), 0);
  close(probe);
  dlclose(module);
  if (savedTmpdir) setenv("TMPDIR", keepTmpdir.c_str(), 1); else unsetenv("TMPDIR");
  unlink(perUser.c_str());
  unlink(loose.c_str());
  rmdir(folder);
}

TEST(Module, MarkerNeverFollowsALink) {
  char folder[] = "/tmp/orv-runtime-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string target = std::string(folder) + "/victim";
  const std::string marker = std::string(folder) + "/OrvMorvandel_1_0";
  ASSERT_EQ(symlink(target.c_str(), marker.c_str()), 0);
  setenv("XDG_RUNTIME_DIR", folder, 1);
  void* module = dlopen(ORV_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  struct stat info;
  EXPECT_NE(stat(target.c_str(), &info), 0);  // the link's target was not created
  dlclose(module);
  unlink(marker.c_str());
  rmdir(folder);
}

}  // namespace
