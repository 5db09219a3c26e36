#include <gtest/gtest.h>
#include <sys/stat.h>


#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../imageio/CodecTestSupport.h"
#include "OrvRunner.h"
#include "image/MemoryImage.h"
#include "imageio/CImageFile.h"

using namespace codec_test;

namespace {

class OrvTest : public ::testing::Test {
 protected:
  OrvRun Orv(const std::vector<std::string>& arguments) { return RunOrv(folder_.Path(), arguments); }

  // A 64 x 48 JPEG, optionally with an APP1 block.
  std::string Photo(const std::string& name, const std::vector<uint8_t>& app1 = {}) {
    MemoryImage picture;
    EXPECT_TRUE(picture.Create(64, 48, Rgb, Depth8u, TopDown));
    Fill(picture, Pattern::Smooth);
    CImageFile file;
    file.SetApp1Block(app1);
    const std::string path = folder_.File(name);
    EXPECT_TRUE(file.Save(path, picture, FormatAuto, 90, SaveWriteApp1));
    return path;
  }

  // One failure: the status, a single "orv: " line naming the subject (and the reason, when
  // one is given) as all of stderr, nothing on stdout.
  void ExpectFailure(const OrvRun& run, int status, const std::string& subject,
                     const std::string& reason = "") {
    EXPECT_EQ(run.status, status);
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_EQ(run.err.rfind("orv: " + subject + ": ", 0), 0u) << run.err;
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    if (!reason.empty()) {
      EXPECT_EQ(run.err, "orv: " + subject + ": " + reason + "\n");
    }
  }

