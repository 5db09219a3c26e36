// Rules every orv command keeps: guess refuses what texture refuses, no output over its own
// input, no format that the output's name belies, notes that name the photograph.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../imageio/CodecTestSupport.h"
#include "OrvRunner.h"
#include "SamplePhoto.h"
#include "image/MemoryImage.h"
#include "imageio/CImageFile.h"

using namespace codec_test;

namespace {

namespace fs = std::filesystem;

// Runs several orv commands on the same photograph and checks that they agree in what they refuse,
// in their exit status and in their messages. Each test starts with a scratch folder of its own
// and a fresh sample photograph whose wall corners are known. Status 1 stands for corners that
// cannot be used, status 2 for a command line that is refused. Most checks compare the whole of
// standard error and then look at the disk, to see that a refused command wrote nothing.
class CommandRulesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(WriteSamplePhoto(photo_, wall_)); }

  OrvRun Orv(const std::vector<std::string>& words) { return RunOrv(folder_.Path(), words); }
  // The option word followed by the four points as X,Y words, ready to be joined to a command.
  std::vector<std::string> WallCorners() const {
    std::vector<std::string> values = {"--corners"};
    for (const Point& p : wall_) values.push_back(std::to_string(p.x) + "," + std::to_string(p.y));
    return values;
  }
  static std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  // Must stay declared before photo_, whose initial value is built from it; members are
  // initialized in the order of declaration.
  ScratchFolder folder_;
  const std::string photo_ = folder_.File("facade.jpg");
  Point wall_[4];
};

TEST_F(CommandRulesTest, GuessRefusesTheCornersTextureRefusesInTheSameWords) {
  const std::string out = folder_.File("wall.png");
  // Each set fails to make a proper quadrilateral: points that coincide, points on one line, or a
  // corner that turns inward.
  const struct {
    const char* name;
    std::vector<std::string> corners;
  } cases[] = {
      {"all equal", {"300,300", "300,300", "300,300", "300,300"}},
      {"two equal", {"100,100", "100,100", "900,120", "500,700"}},
      {"on one line", {"10,10", "100,100", "200,200", "300,300"}},
      {"three on one line", {"100,100", "500,100", "900,100", "500,700"}},
      {"a dart", {"10,10", "300,10", "160,60", "10,250"}},
  };
  for (const auto& c : cases) {
    const OrvRun guess = Orv(Join({"guess", photo_, "--json", "--corners"}, c.corners));
    const OrvRun texture = Orv(Join({"texture", photo_, "--json", "-o", out, "--corners"}, c.corners));
    EXPECT_EQ(guess.status, 1) << c.name;
    EXPECT_EQ(texture.status, 1) << c.name;
    EXPECT_TRUE(guess.out.empty()) << c.name << ": " << guess.out;
    EXPECT_TRUE(texture.out.empty()) << c.name;
    EXPECT_EQ(guess.err.rfind("orv: " + photo_ + ": ", 0), 0u) << c.name << ": " << guess.err;
    // Equal text, not just equal status, so a reason worded differently in one command fails here.
    EXPECT_EQ(guess.err, texture.err) << c.name;
    EXPECT_FALSE(fs::exists(out)) << c.name;
  }
}

TEST_F(CommandRulesTest, NoCommandWritesOverItsOwnInput) {
  const std::vector<uint8_t> photo = ReadBytes(photo_);
  // Two more names for the same file: the symbolic link is found by following it, the hard link
  // only by the file's identity.
  ASSERT_EQ(symlink(photo_.c_str(), folder_.File("symbolic.jpg").c_str()), 0);
  ASSERT_EQ(link(photo_.c_str(), folder_.File("hard.jpg").c_str()), 0);
  // The folder has to exist, or the path that goes through it and back up would not resolve.
  fs::create_directory(folder_.File("sub"));
  for (const std::string& output :
       {photo_, folder_.File("symbolic.jpg"), folder_.File("hard.jpg"), folder_.File("sub/../facade.jpg")}) {
    OrvRun run = Orv(Join({"texture", photo_, "-o", output}, WallCorners()));
    EXPECT_EQ(run.status, 2) << output;
    EXPECT_EQ(run.err, "orv: " + output + ": the output is the photograph itself\n");
    run = Orv({"convert", photo_, output});
    EXPECT_EQ(run.status, 2) << output;
    EXPECT_EQ(run.err, "orv: " + output + ": the output is the input itself\n");
    // Checked after both commands, since a refusal that came after the output was opened would
    // already have emptied the photograph.
    EXPECT_EQ(ReadBytes(photo_), photo) << output;
  }
  // A copy is another file.
  fs::copy_file(photo_, folder_.File("copy.jpg"));
  // The copy exists already and has the same contents, yet writing over it is allowed.
  EXPECT_EQ(Orv(Join({"texture", photo_, "-o", folder_.File("copy.jpg")}, WallCorners())).status, 0);
}

