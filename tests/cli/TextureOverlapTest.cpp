// orv texture on several threads, where the decode, the build and the encode overlap, writes
// the bytes of the one-thread run, which does them one after the other; and where the
// photograph is not decoded in order, or fails, it still does what that run does.
#include <stdlib.h>

#include <algorithm>
#include <cstdio>

#include <jpeglib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OrvRunner.h"
#include "SamplePhoto.h"
#include "image/MemoryImage.h"
#include "imageio/CImageFile.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1600;
constexpr int kHeight = 1200;

// The sample picture as a progressive JPEG, written by the library directly.
bool WriteProgressiveJpeg(const std::string& path, const RasterImage& picture) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(picture.Width());
  info.image_height = static_cast<JDIMENSION>(picture.Height());
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(picture.PictureRow(static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(file) == 0;
}

class TextureOverlapTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "orv_overlap_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    MemoryImage picture;
    ASSERT_TRUE(DrawSamplePhoto(SampleCamera(), SampleScene(), picture, wall_));
    for (const char* name : {"photo.jpg", "photo.png", "photo.tif"}) {
      CImageFile file;
      ASSERT_TRUE(file.Save(folder_ + "/" + name, picture, FormatAuto, 92, 0)) << name;
    }
    ASSERT_TRUE(WriteProgressiveJpeg(folder_ + "/progressive.jpg", picture));
    // An interlaced PNG, whose rows are final only after the last pass.
    ASSERT_TRUE(WriteRgbPng(folder_ + "/interlaced.png", picture, 6, true));
    SampleCamera turned;
    turned.orientation = 6;
    Point ignored[4];
    ASSERT_TRUE(WriteSamplePhoto(folder_ + "/turned.jpg", turned, SampleScene(), ignored));
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  static OrvRun Texture(const std::string& photo, const std::vector<std::string>& corners,
                        const std::string& out, const std::vector<std::string>& options,
                        const char* jobs) {
    std::vector<std::string> words = {"texture", folder_ + "/" + photo, "-o", out, "-j", jobs,
                                      "--corners"};
    words.insert(words.end(), corners.begin(), corners.end());
    words.insert(words.end(), options.begin(), options.end());
    return RunOrv(folder_, words);
  }

  static std::vector<std::string> Wall() {
    std::vector<std::string> corners;
    for (const Point& p : wall_) corners.push_back(std::to_string(p.x) + "," + std::to_string(p.y));
    return corners;
  }

  static std::string folder_;
  static Point wall_[4];
};

std::string TextureOverlapTest::folder_;
Point TextureOverlapTest::wall_[4];

// Every photograph, outline, filter and output format: the texture of 2 and 8 threads is
// the one thread's, byte for byte, and so are the printed fields.
TEST_F(TextureOverlapTest, EveryThreadCountWritesTheOneThreadsBytes) {
  const std::vector<std::vector<std::string>> outlines = {
      Wall(),
      {"0,0", "1599,0", "1599,1199", "0,1199"},   // the photograph's corners
      {"300,80", "1450,310", "1230,1130", "170,900"},  // tilted
      {"100,600", "1500,640", "1599,1199", "0,1199"},  // down to the last row
      {"700,500", "900,500", "1599,1199", "0,1199"},   // steep: the top row maps far apart
      {"20,30", "60,35", "58,70", "25,66"},           // small, near the top
  };
  struct Case {
    const char* photo;
    std::vector<std::string> options;
    const char* extension;
    int width = kWidth;  // of the photograph as the corners are given
  };
  const std::vector<Case> cases = {
      {"photo.jpg", {}, "jpg"},
      {"photo.jpg", {"--size", "2048x2048"}, "jpg"},
      {"photo.jpg", {"--size", "333x777", "--quality", "70"}, "jpg"},
      {"photo.jpg", {"--guess"}, "png"},
      {"photo.jpg", {"--filter", "area", "--size", "200x150"}, "jpg"},
      {"photo.png", {"--size", "640x480"}, "jpg"},
      {"photo.png", {"--filter", "area", "--size", "90x60"}, "bmp"},
      {"photo.tif", {"--size", "640x480"}, "tif"},
      {"photo.tif", {}, "jpg"},
      {"progressive.jpg", {"--size", "500x400"}, "jpg"},
      {"interlaced.png", {"--size", "500x400"}, "jpg"},
      {"turned.jpg", {"--size", "500x400"}, "jpg"},
      {"turned.jpg", {"--size", "500x400", "--no-auto-orient"}, "bmp", kHeight},
  };
  for (const Case& c : cases) {
    for (size_t o = 0; o < outlines.size(); ++o) {
      // As stored, the turned photograph is 1200 wide: the outlines that fit.
      if (std::any_of(outlines[o].begin(), outlines[o].end(),
                      [&](const std::string& p) { return std::stoi(p) >= c.width; }))
        continue;
      std::string trace = std::string(c.photo) + " outline " + std::to_string(o);
      for (const std::string& option : c.options) trace += " " + option;
      SCOPED_TRACE(trace);
      const std::string out = folder_ + "/texture." + c.extension;
      const OrvRun one = Texture(c.photo, outlines[o], out, c.options, "1");
      ASSERT_EQ(one.status, 0) << one.err;
      const std::string bytes = ReadTextFile(out);
      for (const char* jobs : {"2", "8"}) {
        std::error_code ignored;
        fs::remove(out, ignored);
        const OrvRun many = Texture(c.photo, outlines[o], out, c.options, jobs);
        ASSERT_EQ(many.status, 0) << many.err;
        EXPECT_EQ(many.out, one.out) << "-j " << jobs;
        EXPECT_EQ(many.err, one.err) << "-j " << jobs;
        EXPECT_TRUE(ReadTextFile(out) == bytes) << "-j " << jobs;
      }
    }
  }
}

