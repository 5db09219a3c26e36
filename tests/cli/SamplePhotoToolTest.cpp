// The sample photograph's generator: a usage line for help and for what is not a file name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../imageio/CodecTestSupport.h"
#include "OrvRunner.h"

namespace {

using codec_test::Exists;
using codec_test::ScratchFolder;

TEST(SamplePhotoTool, HelpAndOptionWordsGetTheUsageAndWriteNothing) {
  const ScratchFolder folder;
  const OrvRun help = RunProgram(ORV_SAMPLE_EXECUTABLE, folder.Path(), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: orv_sample_photo OUT.jpg\n", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
  const std::vector<std::vector<std::string>> wrong = {{}, {"-x"}, {"a.jpg", "b.jpg"}};
  for (const std::vector<std::string>& words : wrong) {
    const OrvRun run = RunProgram(ORV_SAMPLE_EXECUTABLE, folder.Path(), words);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "usage: orv_sample_photo OUT.jpg\n");
  }
  EXPECT_FALSE(Exists("--help"));  // in the working folder, where the name would land
  EXPECT_FALSE(Exists("-x"));

  const std::string photo = folder.File("facade.jpg");
  const OrvRun made = RunProgram(ORV_SAMPLE_EXECUTABLE, folder.Path(), {photo});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_TRUE(Exists(photo));
}

}  // namespace
