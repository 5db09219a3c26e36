// orv batch run as a pipeline runs it: manifests in both forms, the checks before any work,
// one decode per photograph, the JSON lines, the exit statuses, the progress line and shards.
#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "OrvRunner.h"
#include "SamplePhoto.h"

namespace {

namespace fs = std::filesystem;

// Drives the built orv program as a separate process and judges it by its exit status, its two
// output streams and the files it leaves. The suite writes one sample photograph with known wall
// corners into a temporary folder, and each test gets its own subfolder with a copy of it. A test
// builds a manifest text there, runs the batch command over it, then parses standard output as one
// JSON object per line and searches standard error for exact messages. Paths are compared in full
// because the program is expected to resolve relative ones against the manifest's folder.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// An empty or malformed line makes the parser throw and fails the test, so this also checks that
// standard output carries nothing but JSON.
std::vector<nlohmann::json> JsonLines(const std::string& text) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

// The rows of the lines by their row number.
std::map<int, nlohmann::json> ByRow(const std::vector<nlohmann::json>& lines) {
  // Rows may finish in any order, so tests look them up by number. A row printed twice would keep
  // just its later line here; a test that must notice repeats needs the plain list.
  std::map<int, nlohmann::json> rows;
  for (const nlohmann::json& line : lines) rows[line["row"].get<int>()] = line;
  return rows;
}

// The photograph, its corners and the root folder are static and made once; folder_ belongs to the
// single test.
class BatchTest : public ::testing::Test {
 protected:
  // The order matters: mkdtemp fills in the X characters of the pattern in place, and only then is
  // the path kept and the photograph written below it. WriteSamplePhoto also fills wall_, from
  // which the corner text is built.
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "orv_batch_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    shared_ = pattern;
    ASSERT_TRUE(WriteSamplePhoto(shared_ + "/facade.jpg", wall_));
    std::ostringstream corners;
    // Points are parted by spaces and coordinates by a comma, with no space before the first
    // point, the form that both a manifest cell and the command line take.
    for (int i = 0; i < 4; ++i) corners << (i ? " " : "") << wall_[i].x << "," << wall_[i].y;
    corners_ = corners.str();
  }
  static void TearDownTestSuite() {
    // The overload with an error code is used so that a file that cannot be removed does not throw
    // out of the teardown.
    std::error_code ignored;
    fs::remove_all(shared_, ignored);
  }
  // The test's own name makes the folder unique within the suite. Tests may overwrite or link
  // their copy of the photograph without touching the shared one.
  void SetUp() override {
    folder_ = shared_ + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(folder_ + "/out");
    fs::copy_file(shared_ + "/facade.jpg", folder_ + "/facade.jpg");
  }

  OrvRun Orv(std::vector<std::string> words) { return RunOrv(folder_, std::move(words)); }
  std::string File(const std::string& name) const { return folder_ + "/" + name; }
  // Writes the manifest into the test's folder, replacing one of the same name, and returns its
  // full path ready for the command line.
  std::string Manifest(const std::string& name, const std::string& text) {
    WriteText(File(name), text);
    return File(name);
  }
  // A row of the CSV form with the columns photo,corners,output then extra ones.
  static std::string Row(const std::string& output, const std::string& rest = "",
                         const std::string& photo = "facade.jpg") {
    // The corners hold commas, so they are quoted to stay one cell. The extra cells bring their
    // own leading comma: Row("out/a.png", ",90") ends in out/a.png,90 and a line feed.
    return photo + ",\"" + corners_ + "\"," + output + rest + "\n";
  }

  static std::string shared_;
  // Filled by WriteSamplePhoto; tests rely on the order in which it leaves the four points.
  static Point wall_[4];
  static std::string corners_;  // "X,Y X,Y X,Y X,Y"
  std::string folder_;
};

std::string BatchTest::shared_;
Point BatchTest::wall_[4];
std::string BatchTest::corners_;

