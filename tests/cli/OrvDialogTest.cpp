// orv dialog: the host harness loads the module through its five entry points.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "../imageio/CodecTestSupport.h"
#include "OrvRunner.h"

namespace {

using codec_test::ScratchFolder;

TEST(OrvDialog, ReportsEachRunThatWasNotAccepted) {
  // No display: the module cannot show its dialog, and says so by ending the run.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("QT_QPA_PLATFORM");
  ScratchFolder folder;
  // The folder for the textures is made even though no run gives one.
  const std::string keep = folder.File("kept/textures");
  OrvRun run = RunOrv(folder.Path(), {"dialog", "--runs", "2", "--face", "4:3", "--keep", keep});
  EXPECT_EQ(run.status, 1);  // the last run was not accepted
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("orv: run 1 of 2 was not accepted: no display (DLLInitialization "
                         "returned -1; file \"\", 0 x 0, change_model 2)\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("orv: run 2 of 2 was not accepted: no display"), std::string::npos) << run.err;
  EXPECT_TRUE(std::filesystem::is_directory(keep));

  run = RunOrv(folder.Path(), {"dialog", "--runs", "2", "--json"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "{\"run\":1,\"accepted\":false,\"reason\":\"no display\"}\n"
            "{\"run\":2,\"accepted\":false,\"reason\":\"no display\"}\n");
}

TEST(OrvDialog, UsageAndLoadErrors) {
  ScratchFolder folder;
  const struct {
    std::vector<std::string> words;
    int status;
    const char* message;
  } cases[] = {
      {{"dialog", "--face", "4x3"}, 2, "orv: --face: expected W:H"},
      {{"dialog", "--face", "0:0"}, 2, "orv: --face: expected W:H of positive sides"},
      {{"dialog", "--face", "4:0"}, 2, "orv: --face: expected W:H of positive sides"},
      {{"dialog", "--runs", "0"}, 2, "orv: --runs: expected a positive number"},
      {{"dialog", "--frobnicate"}, 2, "unknown option"},
      {{"dialog", "--module", folder.File("missing.so")}, 1, "cannot load module"},
      {{"dialog", "--keep", folder.File("stdout")}, 1, "not a folder"},
      {{"dialog", "--keep", folder.File("stdout/under")}, 1, "cannot make the folder"},
  };
  for (const auto& c : cases) {
    const OrvRun run = RunOrv(folder.Path(), c.words);
    EXPECT_EQ(run.status, c.status) << c.words.back();
    EXPECT_EQ(run.out, "") << c.words.back();
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

}  // namespace
