// orv guess and orv texture on the sample photograph, run as a user runs them.
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "OrvRunner.h"
#include "SamplePhoto.h"
#include "geometry/Quadrangle.h"
#include "geometry/SmoothTexture.h"
#include "geometry/TextureBuild.h"
#include "image/DibImage.h"
#include "image/MemoryImage.h"
#include "image/Orientation.h"
#include "imageio/CImageFile.h"

namespace {

namespace fs = std::filesystem;

// The suite shares one temporary folder, one sample photograph and its four wall corners, all
// written once. Tests add files of their own to the folder, but facade.jpg and wall_ must stay as
// they are: a test that changed them would break the ones that run later.
class GuessTextureTest : public ::testing::Test {
 protected:
  // Runs once before the first test. The path is a writable string because mkdtemp replaces the
  // six X characters in place; folder_ is set only after that, so it holds the real name.
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "orv_cli_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    photo_ = folder_ + "/facade.jpg";
    ASSERT_TRUE(WriteSamplePhoto(photo_, wall_));
  }
  // The overload with an error code keeps a failed removal from throwing out of the teardown.
  static void TearDownTestSuite() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  OrvRun Orv(std::vector<std::string> words) { return RunOrv(folder_, std::move(words)); }

  // The wall's corners as --corners values, in the order given.
  static std::vector<std::string> Corners(std::initializer_list<int> order) {
    // The option name comes first and the four "x,y" words follow it, so the result can be
    // appended to a command line anywhere after the command. An order such as {2, 3, 0, 1} plays a
    // user who clicks the bottom-right corner first.
    std::vector<std::string> values = {"--corners"};
    for (int i : order) values.push_back(std::to_string(wall_[i].x) + "," + std::to_string(wall_[i].y));
    return values;
  }
  // The first list is taken by value and the extended copy returned, so a caller's list stays as
  // it was and can be run again with other options.
  static std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  static std::string folder_;
  static std::string photo_;
  // Whole-pixel corners in the order top-left, top-right, bottom-right, bottom-left. This is also
  // the order in which ordered_corners is expected, so index i can be compared directly.
  static Point wall_[4];
};

std::string GuessTextureTest::folder_;
std::string GuessTextureTest::photo_;
Point GuessTextureTest::wall_[4];

TEST_F(GuessTextureTest, GuessOrdersTheCornersAndEstimatesTheWallsRatio) {
  // Clicked bottom-right, bottom-left, top-left, top-right.
  OrvRun run = Orv(Join({"guess", photo_}, Join(Corners({2, 3, 0, 1}), {"--json"})));
  // The run's error text is printed with a failed status, and the assertion stops the test before
  // it would parse output that is not JSON.
  ASSERT_EQ(run.status, 0) << run.err;
  nlohmann::json result = nlohmann::json::parse(run.out);
  // The sample camera has 6 mm on a 6.4 mm sensor, and the photograph is 1600 pixels wide: 6 *
  // 1600 / 6.4 = 1500.
  EXPECT_NEAR(result["focal_length_px"].get<double>(), 1500.0, 1e-3);
  EXPECT_NEAR(result["guessed_ratio"].get<double>(), 1.6, 0.01);  // a 10 m x 6.25 m wall
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(result["ordered_corners"][i][0].get<int>(), wall_[i].x);
    EXPECT_EQ(result["ordered_corners"][i][1].get<int>(), wall_[i].y);
  }
  // Without --json: the same fields as lines.
  run = Orv(Join({"guess", photo_}, Corners({0, 1, 2, 3})));
  ASSERT_EQ(run.status, 0);
  // rfind with start position 0 can match only at the very beginning, so this is a test for a
  // prefix.
  EXPECT_EQ(run.out.rfind("focal_length_px: ", 0), 0u) << run.out;
}

// The output name ends in .dat, which names no format, so --format has to decide. BMP keeps pixels
// exactly, which allows a byte comparison with a texture built directly in the test.
TEST_F(GuessTextureTest, ExplicitSizeWritesExactlyTheFinalBuild) {
  const std::string out = folder_ + "/wall.dat";
  OrvRun run = Orv(Join({"texture", photo_, "-o", out, "--size", "320x200", "--format", "bmp", "--json"},
                     Corners({0, 1, 2, 3})));
  ASSERT_EQ(run.status, 0) << run.err;
  nlohmann::json result = nlohmann::json::parse(run.out);
  EXPECT_EQ(result["file"], out);
  EXPECT_EQ(result["width"], 320);
  EXPECT_EQ(result["height"], 200);
  EXPECT_DOUBLE_EQ(result["ratio"].get<double>(), 1.6);

  DibImage photo;
  CImageFile reader;
  ASSERT_TRUE(reader.Load(photo_, photo, FormatJpeg, 0));
  // The reference build starts from the whole photograph in Bgr. Its result and the file read back
  // are both turned to Rgb before they are compared, so a difference in channel order cannot look
  // like a difference in pixels.
  ASSERT_TRUE(photo.ConvertFormat(Bgr));
  const std::vector<Point> ordered(wall_, wall_ + 4);
  MemoryImage reference;
  ASSERT_TRUE(BuildFinalTexture(photo, ordered, 320, 200, reference));
  ASSERT_TRUE(reference.ConvertFormat(Rgb));

  MemoryImage written;
  CImageFile file;
  ASSERT_TRUE(file.Load(out, written, FormatBmp, 0));
  ASSERT_TRUE(written.ConvertFormat(Rgb));
  ASSERT_EQ(written.Width(), 320);
  ASSERT_EQ(written.Height(), 200);
  // Only the 320 * 3 bytes of picture in each row are compared, not what may follow them in
  // memory. The sizes were asserted first because the loop would otherwise read past a smaller
  // image.
  for (int y = 0; y < 200; ++y)
    ASSERT_EQ(std::memcmp(written.PictureRow(y), reference.PictureRow(y), 320 * 3), 0) << "row " << y;
}