  ScratchFolder folder_;
};

// Little-endian Exif block with one directory: focal length 73/10 (rational, or the float
// given), pixel sizes 2000 x 1500, focal plane x resolution 4000/1 per centimetre.
std::vector<uint8_t> ExifBlock(bool floatFocalLength = false, float focalLength = 0) {
  std::vector<uint8_t> b = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
  auto u16 = [&b](uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  auto entry = [&](uint32_t tag, uint32_t format, uint32_t value) {
    u16(tag);
    u16(format);
    u32(1);
    u32(value);
  };
  u16(5);
  uint32_t floatBits = 0;
  std::memcpy(&floatBits, &focalLength, 4);
  if (floatFocalLength) {
    entry(37386, 11, floatBits);
  } else {
    entry(37386, 5, 74);
  }
  entry(40962, 4, 2000);
  entry(40963, 4, 1500);
  entry(41486, 5, 82);
  entry(41488, 3, 3);
  u32(0);
  u32(73);  // TIFF offset 74
  u32(10);
  u32(4000);  // TIFF offset 82
  u32(1);
  return b;
}

TEST_F(OrvTest, InfoPrintsSizeAndCameraValues) {
  const std::string photo = Photo("photo.jpg", ExifBlock());
  const OrvRun json = Orv({"info", photo, "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::ordered_json fields = nlohmann::ordered_json::parse(json.out);
  std::vector<std::string> keys;
  for (const auto& [key, value] : fields.items()) {
    keys.push_back(key);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"width", "height", "orientation", "focal_length_mm",
                                            "sensor_width_mm", "focal_length_35mm",
                                            "focal_length_px", "focal_length_source",
                                            "principal_point"}));
  EXPECT_EQ(fields["width"], 64);
  EXPECT_EQ(fields["height"], 48);
  EXPECT_DOUBLE_EQ(fields["focal_length_mm"].get<double>(), 7.3);
  EXPECT_DOUBLE_EQ(fields["sensor_width_mm"].get<double>(), 5.0);
  // max(W, H) x F / S, with F as the float the Exif reader holds, printed at a float's
  // precision: the shortest decimal of that float, without the noise of 7.3f.
  EXPECT_EQ(json.out.find("99999"), std::string::npos) << json.out;
  EXPECT_EQ(fields["focal_length_px"].get<double>(), 93.44);
  EXPECT_EQ(fields["focal_length_source"], "sensor");

  const OrvRun text = Orv({"info", photo});
  ASSERT_EQ(text.status, 0) << text.err;
  // For people, without the float's noise.
  EXPECT_EQ(text.out,
            "width: 64\nheight: 48\norientation: 1\nfocal_length_mm: 7.3\nsensor_width_mm: 5.0\n"
            "focal_length_35mm: 0.0\nfocal_length_px: 93.44\nfocal_length_source: sensor\n"
            "principal_point: [32.0,24.0]\n");
}

TEST_F(OrvTest, InfoWithoutUsableExifFallsBackToTheLongerSide) {
  const struct {
    const char* name;
    std::vector<uint8_t> app1;
  } cases[] = {
      {"none.jpg", {}},
      {"nan.jpg", ExifBlock(true, std::nanf(""))},
      {"inf.jpg", ExifBlock(true, INFINITY)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OrvRun run = Orv({"info", Photo(c.name, c.app1), "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json fields = nlohmann::json::parse(run.out);
    EXPECT_EQ(fields["focal_length_mm"], 0.0);
    EXPECT_EQ(fields["focal_length_px"], 64.0);
  }
}

TEST_F(OrvTest, InfoFailures) {
  MemoryImage thin;
  ASSERT_TRUE(thin.Create(1, 40, Rgb, Depth8u, TopDown));
  Fill(thin, Pattern::Smooth);
  MemoryImage rgba;
  ASSERT_TRUE(rgba.Create(8, 8, FourChannel, Depth8u, TopDown));
  CImageFile file;
  ASSERT_TRUE(file.Save(folder_.File("thin.png"), thin, FormatPng, 0, 0));
  ASSERT_TRUE(file.Save(folder_.File("rgba.png"), rgba, FormatPng, 0, 0));
  WriteBytes(folder_.File("broken.jpg"), {0xFF, 0xD8, 0xFF});
  WriteBytes(folder_.File("broken.tif"), {'+', '+', 42, 0, 8, 0, 0, 0});
  ASSERT_EQ(mkfifo(folder_.File("pipe.jpg").c_str(), 0600), 0);  // no writer: must not wait
  ASSERT_EQ(mkdir(folder_.File("folder.png").c_str(), 0700), 0);

  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"missing.jpg", "No such file or directory"},
      {"thin.png", "image width and height should be at least 2 pixels"},
      {"broken.jpg", "JPEG datastream contains no image"},
      {"broken.tif", "Not a TIFF or MDI file, bad magic number 11051 (0x2b2b)"},
      {"pipe.jpg", "not a regular file"},
      {"folder.png", "not a regular file"},
      {"a.gif", "unknown file extension (use jpg, jpeg, png, bmp, tif, tiff, tga, pcx, heic, heif, hif, avif or webp)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder_.File(c.name);
    ExpectFailure(Orv({"info", path, "--json"}), 1, path, c.reason);
  }
  // A PNG with alpha opens as the dialog shows it, composited over white.
  EXPECT_EQ(Orv({"info", folder_.File("rgba.png"), "--json"}).status, 0);
  // Control characters in a name are written out: the error stays one line.
  WriteBytes(folder_.File("two\nlines\x1b[2J.tif"), {'+', '+', 42, 0, 8, 0, 0, 0});
  ExpectFailure(Orv({"info", folder_.File("two\nlines\x1b[2J.tif")}), 1,
                folder_.File("two\\nlines\\x1b[2J.tif"),
                "Not a TIFF or MDI file, bad magic number 11051 (0x2b2b)");
  const std::string photo = Photo("photo.jpg");
  ExpectFailure(Orv({"info", photo, "--size"}), 2, "info");
  ExpectFailure(Orv({"info"}), 2, "info");
  ExpectFailure(Orv({"info", photo, photo}), 2, "info");
}

// info reads the header; --decode also decodes every pixel, so a file cut short fails.
TEST_F(OrvTest, InfoReadsTheHeaderAndDecodeEveryPixel) {
  MemoryImage picture;
  ASSERT_TRUE(picture.Create(1000, 900, Rgb, Depth8u, TopDown));
  // Noise, so that half the file holds hundreds of rows.
  uint32_t noise = 1;
  for (int y = 0; y < 900; ++y)
    for (int k = 0; k < 3000; ++k) picture.PictureRow(y)[k] = (noise = noise * 1103515245u + 12345u) >> 24;
  CImageFile file;
  const std::string path = folder_.File("cut.png");
  ASSERT_TRUE(file.Save(path, picture, FormatPng, 0, 0));
  std::vector<uint8_t> bytes = ReadBytes(path);
  bytes.resize(bytes.size() / 2);
  WriteBytes(path, bytes);
  const OrvRun run = Orv({"info", path, "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json fields = nlohmann::json::parse(run.out);
  EXPECT_EQ(fields["width"], 1000);
  EXPECT_EQ(fields["height"], 900);
  ExpectFailure(Orv({"info", path, "--decode"}), 1, path);
}

TEST_F(OrvTest, ConvertKeepsEveryLayoutAWriterTakes) {
  MemoryImage rgba;
  ASSERT_TRUE(rgba.Create(23, 17, FourChannel, Depth8u, TopDown));
  Fill(rgba, Pattern::Exact);
  CImageFile file;
  ASSERT_TRUE(file.Save(folder_.File("in.png"), rgba, FormatPng, 0, 0));

  const OrvRun run = Orv({"convert", folder_.File("in.png"), folder_.File("out.tif")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out.empty());
  MemoryImage loaded;
  ASSERT_TRUE(file.Load(folder_.File("out.tif"), loaded, FormatTiff, 0));
  EXPECT_EQ(MaxDifference(rgba, loaded), 0);

  // JPEG and BMP take only three 8-bit samples: these conversions fail and leave nothing.
  MemoryImage rgb16;
  ASSERT_TRUE(rgb16.Create(23, 17, Rgb, Depth16u, TopDown));
  Fill(rgb16, Pattern::Exact);
  ASSERT_TRUE(file.Save(folder_.File("in16.png"), rgb16, FormatPng, 0, 0));
  const struct {
    const char* in;
    const char* out;
    const char* reason;
  } refused[] = {
      {"in.png", "out.jpg", "JPEG cannot hold 8-bit 4-channel images (8-bit RGB only)"},
      {"in16.png", "out.bmp", "BMP cannot hold 16-bit RGB images (8-bit RGB only)"},
  };
  for (const auto& [in, out, reason] : refused) {
    SCOPED_TRACE(out);
    const std::string path = folder_.File(out);
    ExpectFailure(Orv({"convert", folder_.File(in), path}), 1, path, reason);
    EXPECT_FALSE(Exists(path));
  }
}

TEST_F(OrvTest, ConvertQuality) {
  const std::string photo = Photo("photo.png");
  const struct {
    std::vector<std::string> options;
    int estimated;
  } cases[] = {{{}, 95}, {{"--quality", "50"}, 50}, {{"--quality=25"}, 25}};
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"convert", photo, folder_.File("out.jpeg")};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const OrvRun run = Orv(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    MemoryImage loaded;
    CImageFile file;
    ASSERT_TRUE(file.Load(folder_.File("out.jpeg"), loaded, FormatJpeg, LoadEstimateQuality));
    EXPECT_EQ(file.GetJpegQuality(), c.estimated);
  }
}

TEST_F(OrvTest, ConvertFailures) {
  const std::string photo = Photo("photo.jpg");
  const std::string out = folder_.File("out.png");
  ExpectFailure(Orv({"convert", folder_.File("missing.bmp"), out}), 1, folder_.File("missing.bmp"),
                "No such file or directory");
  ExpectFailure(Orv({"convert", photo, out, "--quality", "high"}), 2, photo);
  ExpectFailure(Orv({"convert", photo, out, "--quality"}), 2, "convert");
  for (const char* quality : {"--quality=101", "--quality=1000", "--quality=-5", "--quality=-1"})
    ExpectFailure(Orv({"convert", photo, out, quality}), 2, photo);
  // Numbers beyond int are refused, never wrapped (4294967298 is 2 modulo 2^32).
  for (const char* quality : {"2147483647", "2147483648", "4294967298", "-2147483649", "+-5"}) {
    ExpectFailure(Orv({"convert", photo, out, "--quality", quality}), 2, photo,
                  std::string("malformed quality '") + quality + "' (use 0 to 100)");
  }
  ExpectFailure(Orv({"texture", photo, "-o", out, "--size", "4294967298x2", "--corners", "1,1",
                     "9,1", "9,9", "1,9"}),
                2, photo, "malformed size '4294967298x2' (use WxH)");
  ExpectFailure(Orv({"convert", photo, folder_.File("out.gif")}), 2, folder_.File("out.gif"));
  ExpectFailure(Orv({"convert", photo}), 2, "convert");
  ExpectFailure(Orv({"convert", photo, folder_.File("no/such/folder/out.png")}), 1,
                folder_.File("no/such/folder/out.png"));
  EXPECT_FALSE(Exists(out));
  EXPECT_FALSE(Exists(folder_.File("out.gif")));
}

TEST_F(OrvTest, HelpVersionAndUnknownCommands) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {"info", "--help"}, {"convert", "--help"}}) {
    const OrvRun run = Orv(arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("usage: orv", 0), 0u) << run.out;
    EXPECT_TRUE(run.err.empty());
  }
  const OrvRun version = Orv({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("orv ", 0), 0u);
  ExpectFailure(Orv({"frobnicate"}), 2, "frobnicate");
  EXPECT_EQ(Orv({}).status, 2);
}

}  // namespace