// A photograph cut short (its missing rows decoded as the library pads them) or cut down to
// its header, corners outside the photograph or on one line, and an output that cannot be
// made: the messages, the status and the file are the one thread's.
TEST_F(TextureOverlapTest, DamagedPhotographsAndFailuresReportAsTheOneThreadRunDoes) {
  const std::string whole = ReadTextFile(folder_ + "/photo.jpg");
  {
    std::ofstream cut(folder_ + "/cut.jpg", std::ios::binary);
    cut.write(whole.data(), static_cast<std::streamsize>(whole.size() * 2 / 3));
  }
  {
    std::ofstream cut(folder_ + "/header.jpg", std::ios::binary);
    cut.write(whole.data(), 2000);
  }
  // A PNG cut short, and one whose last chunk's CRC is wrong, found only after its rows
  // were handed on.
  const std::string png = ReadTextFile(folder_ + "/photo.png");
  {
    std::ofstream cut(folder_ + "/cut.png", std::ios::binary);
    cut.write(png.data(), static_cast<std::streamsize>(png.size() * 2 / 3));
    std::string badEnd = png;
    badEnd[badEnd.size() - 1] ^= 1;
    std::ofstream end(folder_ + "/bad-end.png", std::ios::binary);
    end.write(badEnd.data(), static_cast<std::streamsize>(badEnd.size()));
  }
  const std::vector<std::string> toTheBottom = {"10,10", "1500,20", "1590,1199", "5,1199"};
  struct Case {
    const char* photo;
    std::vector<std::string> corners;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"cut.png", Wall(), folder_ + "/cut-png-out.jpg"},
      {"cut.png", toTheBottom, folder_ + "/cut-png-bottom.jpg"},
      {"bad-end.png", toTheBottom, folder_ + "/bad-end-out.jpg"},
      {"bad-end.png", {"0,0", "1599,0", "1599,1199", "0,1199"}, folder_ + "/bad-end-whole.jpg"},
      {"cut.jpg", Wall(), folder_ + "/cut-out.jpg"},
      {"header.jpg", Wall(), folder_ + "/header-out.jpg"},
      {"photo.jpg", {"0,0", "1600,0", "1599,1199", "0,1199"}, folder_ + "/outside.jpg"},
      {"photo.jpg", {"0,0", "5,5", "10,10", "0,1199"}, folder_ + "/line.jpg"},
      {"photo.jpg", Wall(), folder_ + "/no/such/folder.jpg"},
      {"photo.png", Wall(), folder_ + "/no/such/folder.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.photo + std::string(" ") + c.out);
    std::error_code ignored;
    fs::remove(c.out, ignored);
    const OrvRun one = Texture(c.photo, c.corners, c.out, {}, "1");
    const bool written = fs::exists(c.out);
    const std::string bytes = written ? ReadTextFile(c.out) : std::string();
    fs::remove(c.out, ignored);
    const OrvRun many = Texture(c.photo, c.corners, c.out, {}, "8");
    EXPECT_EQ(many.status, one.status);
    EXPECT_EQ(many.err, one.err);
    EXPECT_EQ(many.out, one.out);
    ASSERT_EQ(fs::exists(c.out), written);
    if (written) {
      EXPECT_TRUE(ReadTextFile(c.out) == bytes);
    }
  }
}

}  // namespace