// orv texture decodes only the rows and columns around the outline; the texture must be
// the one the whole photograph gives, also for outlines on its edges and in its corners
// (1600 x 1200), in every build the run makes and in both writers that take the
// photograph's own layout.
TEST_F(GuessTextureTest, OutlinesAtTheEdgesGiveTheWholePhotographsTexture) {
  // Decoded once in full and used as the source of the reference for all seven outlines in both
  // formats.
  DibImage photo;
  CImageFile reader;
  ASSERT_TRUE(reader.Load(photo_, photo, FormatJpeg, 0));
  ASSERT_TRUE(photo.ConvertFormat(Bgr));
  // The largest coordinates are 1599 and 1199, the last column and row of the photograph. One more
  // is refused, as the error cases with 1600 show.
  const std::vector<std::vector<Point>> outlines = {
      {{0, 0}, {700, 0}, {700, 500}, {0, 500}},                 // top-left corner
      {{900, 0}, {1599, 0}, {1599, 450}, {950, 520}},           // top-right corner
      {{1000, 700}, {1599, 690}, {1599, 1199}, {1010, 1199}},   // bottom-right corner
      {{0, 800}, {420, 760}, {433, 1199}, {0, 1199}},           // bottom-left corner
      {{0, 300}, {1599, 310}, {1599, 333}, {0, 340}},           // a band across
      {{777, 0}, {790, 0}, {801, 1199}, {769, 1199}},           // a band down
      {{611, 403}, {613, 403}, {614, 406}, {610, 405}},         // a few pixels inside
  };
  for (size_t k = 0; k < outlines.size(); ++k) {
    for (const char* format : {"bmp", "jpeg"}) {
      SCOPED_TRACE("outline " + std::to_string(k) + " " + format);
      const std::vector<Point>& corners = outlines[k];
      // The size is odd on purpose of coverage: 301 pixels of three bytes make 903, not a multiple
      // of four, so BMP rows need padding and the comparison of whole files covers it too.
      std::vector<std::string> words = {"texture", photo_, "-o", folder_ + "/edge.dat",
                                        "--size", "301x173", "--format", format, "--corners"};
      for (const Point& p : corners) words.push_back(std::to_string(p.x) + "," + std::to_string(p.y));
      OrvRun run = Orv(words);
      ASSERT_EQ(run.status, 0) << run.err;

      MemoryImage reference;
      ASSERT_TRUE(BuildFinalTexture(photo, corners, 301, 173, reference));
      ASSERT_TRUE(reference.ConvertFormat(Rgb));
      const std::string expected = folder_ + "/expected.dat";
      CImageFile writer;
      // The command is given no --quality, so the JPEG bytes can agree only while its default
      // matches the 95 used here. A change of that default has to be made in both places.
      ASSERT_TRUE(writer.Save(expected, reference, std::string(format) == "bmp" ? FormatBmp : FormatJpeg,
                              95, 0));
      // Whole files are compared, headers included, so they are opened in binary mode.
      std::ifstream a(folder_ + "/edge.dat", std::ios::binary), b(expected, std::ios::binary);
      std::stringstream written, wanted;
      written << a.rdbuf();
      wanted << b.rdbuf();
      // Two files that could not be read would both give empty strings and compare equal; this
      // check rules that out.
      ASSERT_FALSE(written.str().empty());
      // The comparison is made inside EXPECT_TRUE, so a failure does not print two binary files.
      EXPECT_TRUE(written.str() == wanted.str());
    }
  }
}

// Without --size the texture must cover the outline at the face's ratio. At 1:1 the width of 959
// is the larger side and gives 959 x 959. At 4:3 a width of 959 would give a height of only 719,
// less than 816, so the height stays and the width becomes 816 * 4 / 3 = 1088.
TEST_F(GuessTextureTest, SizeComesFromTheFaceTheExplicitSizeOrTheGuess) {
  // The outline spans 959 x 816 pixels.
  struct Case {
    std::vector<std::string> options;
    // A height of 0 marks a case whose height is worked out from the ratio the run reports.
    int width, height;
  } cases[] = {
      {{}, 959, 959},                        // face 1:1 covers the outline
      {{"--face", "4:3"}, 1088, 816},        // the height drives
      {{"--size", "3000x1000"}, 2048, 683},  // fitted into the limits at 3:1
      {{"--guess"}, 959, 0},                 // the width stays, the height follows the guess
  };
  for (const Case& c : cases) {
    const std::string out = folder_ + "/wall.jpg";
    // The corners go in reversed, bottom-left first, so the sizes are also shown not to depend on
    // the order of clicking.
    OrvRun run = Orv(Join(Join({"texture", photo_, "-o", out, "--json"}, c.options), Corners({3, 2, 1, 0})));
    ASSERT_EQ(run.status, 0) << run.err;
    nlohmann::json result = nlohmann::json::parse(run.out);
    int height = c.height;
    // The cast drops the fraction, as the command is expected to: at a ratio of exactly 1.6, 959 /
    // 1.6 = 599.375 gives 599.
    if (height == 0) height = static_cast<int>(959 / result["guessed_ratio"].get<double>());
    EXPECT_EQ(result["width"], c.width) << run.out;
    EXPECT_EQ(result["height"], height) << run.out;
    MemoryImage written;
    CImageFile file;
    // The file is read back so that the size in the JSON is checked against the picture that was
    // really written.
    ASSERT_TRUE(file.Load(out, written, FormatJpeg, 0));
    EXPECT_EQ(written.Width(), c.width);
    EXPECT_EQ(written.Height(), height);
  }
}