// Several walls of one photograph, each with other options, give what orv texture gives for
// each alone, byte for byte, from one decode: of the whole photograph where one row averages
// footprints, else of the box around every wall. Relative paths are the manifest's folder's.
TEST_F(BatchTest, RowsOfOnePhotographShareADecodeAndGiveTextureResults) {
  const std::string other = "60,80 700,120 690,560 40,500";  // a second wall, up and left
  const struct {
    std::string output;
    std::string corners;                // empty: the facade's wall
    std::vector<std::string> options;  // orv texture's
    // Five columns, so each text holds exactly four commas; an empty cell leaves the option at its
    // default. It must say the same as the options beside it, or the comparison below fails.
    std::string cells;                 // size,face,guess,filter,quality
  } rows[] = {
      {"out/a.png", "", {"--size", "320x200"}, "320x200,,,,"},
      {"out/b.jpg", "", {"--guess", "--quality", "80"}, ",,true,,80"},
      {"out/c.tif", other, {"--face", "3:2"}, ",3:2,false,,"},
      {"out/d.bmp", "", {}, ",,,,"},
      {"out/e.bmp", "", {"--face", "4:3", "--filter", "area"}, ",4:3,,area,"},
  };
  fs::create_directories(File("elsewhere"));
  // The first pass leaves out the last row, the one with the area filter, so it covers the decode
  // of a box; the second pass adds that row and covers the decode of the whole photograph.
  for (const size_t count : {std::size(rows) - 1, std::size(rows)}) {
    SCOPED_TRACE(count);
    // Lines end in carriage return and line feed here, while the other tests use a bare line feed,
    // so both endings are covered.
    std::string csv = "photo,corners,output,size,face,guess,filter,quality\r\n";
    for (size_t i = 0; i < count; ++i) {
      const std::string corners = rows[i].corners.empty() ? corners_ : rows[i].corners;
      csv += "facade.jpg,\"" + corners + "\"," + rows[i].output + "," + rows[i].cells + "\r\n";
    }
    const std::string manifest = Manifest("walls.csv", csv);
    // Runs from a folder that holds no photograph: the relative paths in the manifest can only
    // resolve if they are taken from the manifest's own folder.
    const OrvRun run = RunOrv(File("elsewhere"), {"batch", manifest, "-j", "3", "--verbose"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::map<int, nlohmann::json> lines = ByRow(JsonLines(run.out));
    ASSERT_EQ(lines.size(), count) << run.out;
    // Three threads for one photograph: it is given them, and says why it used one.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 3) << run.err;
    EXPECT_NE(run.err.find("orv: note: " + File("facade.jpg") + ": decoded once for " +
                           std::to_string(count) + " walls\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("orv: note: " + File("facade.jpg") +
                           ": decoded on one thread: no restart markers\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("orv: batch: " + std::to_string(count) + " done, 0 failed in "),
              std::string::npos)
        << run.err;

    for (size_t i = 0; i < count; ++i) {
      // The output path is the fifth word, which words[4] reads back below. It keeps the row's
      // extension because no format option is given.
      std::vector<std::string> words = {"texture", File("facade.jpg"), "--json", "-o",
                                        File("alone" + fs::path(rows[i].output).extension().string()),
                                        "--corners"};
      // Splits the quoted cell at its spaces, since the command line takes each point as a word of
      // its own.
      std::istringstream corners(rows[i].corners.empty() ? corners_ : rows[i].corners);
      for (std::string point; corners >> point;) words.push_back(point);
      words.insert(words.end(), rows[i].options.begin(), rows[i].options.end());
      const OrvRun alone = Orv(words);
      ASSERT_EQ(alone.status, 0) << alone.err;
      nlohmann::json expected = nlohmann::json::parse(alone.out);
      nlohmann::json line = lines.at(static_cast<int>(i) + 1);
      EXPECT_EQ(line["line"], i + 2);
      EXPECT_EQ(line["photo"], File("facade.jpg"));
      EXPECT_EQ(line["file"], File(rows[i].output));
      // The row and line numbers exist only in batch output, and the file names differ on purpose.
      // Everything left, the photograph's path included, must be equal.
      for (const char* key : {"row", "line", "file"}) line.erase(key);
      expected.erase("file");
      EXPECT_EQ(line, expected) << rows[i].output;
      // Compares the encoded files themselves, so a difference in pixels, quality or metadata
      // shows.
      EXPECT_EQ(ReadTextFile(File(rows[i].output)), ReadTextFile(words[4])) << rows[i].output;
    }
  }
}

TEST_F(BatchTest, JsonLinesAndCornerColumnsAreManifestsToo) {
  // The first object gives its corners as number pairs and a null quality, which counts as not
  // given; the second gives them as text. The empty line between them is skipped as a row but
  // still counted as a line.
  const std::string jsonl = Manifest(
      "walls.jsonl",
      "{\"photo\": \"facade.jpg\", \"output\": \"out/j.png\", \"size\": \"64x40\", \"corners\": [[" +
          std::to_string(wall_[0].x) + ", " + std::to_string(wall_[0].y) + "], [" +
          std::to_string(wall_[1].x) + ", " + std::to_string(wall_[1].y) + "], [" +
          std::to_string(wall_[2].x) + ", " + std::to_string(wall_[2].y) + "], [" +
          std::to_string(wall_[3].x) + ", " + std::to_string(wall_[3].y) + "]], \"quality\": null}\n\n"
          "{\"photo\": \"facade.jpg\", \"output\": \"out/k.jpg\", \"corners\": \"" + corners_ +
          "\", \"guess\": true, \"focal_px\": 1500.5}\n");
  OrvRun run = Orv({"batch", jsonl});
  ASSERT_EQ(run.status, 0) << run.err;
  std::map<int, nlohmann::json> lines = ByRow(JsonLines(run.out));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1]["width"], 64);
  EXPECT_EQ(lines[2]["line"], 3);
  EXPECT_EQ(lines[2]["focal_length_source"], "given");
  EXPECT_EQ(lines[2]["focal_length_px"], 1500.5);

  // The eight coordinates stand in columns of their own, ahead of the photograph and output: the
  // header, not a fixed order, says what a cell means.
  std::string csv = "x1,y1,x2,y2,x3,y3,x4,y4,photo,output\n";
  for (int k = 0; k < 4; ++k) csv += std::to_string(wall_[k].x) + "," + std::to_string(wall_[k].y) + ",";
  csv += "\"facade.jpg\",\"out/x.png\"\n";
  run = Orv({"batch", Manifest("eight.csv", csv)});
  ASSERT_EQ(run.status, 0) << run.err;
  // The third point's x must come back from the columns x3 and y3 in its place, which would fail
  // if coordinates were paired wrongly.
  EXPECT_EQ(JsonLines(run.out).at(0)["ordered_corners"][2][0], wall_[2].x);
  EXPECT_TRUE(fs::exists(File("out/x.png")));
}

TEST_F(BatchTest, MalformedManifestsAreRefusedWithLineAndColumn) {
  const std::string header = "photo,corners,output,quality\n";
  const struct {
    const char* name;
    std::string text;
    // Columns count from 1. With corners of n characters, facade.jpg and its comma fill columns 1
    // to 11, the opening quote is at 12, the output starts at 15 + n and the cell after out/a.png
    // at 25 + n. A fault inside a cell is reported at the cell's start, a missing photograph at
    // the line's start.
    std::string where;  // "LINE:COLUMN"
  } cases[] = {
      {"unclosed quote", header + Row("out/a.png", ",90") + "facade.jpg,\"1,2 3,4,out/b.png,90\n",
       "3:12"},
      {"too few fields", header + "facade.jpg,\"" + corners_ + "\"\n", "2:12"},
      {"too many fields", header + Row("out/a.png", ",90,7"), "2:" + std::to_string(28 + corners_.size())},
      {"unknown column", "photo,corners,output,colour\n" + Row("out/a.png", ",red"), "1:22"},
      {"quality out of range", header + Row("out/a.png", ",101"), "2:" + std::to_string(25 + corners_.size())},
      {"malformed point", header + "facade.jpg,\"1,2 3,4 5,6 7\",out/a.png,\n", "2:12"},
      {"flag neither true nor false", "photo,corners,output,guess\n" + Row("out/a.png", ",maybe"),
       "2:" + std::to_string(25 + corners_.size())},
      {"row without a photograph", "corners,output\n\"" + corners_ + "\",out/a.png\n", "2:1"},
      {"unknown output format", header + Row("out/a.gif", ","), "2:" + std::to_string(15 + corners_.size())},
      {"json syntax", "{\"photo\": \"facade.jpg\",}\n", "1:24"},
      {"json corners", "{\"photo\": \"facade.jpg\", \"output\": \"a.png\", \"corners\": [1, 2]}\n",
       "1:55"},
      // Keys are read in no particular order; the fault is still where its value stands.
      {"json point", "{\"quality\": 90, \"photo\": \"facade.jpg\", \"output\": \"a.png\", \"corners\": "
                     "\"1,2 3,4 5,6 7\"}\n",
       "1:70"},
  };
  for (const auto& c : cases) {
    // The JSON cases are written under a .csv name too, so their expected columns hold only if the
    // form is told from the text.
    const std::string manifest = Manifest("bad.csv", c.text);
    const OrvRun run = Orv({"batch", manifest});
    EXPECT_EQ(run.status, 2) << c.name << ": " << run.err;
    EXPECT_TRUE(run.out.empty()) << c.name;
    // A search for the last match that may begin only at position 0 is a test for a prefix; the
    // wording after the position is left open.
    EXPECT_EQ(run.err.rfind("orv: " + manifest + ":" + c.where + ": ", 0), 0u) << c.name << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.name << ": " << run.err;
    // In several cases a sound row or output name comes before the fault, so this shows that the
    // manifest is read to its end before anything is written.
    EXPECT_FALSE(fs::exists(File("out/a.png"))) << c.name;
  }
}

TEST_F(BatchTest, OutputsThatWouldOverwriteAreRefusedBeforeAnyWork) {
  fs::copy_file(File("facade.jpg"), File("second.jpg"));
  // A hard link has another name but is the same file, so the clash cannot be found by comparing
  // paths. The second photograph is a true copy, which keeps row 2 from writing over its own
  // input.
  ASSERT_EQ(link(File("facade.jpg").c_str(), File("linked.jpg").c_str()), 0);
  const std::string header = "photo,corners,output\n";
  const struct {
    const char* name;
    // The name varies because an output that is to hit the manifest needs the extension of a
    // picture format.
    std::string manifest;
    std::string rows;
    std::string reason;
  } cases[] = {
      {"same output", "m.csv", Row("out/a.png") + Row("out/b.png") + Row("out/../out/a.png"),
       "row 1 (line 2) and row 3 (line 4) write the same output '" + File("out/../out/a.png") + "'"},
      {"output over another row's photograph", "m.csv",
       Row("out/a.png") + Row("linked.jpg", "", "second.jpg"),
       "row 2 (line 3) writes its output '" + File("linked.jpg") +
           "' over the photograph of row 1 (line 2)"},
      {"output over the manifest", "m.png", Row("out/a.png") + Row("m.png"),
       "row 2 (line 3) writes its output '" + File("m.png") + "' over the manifest"},
  };
  for (const auto& c : cases) {
    // Every shard makes the same checks over the whole manifest.
    const OrvRun run = Orv({"batch", Manifest(c.manifest, header + c.rows), "--shard", "1/2"});
    EXPECT_EQ(run.status, 2) << c.name;
    EXPECT_TRUE(run.out.empty()) << c.name;
    // Full equality: one message, naming the output as resolved but not shortened, and no summary
    // after it.
    EXPECT_EQ(run.err, "orv: " + File(c.manifest) + ": " + c.reason + "\n") << c.name;
    EXPECT_FALSE(fs::exists(File("out/a.png"))) << c.name;
    EXPECT_FALSE(fs::exists(File("out/b.png"))) << c.name;
  }
}

TEST_F(BatchTest, ABadRowFailsAloneUnlessFailFast) {
  // Rows 1 and 4 are sound. Row 2 names a photograph that does not exist. Row 3 shares the good
  // photograph, but its point 160,60 lies inside the triangle of the other three, so its shape is
  // not convex.
  const std::string manifest =
      Manifest("m.csv", "photo,corners,output\n" + Row("out/a.png") +
                            "missing.jpg,\"" + corners_ + "\",out/b.png\n" +
                            "facade.jpg,\"10,10 300,10 160,60 10,250\",out/c.png\n" + Row("out/d.png"));
  OrvRun run = Orv({"batch", manifest, "-j", "2"});
  // A failed row gives status 1; status 2 is kept for a bad command line or manifest.
  EXPECT_EQ(run.status, 1);
  std::map<int, nlohmann::json> lines = ByRow(JsonLines(run.out));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_FALSE(lines[1].contains("error"));
  EXPECT_EQ(lines[2]["error"], "No such file or directory");
  EXPECT_EQ(lines[2]["photo"], File("missing.jpg"));
  EXPECT_NE(lines[3]["error"].get<std::string>().find("non-convex"), std::string::npos);
  EXPECT_FALSE(lines[4].contains("error"));
  EXPECT_TRUE(fs::exists(File("out/d.png")));
  EXPECT_FALSE(fs::exists(File("out/c.png")));
  EXPECT_NE(run.err.find("orv: " + File("missing.jpg") + ": No such file or directory (row 2)\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("orv: batch: 2 done, 2 failed in "), std::string::npos) << run.err;

  // One worker takes the photographs in the manifest's order: after row 2 nothing starts.
  fs::remove(File("out/a.png"));
  // Cleared so that a file found after the second run could only have been made by that run.
  fs::remove(File("out/d.png"));
  run = Orv({"batch", manifest, "-j", "1", "--fail-fast"});
  EXPECT_EQ(run.status, 1);
  lines = ByRow(JsonLines(run.out));
  // Rows that were never started print no line, so one done and one failed leave two lines out of
  // four.
  EXPECT_EQ(lines.size(), 2u) << run.out;
  EXPECT_FALSE(fs::exists(File("out/d.png")));
  EXPECT_NE(run.err.find("orv: batch: 1 done, 1 failed, 2 not run in "), std::string::npos) << run.err;
}

TEST_F(BatchTest, UsageErrorsExitTwo) {
  const std::string manifest = Manifest("m.csv", "photo,corners,output\n" + Row("out/a.png"));
  // In turn: no manifest, no workers, a shard index outside its range, a shard without a count,
  // and an unknown option. Shards count from 0, so of two shards only 0/2 and 1/2 exist.
  const std::vector<std::string> cases[] = {
      {"batch"},
      {"batch", manifest, "-j", "0"},
      {"batch", manifest, "--shard", "2/2"},
      {"batch", manifest, "--shard", "1"},
      {"batch", manifest, "--frobnicate"},
  };
  for (const auto& words : cases) {
    const OrvRun run = Orv(words);
    EXPECT_EQ(run.status, 2) << words.back() << ": " << run.err;
    EXPECT_TRUE(run.out.empty());
  }
  // A manifest that cannot be opened is a failure of the run, not of the command line, hence 1.
  EXPECT_EQ(Orv({"batch", File("none.csv")}).status, 1);
  EXPECT_FALSE(fs::exists(File("out/a.png")));
}

// Runs orv with standard error on a pseudo-terminal; what the terminal received.
std::string RunOnTerminal(const std::string& folder, std::vector<std::string> words) {
  int master = -1;
  int slave = -1;
  // An empty result makes the caller's searches fail, so a missing terminal does not pass
  // unnoticed.
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard output goes to a file, so the terminal receives standard error alone and the JSON
  // lines can be read afterwards.
  const std::string outPath = folder + "/stdout";
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, slave, 2);
  // The child has no use for the reading end, which stays with this process.
  posix_spawn_file_actions_addclose(&actions, master);
  words.insert(words.begin(), ORV_EXECUTABLE);
  std::vector<char*> argv;
  // The pointers lead into the strings of words, so words must not change from here until the
  // spawn. The list has to end in a null pointer.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const bool spawned = posix_spawn(&pid, ORV_EXECUTABLE, &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  // This process must give up its copy: while it held the writing side open, the read below would
  // wait forever after the child had ended.
  close(slave);
  std::string seen;
  char buffer[4096];
  // Reads until the terminal closes before waiting for the child, since a child that fills the
  // terminal's buffer would block while nobody reads. A failed spawn skips the loop.
  while (spawned) {
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got > 0) {
      seen.append(buffer, static_cast<size_t>(got));
    } else if (!(got < 0 && errno == EINTR)) {
      break;  // EIO once the child has closed the terminal
    }
  }
  close(master);
  // Reaps the child, and makes sure it has ended before the caller opens its standard output file.
  if (spawned) waitpid(pid, nullptr, 0);
  return seen;
}

TEST_F(BatchTest, ProgressShowsOnATerminalOnly) {
  const std::string manifest =
      Manifest("m.csv", "photo,corners,output,size\n" + Row("out/a.png", ",64x64") +
                            Row("out/b.png", ",64x64") + Row("out/c.png", ",64x64"));
  const std::string terminal = RunOnTerminal(folder_, {"batch", manifest});
  // The carriage return goes back to the line's start and the escape sequence erases to its end,
  // so each update replaces the one before.
  EXPECT_NE(terminal.find("\r\x1b[Korv: 3/3 rows, "), std::string::npos) << terminal;
  EXPECT_NE(terminal.find(" walls/s, 0:00 left"), std::string::npos) << terminal;
  // The line is cleared before the summary, which stands alone.
  EXPECT_NE(terminal.find("\r\x1b[Korv: batch: 3 done, 0 failed in "), std::string::npos) << terminal;
  EXPECT_EQ(JsonLines(ReadTextFile(folder_ + "/stdout")).size(), 3u);

  OrvRun run = Orv({"batch", manifest});
  ASSERT_EQ(run.status, 0);
  // Here standard error is captured rather than a terminal, so only the summary line may appear.
  EXPECT_EQ(run.err.find("rows"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  run = Orv({"batch", manifest, "--progress"});
  EXPECT_NE(run.err.find("orv: 3/3 rows, "), std::string::npos) << run.err;
  // Asked for explicitly, progress is printed off a terminal as well, but without the control
  // characters that redraw a line.
  EXPECT_EQ(run.err.find('\r'), std::string::npos) << run.err;
}

// GNU parallel runs the shards side by side, as it would on several hosts: together they
// make every row exactly once.
TEST_F(BatchTest, ShardsUnderGnuParallelHoldEveryRowOnce) {
  const char* parallel = "/usr/bin/parallel";
  if (access(parallel, X_OK) != 0) GTEST_SKIP() << "GNU parallel is not installed";
  std::string csv = "photo,corners,output,size\n";
  // Not a multiple of the four shards, so their shares cannot be equal and a row dropped at the
  // end would show.
  constexpr int kRows = 11;
  for (int i = 1; i <= kRows; ++i) csv += Row("out/" + std::to_string(i) + ".png", ",32x32");
  const std::string manifest = Manifest("m.csv", csv);
  // The tool puts each word after ::: in place of {}, giving 0/4 to 3/4. It holds back each job's
  // output until the job ends, so lines of different shards do not mix, and its status is 0 only
  // if all jobs succeeded.
  const OrvRun run = RunProgram(parallel, folder_,
                                {"--will-cite", "-j", "4", ORV_EXECUTABLE, "batch", manifest,
                                 "-j", "1", "--shard", "{}/4", ":::", "0", "1", "2", "3"});
  ASSERT_EQ(run.status, 0) << run.err;
  // A multiset keeps repeats, so a row made by two shards differs from the expected set just as a
  // missing one does.
  std::multiset<int> rows;
  for (const nlohmann::json& line : JsonLines(run.out)) {
    rows.insert(line["row"].get<int>());
    EXPECT_EQ(line["file"], File("out/" + std::to_string(line["row"].get<int>()) + ".png"));
  }
  std::multiset<int> every;
  for (int i = 1; i <= kRows; ++i) every.insert(i);
  EXPECT_EQ(rows, every);
  for (int i = 1; i <= kRows; ++i) EXPECT_TRUE(fs::exists(File("out/" + std::to_string(i) + ".png")));
}

}  // namespace
