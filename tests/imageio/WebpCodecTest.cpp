/*
 * Encodes a drawn picture as WebP in several ways, writes it to a scratch folder, loads it through
 * CImageFile and compares the result with the drawing. WebpCodecTest holds the picture and the
 * folder, and its parameter chooses the coding and the permitted error. WebpFileTest reuses both
 * for single tests of the EXIF data and of the refusals, which are made by cutting or altering
 * encoded files.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "PhoneFormatEncoders.h"
#include "image/DibImage.h"
#include "image/MemoryImage.h"
#include "imageio/CImageFile.h"
#include "imageio/ExifReader.h"

using namespace codec_test;

namespace {

using Bytes = std::vector<uint8_t>;

struct WebpCase {
  const char* name;
  WebpFixture fixture;
  double tolerance;  // mean difference from the picture drawn
  bool note;         // an alpha channel was dropped
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of WebpCase;
// failures then show the case's name.
void PrintTo(const WebpCase& c, std::ostream* os) { *os << c.name; }

class WebpCodecTest : public ::testing::TestWithParam<WebpCase> {
 protected:
  void SetUp() override {
    // A row of 67 RGB pixels takes 201 bytes, so a DIB row needs 3 bytes of padding to reach 204.
    // A width divisible by 4 would leave the padding untested.
    ASSERT_TRUE(picture_.Create(67, 45, Rgb, Depth8u, TopDown));
    FillBlocks(picture_);
  }

  std::string Write(const std::string& name, const WebpFixture& fixture) {
    const std::string path = folder_.File(name);
    const Bytes bytes = EncodeWebp(picture_, fixture);
    // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
    // returns a string.
    EXPECT_FALSE(bytes.empty()) << name;
    WriteBytes(path, bytes);
    return path;
  }

  ScratchFolder folder_;
  MemoryImage picture_;
};

// Both kinds of coding, into both image kinds and both channel orders; an animation gives
// its first frame. Lossless pictures come back exactly.
TEST_P(WebpCodecTest, DecodesToEightBitColour) {
  const WebpCase& c = GetParam();
  const std::string path = Write(std::string(c.name) + ".webp", c.fixture);
  for (const int flags : {0, LoadPreferBgr}) {
    SCOPED_TRACE(flags);
    CImageFile file;
    MemoryImage memory;
    ASSERT_TRUE(file.Load(path, memory, FormatAuto, flags)) << file.FailureReason();
    EXPECT_EQ(memory.Depth(), Depth8u);
    EXPECT_EQ(memory.Format(), flags != 0 ? Bgr : Rgb);
    EXPECT_LE(MeanDifference(picture_, memory), c.tolerance);
    // The upper bound alone would let a negative result pass.
    EXPECT_GE(MeanDifference(picture_, memory), 0.0);
    EXPECT_EQ(file.LoadNote(), c.note ? "alpha channel dropped" : "");
    // The display image's rows are padded to four bytes.
    DibImage display;
    ASSERT_TRUE(file.Load(path, display, FormatAuto, flags)) << file.FailureReason();
    // The reference here is the decoded memory image, not the drawing, so even lossy files must
    // agree exactly between the two image kinds.
    EXPECT_EQ(MeanDifference(memory, display), 0.0);
  }
}

std::vector<WebpCase> WebpCases() {
  std::vector<WebpCase> cases;
  cases.push_back({"lossy", WebpFixture(), 6, false});
  // One fixture is carried from case to case and keeps its settings until it is assigned anew:
  // lossless_alpha is still lossless, and lossless_exif inherits that setting from the animation,
  // which is why animated is switched off there.
  WebpFixture f;
  f.lossless = true;
  cases.push_back({"lossless", f, 0, false});
  f.alpha = true;
  // The encoder does not keep the colour of the first column, which is wholly transparent.
  cases.push_back({"lossless_alpha", f, 2, true});
  f = WebpFixture();
  f.alpha = true;
  cases.push_back({"lossy_alpha", f, 6, true});
  f = WebpFixture();
  f.animated = true;
  f.lossless = true;
  cases.push_back({"animation", f, 0, false});
  f.exif = CameraExif(6, 42, 26);
  f.animated = false;
  cases.push_back({"lossless_exif", f, 0, false});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Codings, WebpCodecTest, ::testing::ValuesIn(WebpCases()), CaseName());

// Tests of this class are declared with TEST_F and have no parameter, so they can use Write and
// picture_ but must not call GetParam.
class WebpFileTest : public WebpCodecTest {};

// The EXIF chunk is kept as a JPEG's APP1 payload, whose orientation the caller applies;
// the reader delivers the picture as stored.
TEST_F(WebpFileTest, ExifChunkIsKeptAsAnApp1Payload) {
  WebpFixture fixture;
  fixture.lossless = true;
  fixture.exif = CameraExif(6, 42, 26);
  const std::string path = Write("exif.webp", fixture);
  CImageFile file;
  MemoryImage image;
  file.SetDecodeRegion(PhotoRegion{}, true);
  ASSERT_TRUE(file.Load(path, image, FormatAuto, LoadKeepApp1)) << file.FailureReason();
  EXPECT_EQ(MaxDifference(picture_, image), 0);
  // The reader reports 1, the EXIF value for a picture that needs no turning, while the 6 stays in
  // the kept block, as the last check confirms.
  EXPECT_EQ(file.LoadedOrientation(), 1);
  std::vector<uint8_t> block;
  file.GetApp1Block(block);
  EXPECT_EQ(block, fixture.exif);
  const ExifInfo exif = ParseExif(block.data(), block.size());
  EXPECT_FLOAT_EQ(exif.focalLength, 4.2f);
  EXPECT_EQ(exif.orientation, 6);
}

TEST_F(WebpFileTest, RefusalsSayWhy) {
  WebpFixture lossless;
  lossless.lossless = true;
  WebpFixture animated;
  animated.animated = true;
  const Bytes lossy = EncodeWebp(picture_, WebpFixture());
  const Bytes exact = EncodeWebp(picture_, lossless);
  const Bytes animation = EncodeWebp(picture_, animated);
  std::vector<NamedBytes> files;
  std::vector<std::string> reasons;
  // Files and reasons are parallel lists matched by index in the loop below, so both must grow
  // together.
  auto add = [&](const char* name, Bytes bytes, const char* reason) {
    files.push_back({name, std::move(bytes)});
    reasons.push_back(reason);
  };
  add("empty", {}, "not a WebP file");
  add("riff_wave", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, "not a WebP file");
  for (const Bytes* whole : {&lossy, &exact, &animation}) {
    // The 12-byte cut leaves just the RIFF header with its form type, and the last cut lacks a
    // single byte. With three files this makes twelve cuts under one name, so the trace below also
    // prints the size.
    for (const size_t cut : {size_t{12}, size_t{30}, whole->size() / 2, whole->size() - 1}) {
      add("cut", Bytes(whole->begin(), whole->begin() + static_cast<ptrdiff_t>(cut)), "");
    }
  }
  // A lossless header claiming 16384 x 16384 pixels: 14 bits of width and height minus one.
  Bytes claim = exact;
  // The offsets below hold only if the lossless chunk comes first, directly after the 12-byte RIFF
  // header.
  ASSERT_EQ(std::memcmp(claim.data() + 12, "VP8L", 4), 0);
  // After the chunk's name, size and signature byte, the two 14-bit fields start at byte 21. They
  // fill three bytes and the low four bits of the fourth; its high bits hold other fields and are
  // kept. All ones give 16383 + 1 = 16384.
  claim[21] = claim[22] = claim[23] = 0xFF;
  claim[24] = static_cast<uint8_t>(claim[24] | 0x0F);
  add("claims_16384", claim, "WebP file too short for its 16384 x 16384 pixels");
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(testing::Message() << files[i].name << " " << files[i].bytes.size());
    const std::string path = folder_.File("bad.webp");
    WriteBytes(path, files[i].bytes);
    CImageFile file;
    MemoryImage image;
    EXPECT_FALSE(file.Load(path, image, FormatAuto, LoadKeepApp1));
    EXPECT_FALSE(file.FailureReason().empty());
    EXPECT_NE(file.FailureReason().find(reasons[i]), std::string::npos) << file.FailureReason();
  }
}

}  // namespace