// Status 2 stands for a command line that is refused, status 1 for work that fails: a photograph
// that is missing, a folder that does not exist or an outline that gives no texture. In both cases
// standard output stays empty, so a script never reads half a result.
TEST_F(GuessTextureTest, ErrorsReportOneLineAndLeaveNoOutput) {
  const std::string out = folder_ + "/failed.png";
  const std::string missing = folder_ + "/missing.jpg";
  struct Case {
    std::vector<std::string> words;
    int status;
    // What the message names after "orv: ". It is the photograph for most bad options, the output
    // path when that is at fault, and the command itself when fewer than four corners follow
    // --corners.
    std::string subject;
    std::string reason = "";  // checked when given
  } cases[] = {
      {Join({"guess", missing}, Corners({0, 1, 2, 3})), 1, missing,
       "No such file or directory"},
      {{"guess", photo_, "--corners", "1,1", "2,1", "2,2", "1600,2"}, 2, photo_},
      {{"guess", photo_, "--corners", "1,1", "2,1", "2,2", "-1,2"}, 2, photo_},
      {{"guess", photo_, "--corners", "1,1", "2,1", "2,2", "x"}, 2, photo_},
      {{"guess", photo_}, 2, photo_},
      // Three corners: the next option is not taken for the fourth.
      {{"guess", photo_, "--corners", "1,1", "2,1", "2,2", "--json"}, 2, "guess"},
      {{"texture", photo_, "--corners", "1,1", "2,1", "2,2", "-o", out}, 2, "texture"},
      {Join({"texture", photo_, "-o", out, "--size", "wide"}, Corners({0, 1, 2, 3})), 2, photo_},
      {Join({"texture", photo_, "-o", out, "--face", "0:1"}, Corners({0, 1, 2, 3})), 2, photo_},
      {Join({"texture", photo_, "-o", out, "--quality", "101"}, Corners({0, 1, 2, 3})), 2, photo_},
      {Join({"texture", photo_, "-o", out, "--format", "gif"}, Corners({0, 1, 2, 3})), 2, photo_,
       "unknown format 'gif' (use jpeg, tiff, bmp or png)"},
      {Join({"texture", photo_, "-o", folder_ + "/failed.gif"}, Corners({0, 1, 2, 3})), 2,
       folder_ + "/failed.gif", "unknown output format (use jpg, jpeg, tif, tiff, bmp or png, or --format)"},
      {Join({"texture", photo_}, Corners({0, 1, 2, 3})), 2, photo_},
      {Join({"texture", photo_, "-o", folder_ + "/no/such/folder.png"}, Corners({0, 1, 2, 3})), 1,
       folder_ + "/no/such/folder.png", "No such file or directory"},
      // A dart, not convex: the texture cannot be built.
      {{"texture", photo_, "-o", out, "--corners", "10,10", "300,10", "160,60", "10,250"}, 1, photo_},
  };
  // The line is checked in two steps: the prefix and the single line end for each case, then the
  // complete text where a reason is given.
  for (const Case& c : cases) {
    OrvRun run = Orv(c.words);
    EXPECT_EQ(run.status, c.status) << c.words[0] << " " << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_EQ(run.err.rfind("orv: " + c.subject + ": ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    if (!c.reason.empty()) {
      EXPECT_EQ(run.err, "orv: " + c.subject + ": " + c.reason + "\n");
    }
    // The cases share one output name and nothing deletes it between them, so a file left by one
    // case makes the following ones fail as well; look at the first failure.
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST_F(GuessTextureTest, AnyOrderOfTheFourCornersGivesTheSameOutline) {
  // next_permutation reaches all arrangements only from the sorted one, and returns false when it
  // wraps round to it. The 24 orders include crossed ones such as 0, 2, 1, 3, where the points
  // joined as given would not form a simple outline.
  int order[4] = {0, 1, 2, 3};
  int runs = 0;
  do {
    OrvRun run = Orv(Join({"guess", photo_, "--json"},
                          Corners({order[0], order[1], order[2], order[3]})));
    ASSERT_EQ(run.status, 0) << run.err;
    nlohmann::json result = nlohmann::json::parse(run.out);
    EXPECT_NEAR(result["guessed_ratio"].get<double>(), 1.6, 0.01);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(result["ordered_corners"][i][0].get<int>(), wall_[i].x);
      EXPECT_EQ(result["ordered_corners"][i][1].get<int>(), wall_[i].y);
    }
    ++runs;
  } while (std::next_permutation(order, order + 4));
  // 4! = 24 confirms that no order was skipped.
  EXPECT_EQ(runs, 24);
}

TEST_F(GuessTextureTest, FractionalCornersRoundHalfUp) {
  // Halves go up and anything below stays: 100.5 becomes 101, 100.49 and 100.4999 become 100,
  // 899.5 becomes 900. A leading plus sign is accepted.
  OrvRun run = Orv({"guess", photo_, "--json", "--corners", "100.5,100.49", "+900.25,99.5",
                    "899.5,700", "100.4999,700.5"});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json corners = nlohmann::json::parse(run.out)["ordered_corners"];
  EXPECT_EQ(corners, nlohmann::json::parse("[[101,100],[900,100],[900,700],[100,701]]"));
  // The C library's strtod would read 1e2, nan and 0x10 as numbers, and would stop quietly at the
  // second point of 1.2.3. Coordinates have to be plain decimals, so each of these is refused, as
  // is an empty half.
  for (const char* bad : {"1e2,5", "nan,5", "5,", ",5", "1.2.3,4", "0x10,4"}) {
    run = Orv({"guess", photo_, "--corners", "100,100", "900,100", "900,700", bad});
    EXPECT_EQ(run.status, 2) << bad;
  }
}

// When the size asked for is not the size written, the run says so twice: size_limited in the JSON
// and a note on standard error. Both must appear together or not at all.
TEST_F(GuessTextureTest, FittedSizesSaySo) {
  const std::string out = folder_ + "/limited.png";
  const struct {
    std::vector<std::string> options;
    bool limited;
  } cases[] = {
      {{}, false},
      {{"--size", "3000x1000"}, true},
      {{"--size", "1x1"}, true},
      {{"--size", "2048x2"}, false},
      {{"--face", "5:1"}, true},  // 959 x 816 covered at 5:1 is 4080 x 816
  };
  for (const auto& c : cases) {
    OrvRun run = Orv(Join(Join({"texture", photo_, "-o", out, "--json"}, c.options), Corners({0, 1, 2, 3})));
    ASSERT_EQ(run.status, 0) << run.err;
    nlohmann::json result = nlohmann::json::parse(run.out);
    EXPECT_EQ(result["size_limited"], c.limited) << run.out;
    // Notes go to standard error, which leaves standard output as JSON that can be parsed.
    const bool noted = run.err.find("orv: note: ") != std::string::npos;
    EXPECT_EQ(noted, c.limited) << run.err;
    EXPECT_LE(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

TEST_F(GuessTextureTest, FocalLengthGivenByTheUser) {
  // The diagonal of a 36 x 24 mm frame, about 43.27 mm. A 35 mm equivalent is converted by
  // diagonals: the photograph's is 2000 pixels (1600 x 1200), so 30 mm gives 30 * 2000 / 43.27,
  // about 1387 pixels.
  const double diagonal35 = std::sqrt(36.0 * 36 + 24 * 24);
  const struct {
    std::vector<std::string> options;
    double pixels;
    const char* source;
  } cases[] = {
      {{}, 1500, "sensor"},
      {{"--focal-px", "1234.5"}, 1234.5, "given"},
      {{"--focal-35mm", "30"}, 30 * 2000 / diagonal35, "given"},
      {{"--focal-length", "6", "--sensor-width", "6.4"}, 1500, "given"},
  };
  for (const auto& c : cases) {
    OrvRun run = Orv(Join(Join({"guess", photo_, "--json"}, c.options), Corners({0, 1, 2, 3})));
    ASSERT_EQ(run.status, 0) << run.err;
    nlohmann::json result = nlohmann::json::parse(run.out);
    EXPECT_NEAR(result["focal_length_px"].get<double>(), c.pixels, 1e-3);
    EXPECT_EQ(result["focal_length_source"], c.source);
    // A range of ratios belongs to a guessed focal length; one from Exif or from the user must not
    // bring it.
    EXPECT_FALSE(result.contains("guessed_ratio_range"));
  }
  // A focal length in millimetres and a sensor width are of use only together, and two different
  // ways of giving the focal length at once are refused instead of one silently winning.
  const std::vector<std::string> refused[] = {
      {"--focal-length", "6"},
      {"--sensor-width", "6"},
      {"--focal-px", "0"},
      {"--focal-px", "-5"},
      {"--focal-35mm", "wide"},
      {"--focal-px", "1500", "--focal-35mm", "30"},
  };
  for (const auto& options : refused) {
    OrvRun run = Orv(Join(Join({"guess", photo_}, options), Corners({0, 1, 2, 3})));
    EXPECT_EQ(run.status, 2) << options[0];
    EXPECT_EQ(run.err.rfind("orv: " + photo_ + ": ", 0), 0u) << run.err;
  }
}

TEST_F(GuessTextureTest, GuessedFocalLengthsComeWithTheRangeOfRatios) {
  // The sample photograph without its Exif block: the longer side.
  DibImage photo;
  CImageFile reader;
  ASSERT_TRUE(reader.Load(photo_, photo, FormatJpeg, 0));
  const std::string bare = folder_ + "/bare.bmp";
  // The BMP takes over the pixels but not the Exif block, so nothing in the file tells the focal
  // length. The run then falls back on the longer side, 1600 pixels.
  ASSERT_TRUE(reader.Save(bare, photo, FormatBmp, 100, 0));
  OrvRun run = Orv(Join({"guess", bare, "--json"}, Corners({0, 1, 2, 3})));
  ASSERT_EQ(run.status, 0) << run.err;
  nlohmann::json result = nlohmann::json::parse(run.out);
  EXPECT_EQ(result["focal_length_source"], "default");
  EXPECT_EQ(result["focal_length_px"], 1600.0);
  // Asserted, not just expected, because both elements are read next.
  ASSERT_EQ(result["guessed_ratio_range"].size(), 2u);
  const double wide = result["guessed_ratio_range"][0].get<double>();
  const double longer = result["guessed_ratio_range"][1].get<double>();
  // The camera's 30 mm equivalent lies between 13 and 200 mm, and so does the true ratio.
  EXPECT_LT(std::min(wide, longer), 1.6);
  EXPECT_GT(std::max(wide, longer), 1.6);
  // The wall is seen square on in height: its outline cannot tell the lens, and a note says
  // what would.
  EXPECT_FALSE(result.contains("outline_focal_length_px"));
  const std::string note = "orv: note: " + bare + ": the focal length is only a guess: the ratio may "
                           "lie anywhere from 1.423 to 5.137; --focal-35mm, --focal-px or a wall "
                           "seen at an angle in both directions would settle it\n";
  // The whole of standard error is compared, which also proves that the note comes once and alone.
  // Its figures follow from the fallback range of lenses, so a change of that range changes this
  // text.
  EXPECT_EQ(run.err, note);
  // texture reports the same.
  run = Orv(Join({"texture", bare, "-o", folder_ + "/bare.png", "--json"}, Corners({0, 1, 2, 3})));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(nlohmann::json::parse(run.out)["guessed_ratio_range"], result["guessed_ratio_range"]);
  EXPECT_EQ(run.err, note);
}

// A wall seen at an angle in both directions gives the lens itself: where Exif has none,
// and as a check of what Exif says.
TEST_F(GuessTextureTest, WallSeenAtAnAngleBothWaysGivesTheFocalLengthAndChecksExif) {
  // Turned and tilted, unlike the default scene, so both pairs of the wall's edges converge in the
  // picture. That is what lets the outline determine the focal length.
  SampleScene scene;
  scene.yawDegrees = 30;
  scene.pitchDegrees = 15;
  scene.distance = 16;
  struct Case {
    const char* name;
    SampleCamera camera;
    const char* source;
    double pixels;
    bool noted;
  };
  SampleCamera right;  // 6 mm on a 6.4 mm sensor: 1500 pixels
  SampleCamera bare = right;
  // With both kinds of tag left out, Exif gives no focal length and the outline has to supply it.
  bare.writeFocalLength = false;
  bare.writeFocalPlane = false;
  // Halved from 3200 pixels wide, the pixel size rewritten but not the focal-plane
  // resolution: the sensor seems 3.2 mm wide. The 35 mm value is still right.
  SampleCamera resized = right;
  // The drawing keeps its true 1500 pixels while the tags claim otherwise: 6 mm on a sensor that
  // seems 3.2 mm wide gives 6 * 1600 / 3.2 = 3000. The result is still reported as "sensor", so
  // that value goes before the 35 mm one even when the two disagree.
  resized.drawnFocalPixels = 1500;
  resized.planeXResolution = 5000;
  resized.focalLength35mm = 32;
  const Case cases[] = {
      {"Exif right", right, "sensor", 1500, false},
      {"no Exif", bare, "outline", 1500, false},
      {"resized, stale tags", resized, "sensor", 3000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder_ + "/angled.jpg";
    Point corners[4];
    ASSERT_TRUE(WriteSamplePhoto(path, c.camera, scene, corners));
    std::vector<std::string> words = {"guess", path, "--json", "--corners"};
    for (const Point& p : corners) words.push_back(std::to_string(p.x) + "," + std::to_string(p.y));
    const OrvRun run = Orv(words);
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json result = nlohmann::json::parse(run.out);
    EXPECT_EQ(result["focal_length_source"], c.source);
    // Corners are whole pixels, so a focal length worked out from them is not exact; 3 percent is
    // allowed, the same share as the 45 pixels on the next line.
    EXPECT_NEAR(result["focal_length_px"].get<double>(), c.pixels, 0.03 * c.pixels);
    EXPECT_NEAR(result["outline_focal_length_px"].get<double>(), 1500, 45);
    // The ratio is checked only where the focal length used is right. In the stale case the run
    // keeps the 3000 pixels from Exif and reports the conflict.
    if (!c.noted) {
      EXPECT_NEAR(result["guessed_ratio"].get<double>(), 1.6, 0.016);
      EXPECT_EQ(run.err, "");
      continue;
    }
    // The focal length found from the outline stands between these two parts. It is not fixed to
    // the pixel, so the start and the end of the note are checked separately.
    const std::string start = "orv: note: " + path + ": the focal length from Exif (3000 px) and "
                              "the wall's perspective (";
    const std::string end = " px) disagree; a cropped or resized photograph?\n";
    EXPECT_EQ(run.err.rfind(start, 0), 0u) << run.err;
    // Were the text shorter than the ending, the subtraction below would wrap round and substr
    // would throw.
    ASSERT_GE(run.err.size(), end.size());
    EXPECT_EQ(run.err.substr(run.err.size() - end.size()), end) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

// A photograph cropped off its centre: the optical axis no longer meets it in the middle.
TEST_F(GuessTextureTest, PrincipalPointOfACropPutsTheGuessRightAgain) {
  SampleCamera camera;  // 3000 x 2000, 27 mm equivalent: 2250 pixels
  camera.pixelWidth = 3000;
  camera.pixelHeight = 2000;
  camera.planeUnit = 4;
  // 3000 pixels over 36 mm, about 83.3 to the millimetre; 27 mm then make 27 * 83.3 = 2250 pixels.
  camera.planeXResolution = 3000 / 36.0;
  camera.focalLengthMm = 27;
  SampleScene scene;
  scene.yawDegrees = 35;
  scene.pitchDegrees = 10;
  scene.distance = 18;
  MemoryImage whole;
  Point corners[4];
  ASSERT_TRUE(DrawSamplePhoto(camera, scene, whole, corners));
  // Everything right of and below the wall's box, 30 pixels around it.
  int left = 3000, top = 2000;
  for (const Point& p : corners) {
    left = std::min(left, p.x - 30);
    top = std::min(top, p.y - 30);
  }
  // A zero would mean that nothing is cut off on that side and the centre hardly tested; a
  // negative value would make the copy below read before the start of the picture.
  ASSERT_GT(left, 0);
  ASSERT_GT(top, 0);
  MemoryImage crop;
  ASSERT_TRUE(crop.Create(3000 - left, 2000 - top, Rgb, Depth8u, TopDown));
  // The source row is moved down by top and the start within it by 3 bytes for each of the left
  // columns.
  for (int y = 0; y < crop.Height(); ++y)
    std::memcpy(crop.PictureRow(y), whole.PictureRow(y + top) + 3 * left, 3 * crop.Width());
  const std::string path = folder_ + "/crop.png";
  CImageFile writer;
  ASSERT_TRUE(writer.Save(path, crop, FormatPng, 0, 0));

  // Cropping does not change the focal length in pixels, so the 2250 of the whole photograph still
  // holds and is given by hand.
  std::vector<std::string> words = {"guess", path, "--json", "--focal-px", "2250", "--corners"};
  for (const Point& p : corners)
    words.push_back(std::to_string(p.x - left) + "," + std::to_string(p.y - top));
  // The axis meets the whole photograph at 1500, 1000; less the crop's origin, that is the same
  // point in the crop. With an origin of 400, 300 it would be 1100, 700.
  const std::string axis = std::to_string(1500 - left) + "," + std::to_string(1000 - top);
  OrvRun run = Orv(Join(words, {"--principal-point", axis}));
  ASSERT_EQ(run.status, 0) << run.err;
  nlohmann::json result = nlohmann::json::parse(run.out);
  EXPECT_NEAR(result["guessed_ratio"].get<double>(), 1.6, 1.6e-3);
  EXPECT_EQ(result["principal_point"], nlohmann::json::array({1500 - left, 1000 - top}));
  // Without it the centre of the crop is taken, far off.
  run = Orv(words);
  ASSERT_EQ(run.status, 0) << run.err;
  // More than 2 percent off, against 0.1 percent with the right axis. This shows that the scene
  // really depends on the option and the check above is not passed by chance.
  EXPECT_GT(std::fabs(nlohmann::json::parse(run.out)["guessed_ratio"].get<double>() / 1.6 - 1), 0.02);
  for (const char* bad : {"1500", "1500,", "x,2", "1e3,5", "nan,1"})
    EXPECT_EQ(Orv(Join(words, {"--principal-point", bad})).status, 2) << bad;
}

TEST_F(GuessTextureTest, BatchRowsTakeThePrincipalPointAsTextureDoes) {
  std::string corners;
  // A manifest holds the corners in one field, pairs separated by spaces; the space after the last
  // pair is removed below.
  for (const Point& p : wall_) corners += std::to_string(p.x) + "," + std::to_string(p.y) + " ";
  corners.pop_back();
  const std::string manifest = folder_ + "/axis.csv";
  {
    // The stream lives in a block of its own so that it is closed and flushed before the batch
    // reads the file. Fields with commas inside are quoted, and the second row leaves its last
    // field empty.
    std::ofstream out(manifest);
    out << "photo,corners,output,principal_point\n"
        << photo_ << ",\"" << corners << "\"," << folder_ << "/axis1.png,\"700,500\"\n"
        << photo_ << ",\"" << corners << "\"," << folder_ << "/axis2.png,\n";
  }
  const OrvRun run = Orv({"batch", manifest, "-j", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  std::string line;
  int rows = 0;
  while (std::getline(lines, line)) {
    const nlohmann::json row = nlohmann::json::parse(line);
    // Rows are told apart by their number, counted from 1 without the heading. An empty field
    // means the centre of the photograph, 800, 600.
    const bool given = row["row"] == 1;
    EXPECT_EQ(row["principal_point"], given ? nlohmann::json::array({700, 500})
                                            : nlohmann::json::array({800, 600}));
    std::vector<std::string> words = Join({"texture", photo_, "-o", folder_ + "/axis.png", "--json"},
                                          Corners({0, 1, 2, 3}));
    if (given) words = Join(words, {"--principal-point", "700,500"});
    const OrvRun single = Orv(words);
    ASSERT_EQ(single.status, 0) << single.err;
    // Exact equality is meant: a batch row and a single run with the same input must reach the
    // same number, not just a close one.
    EXPECT_EQ(row["guessed_ratio"], nlohmann::json::parse(single.out)["guessed_ratio"]);
    ++rows;
  }
  // Without the count, a batch that printed nothing would pass.
  EXPECT_EQ(rows, 2);
}

TEST_F(GuessTextureTest, InfoReportsTheUprightSizeUnlessToldNotTo) {
  SampleCamera camera;
  camera.orientation = 6;
  camera.focalLength35mm = 32;  // the drawing's 1500 pixels are 32.4 mm equivalent
  // Without the focal-plane tags the 35 mm value is the next source, hence "35mm" below.
  camera.writeFocalPlane = false;
  const std::string path = folder_ + "/phone.jpg";
  Point corners[4];
  ASSERT_TRUE(WriteSamplePhoto(path, camera, SampleScene(), corners));
  OrvRun run = Orv({"info", path, "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  nlohmann::json result = nlohmann::json::parse(run.out);
  EXPECT_EQ(result["width"], 1600);
  EXPECT_EQ(result["height"], 1200);
  EXPECT_EQ(result["orientation"], 6);
  EXPECT_EQ(result["focal_length_35mm"], 32.0);
  EXPECT_EQ(result["focal_length_source"], "35mm");
  run = Orv({"info", path, "--json", "--no-auto-orient"});
  ASSERT_EQ(run.status, 0) << run.err;
  result = nlohmann::json::parse(run.out);
  // The sides as stored, swapped against the upright ones. The orientation tag is still reported,
  // so a caller can see that the picture needs turning.
  EXPECT_EQ(result["width"], 1200);
  EXPECT_EQ(result["height"], 1600);
  EXPECT_EQ(result["orientation"], 6);
  // A focal length the user gives replaces the photograph's.
  run = Orv({"info", path, "--json", "--focal-35mm", "27"});
  ASSERT_EQ(run.status, 0) << run.err;
  result = nlohmann::json::parse(run.out);
  EXPECT_EQ(result["focal_length_source"], "given");
  EXPECT_NEAR(result["focal_length_px"].get<double>(), 27 * 2000 / std::sqrt(36.0 * 36 + 24 * 24), 1e-6);
  EXPECT_EQ(Orv({"info", path, "--focal-px", "-3"}).status, 2);
  // Corners read off a viewer fit the upright photograph.
  std::vector<std::string> words = {"guess", path, "--json", "--corners"};
  for (const Point& p : corners) words.push_back(std::to_string(p.x) + "," + std::to_string(p.y));
  run = Orv(words);
  ASSERT_EQ(run.status, 0) << run.err;
  // 32 mm gives about 1479 pixels where the drawing has 1500, so the ratio comes out slightly off
  // and the tolerance is wider than the usual 0.01.
  EXPECT_NEAR(nlohmann::json::parse(run.out)["guessed_ratio"].get<double>(), 1.6, 0.015);
}

TEST_F(GuessTextureTest, AreaFilterEqualsTheBilinearBuildUnlessTheWallIsReduced) {
  // Runs the command and returns the bytes of the file. Each call gets its own name, so two
  // results can be compared in one expression.
  auto texture = [&](const std::string& name, std::vector<std::string> options) {
    const std::string out = folder_ + "/" + name + ".bmp";
    OrvRun run = Orv(Join(Join({"texture", photo_, "-o", out}, options), Corners({0, 1, 2, 3})));
    // An ASSERT returns without a value and would not compile in a lambda that returns a string.
    EXPECT_EQ(run.status, 0) << run.err;
    return ReadTextFile(out);
  };
  // Twice the outline's size: nothing is reduced anywhere.
  EXPECT_TRUE(texture("a", {"--filter", "area", "--size", "2000x1250"}) ==
              texture("b", {"--size", "2000x1250"}));
  // Naming the bilinear filter must change nothing, which makes it the default.
  EXPECT_TRUE(texture("c", {"--filter", "bilinear", "--size", "200x125"}) ==
              texture("d", {"--size", "200x125"}));
  // 959 pixels reduced to 200 is nearly five to one, where averaging an area has to differ from
  // sampling between neighbours. Equal files here would mean that the option is ignored.
  EXPECT_FALSE(texture("e", {"--filter", "area", "--size", "200x125"}) ==
               texture("f", {"--size", "200x125"}));
  OrvRun run = Orv(Join({"texture", photo_, "-o", folder_ + "/g.bmp", "--filter", "cubic"},
                        Corners({0, 1, 2, 3})));
  EXPECT_EQ(run.status, 2);
}

TEST_F(GuessTextureTest, TurnedPhotographsDecodeOnlyTheOutlineYetGiveTheWholePhotographsTexture) {
  // The Exif orientations other than 1, which is already upright: mirrored, turned, and both
  // together.
  for (int o = 2; o <= 8; ++o) {
    SCOPED_TRACE(o);
    SampleCamera camera;
    camera.orientation = static_cast<uint16_t>(o);
    const std::string path = folder_ + "/turned.jpg";
    Point corners[4];
    ASSERT_TRUE(WriteSamplePhoto(path, camera, SampleScene(), corners));
    const std::string out = folder_ + "/turned.bmp";
    std::vector<std::string> words = {"texture", path, "-o", out, "--size", "300x190", "--corners"};
    for (const Point& p : corners) words.push_back(std::to_string(p.x) + "," + std::to_string(p.y));
    OrvRun run = Orv(words);
    ASSERT_EQ(run.status, 0) << run.err;

    // The whole photograph, turned upright by the test.
    DibImage stored;
    CImageFile reader;
    ASSERT_TRUE(reader.Load(path, stored, FormatJpeg, 0));
    ASSERT_TRUE(stored.ConvertFormat(Bgr));
    MemoryImage upright;
    ASSERT_TRUE(orientation::OrientInto(stored, o, upright));
    // Orientations 5 to 8 swap the sides, so a picture turned the wrong way would be 1200 wide.
    // The corners are in upright coordinates and fit only this layout.
    ASSERT_EQ(upright.Width(), 1600);
    MemoryImage reference;
    ASSERT_TRUE(BuildFinalTexture(upright, std::vector<Point>(corners, corners + 4), 300, 190, reference));
    ASSERT_TRUE(reference.ConvertFormat(Rgb));
    MemoryImage written;
    CImageFile file;
    ASSERT_TRUE(file.Load(out, written, FormatBmp, 0));
    ASSERT_TRUE(written.ConvertFormat(Rgb));
    for (int y = 0; y < 190; ++y)
      ASSERT_EQ(std::memcmp(written.PictureRow(y), reference.PictureRow(y), 300 * 3), 0) << "row " << y;
  }
}

// The final build and the JPEG encode shared out over threads write the one thread's bytes,
// for both filters.
TEST_F(GuessTextureTest, EveryThreadCountWritesTheSameTexture) {
  // The BMP shows a difference in the build itself, the JPEG also one in the encoder. 450 rows do
  // not divide evenly by 7 or 16, so unequal shares are covered.
  for (const char* filter : {"bilinear", "area"}) {
    for (const char* name : {"threads.bmp", "threads.jpg"}) {
      SCOPED_TRACE(std::string(filter) + " " + name);
      std::string first;
      for (const char* jobs : {"1", "2", "7", "16"}) {
        const std::string out = folder_ + "/" + name;
        OrvRun run = Orv(Join({"texture", photo_, "-o", out, "--size", "700x450", "--filter",
                               filter, "-j", jobs},
                              Corners({0, 1, 2, 3})));
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string bytes = ReadTextFile(out);
        // The first pass, with one thread, sets the bytes that the other thread counts are held
        // to.
        if (first.empty()) first = bytes;
        EXPECT_TRUE(bytes == first) << "-j " << jobs;
      }
    }
  }
  // Zero, a negative number, a word and a number beyond the limit are refused before any work, and
  // the message has to name the option.
  for (const char* jobs : {"0", "-3", "x", "2000"}) {
    OrvRun run = Orv(Join({"texture", photo_, "-o", folder_ + "/never.bmp", "-j", jobs},
                          Corners({0, 1, 2, 3})));
    EXPECT_EQ(run.status, 2) << jobs;
    EXPECT_NE(run.err.find("-j"), std::string::npos) << run.err;
  }
}

// A photograph coded in restart intervals is decoded on several threads, the texture the
// one thread's; where it is not, --verbose says why in one note.
TEST_F(GuessTextureTest, RestartIntervalsDecodeOnThreadsToTheSameTexture) {
  const std::string restart = folder_ + "/restart.jpg";
  // The recoded file must decode to the same pixels as the original, since both are compared with
  // one expected texture below.
  ASSERT_TRUE(RecodeWithRestartMarkers(photo_, restart, 1));
  const std::string out = folder_ + "/bands.bmp";
  OrvRun run = Orv(Join({"texture", photo_, "-o", out, "--size", "640x400", "-j", "1", "--verbose"},
                        Corners({0, 1, 2, 3})));
  ASSERT_EQ(run.status, 0) << run.err;
  // One thread was asked for here, so decoding on one thread is no news and brings no note, even
  // with --verbose.
  EXPECT_EQ(run.err.find("decoded on one thread"), std::string::npos) << run.err;
  const std::string expected = ReadTextFile(out);
  for (const char* jobs : {"2", "7"}) {
    SCOPED_TRACE(jobs);
    for (const std::string& photo : {restart, photo_}) {
      run = Orv(Join({"texture", photo, "-o", out, "--size", "640x400", "-j", jobs, "--verbose"},
                     Corners({0, 1, 2, 3})));
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(ReadTextFile(out) == expected);
      const std::string note = "orv: note: " + photo + ": decoded on one thread: no restart markers\n";
      // The first check looks for the exact note, the second for its wording with any other
      // reason. Both hold for the original, which has no restart markers, and neither for the
      // recoded file.
      EXPECT_EQ(run.err.find(note) != std::string::npos, photo == photo_) << run.err;
      EXPECT_EQ(run.err.find("decoded on one thread") != std::string::npos, photo == photo_) << run.err;
    }
  }
  // A batch of one photograph lends it the threads beyond its own.
  const std::string manifest = folder_ + "/bands.csv";
  {
    std::ofstream csv(manifest);
    csv << "photo,corners,output,size\nrestart.jpg,\"";
    // The loop variable is a reference into wall_, so its address tells the last corner, which
    // gets no space after it.
    for (const Point& p : wall_) csv << p.x << "," << p.y << (&p == &wall_[3] ? "" : " ");
    csv << "\",bands.bmp,640x400\n";
  }
  run = Orv({"batch", manifest, "-j", "4", "--verbose"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(ReadTextFile(out) == expected);
  EXPECT_EQ(run.err.find("decoded on one thread"), std::string::npos) << run.err;
}

// The area filter decodes only the part of a large photograph its footprints reach, more
// when the size resolved makes them larger, yet writes the whole photograph's texture.
TEST_F(GuessTextureTest, AreaFilterDecodesAroundTheWallYetGivesTheWholePhotographsTexture) {
  // Larger than the default photograph, so that the wall is reduced more strongly and each texture
  // pixel averages a wider patch.
  SampleCamera camera;
  camera.pixelWidth = 4000;
  camera.pixelHeight = 3000;
  const std::string path = folder_ + "/large.jpg";
  Point corners[4];
  ASSERT_TRUE(WriteSamplePhoto(path, camera, SampleScene(), corners));
  DibImage photo;
  CImageFile reader;
  ASSERT_TRUE(reader.Load(path, photo, FormatJpeg, 0));
  ASSERT_TRUE(photo.ConvertFormat(Bgr));
  // The sizes go from a strong reduction to the size the face gives. In the last, a width of 4 at
  // a ratio near 1.6 leaves two or three rows of the 2000 asked for, so each row reaches over far
  // more of the photograph than the request suggested.
  for (const std::vector<std::string>& size :
       {std::vector<std::string>{"--size", "40x25"}, {"--size", "300x190"}, {},
        {"--size", "4x2000", "--guess"}}) {  // the guess cuts the height: more is decoded
    SCOPED_TRACE(size.empty() ? "face" : size[1]);
    const std::string out = folder_ + "/large.bmp";
    std::vector<std::string> words = {"texture", path, "-o", out, "--filter", "area", "--json",
                                      "--corners"};
    for (const Point& p : corners) words.push_back(std::to_string(p.x) + "," + std::to_string(p.y));
    OrvRun run = Orv(Join(words, size));
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json result = nlohmann::json::parse(run.out);
    // The size is taken from the run because the face and the guess settle it only there; the
    // reference has to be built at that same size.
    const int w = result["width"], h = result["height"];
    MemoryImage reference;
    // The area filter's counterpart to BuildFinalTexture, given the fully decoded photograph. A
    // part decoded too small would show as a differing row near the edge of the texture.
    ASSERT_TRUE(BuildSmoothTexture(photo, std::vector<Point>(corners, corners + 4), w, h, reference));
    ASSERT_TRUE(reference.ConvertFormat(Rgb));
    MemoryImage written;
    CImageFile file;
    ASSERT_TRUE(file.Load(out, written, FormatBmp, 0));
    ASSERT_TRUE(written.ConvertFormat(Rgb));
    ASSERT_EQ(written.Width(), w);
    for (int y = 0; y < h; ++y)
      ASSERT_EQ(std::memcmp(written.PictureRow(y), reference.PictureRow(y), w * 3), 0) << "row " << y;
  }
}

}  // namespace