TEST_F(CommandRulesTest, AFormatTheOutputsExtensionBeliesIsAUsageError) {
  const struct {
    std::string output;
    const char* format;
    // The expected exit status; 0 also means that the output file must exist afterwards, and 2
    // that it must not.
    int status;
  } cases[] = {
      {"a.png", "jpeg", 2},
      {"a.jpg", "png", 2},
      {"a.pcx", "bmp", 2},  // a format orv texture does not write is still a claim
      {"a.JPEG", "jpeg", 0},
      {"a.tif", "tiff", 0},
      {"a.texture", "png", 0},  // no image format's extension: --format names it
  };
  for (const auto& c : cases) {
    const std::string out = folder_.File(c.output);
    const OrvRun run = Orv(Join({"texture", photo_, "-o", out, "--format", c.format}, WallCorners()));
    EXPECT_EQ(run.status, c.status) << c.output << ": " << run.err;
    EXPECT_EQ(fs::exists(out), c.status == 0) << c.output;
    if (c.status != 0) {
      // The message quotes the extension as the user typed it; substr(1) drops the dot that the
      // literal before it already holds.
      EXPECT_EQ(run.err, "orv: " + out + ": --format " + c.format + " disagrees with the extension '." +
                             fs::path(c.output).extension().string().substr(1) + "'\n");
    }
  }
}

// An Exif block whose Exif directory lies past its end: the reader says so and goes on.
TEST_F(CommandRulesTest, ExifDiagnosticsAreNotesNamingThePhotographUnderVerbose) {
  const std::vector<uint8_t> block = {'E', 'x', 'i', 'f', 0,    0,    'I',  'I', 42, 0, 8, 0, 0, 0,
                                      1,   0,   0x69, 0x87, 4,    0,    1,    0,  0,  0,
                                      0xFF, 0xFF, 0,  0,    0,    0,    0,    0};
  MemoryImage picture;
  ASSERT_TRUE(picture.Create(64, 48, Rgb, Depth8u, TopDown));
  Fill(picture, Pattern::Smooth);
  CImageFile file;
  file.SetApp1Block(block);
  const std::string path = folder_.File("odd.jpg");
  // Saved with the damaged block written into the file, so the commands meet it when they read the
  // photograph back.
  ASSERT_TRUE(file.Save(path, picture, FormatAuto, 90, SaveWriteApp1));
  // All four points lie within the 64 x 48 picture, so the damaged block is the only thing to
  // report.
  const std::vector<std::string> corners = {"--corners", "5,5", "50,5", "50,40", "5,40"};
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"info", path}, Join({"guess", path}, corners),
        Join({"texture", path, "-o", folder_.File("odd.png")}, corners)}) {
    // Without the verbose option the same run succeeds in silence: the damage does not stop any of
    // the three commands.
    OrvRun run = Orv(words);
    EXPECT_EQ(run.status, 0) << words[0] << ": " << run.err;
    EXPECT_TRUE(run.err.empty()) << words[0] << ": " << run.err;
    run = Orv(Join(words, {"--verbose"}));
    EXPECT_EQ(run.status, 0) << words[0];
    EXPECT_EQ(run.err.rfind("orv: note: " + path + ": ", 0), 0u) << words[0] << ": " << run.err;
    EXPECT_NE(run.err.find("ofset directory link"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Nonfatal"), std::string::npos) << run.err;
  }
}

TEST_F(CommandRulesTest, FloatValuesPrintAsTheirShortestDecimal) {
  // The sample's 6 mm lens on a 6.4 mm sensor: 1500 pixels from two floats.
  for (const char* command : {"info", "guess"}) {
    // Three words for info; guess gets five more for its corners, which is how the check at the
    // end tells them apart.
    std::vector<std::string> words = {command, photo_, "--json"};
    if (std::string(command) == "guess") words = Join(words, WallCorners());
    const OrvRun run = Orv(words);
    ASSERT_EQ(run.status, 0) << run.err;
    // The closing comma is part of the search, so a longer number such as 1500.02 would not match.
    EXPECT_NE(run.out.find("\"focal_length_px\":1500.0,"), std::string::npos) << run.out;
    // guess's lines, like texture's, carry the photograph they are about.
    if (words.size() > 3) {
      EXPECT_EQ(nlohmann::json::parse(run.out)["photo"], photo_);
    }
  }
}

}  // namespace
