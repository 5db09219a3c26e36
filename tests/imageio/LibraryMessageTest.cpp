// The codec libraries' own warnings and errors never reach standard error: an error becomes
// the load's reason, a warning about data the library works around is dropped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "image/MemoryImage.h"
#include "imageio/CImageFile.h"
#include "imageio/LittleEndian.h"

using namespace codec_test;

namespace {

// What the call wrote to standard error (file descriptor 2).
std::string StandardErrorOf(const std::function<void()>& call) {
  std::fflush(stderr);
  std::FILE* capture = std::tmpfile();
  const int saved = dup(2);
  dup2(fileno(capture), 2);
  call();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::rewind(capture);
  std::string text;
  for (int c = std::fgetc(capture); c != EOF; c = std::fgetc(capture))
    text.push_back(static_cast<char>(c));
  std::fclose(capture);
  return text;
}

uint32_t Little32(const std::vector<uint8_t>& b, size_t at) { return LoadLittle32(b.data() + at); }

struct DamageCase {
  const char* name;
  const char* extension;
  std::function<void(std::vector<uint8_t>&)> damage;
  bool loads;
  const char* reason;  // part of the reason of a load that fails
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

const DamageCase kCases[] = {
    // libjpeg warns "Premature end of JPEG file" and fills in the rest.
    {"JpegCutShort", "jpg", [](std::vector<uint8_t>& b) { b.resize(b.size() * 2 / 3); }, true,
     ""},
    // libjpeg's error for a file that ends before its first frame.
    {"JpegBadMarker", "jpg", [](std::vector<uint8_t>& b) { b = {0xFF, 0xD8, 0xFF, 0x01, 0, 4, 0, 0}; },
     false, "JPEG datastream"},
    // An ancillary chunk with a wrong check value: libpng warns and skips it.
    {"PngBadTextChunk", "png",
     [](std::vector<uint8_t>& b) {
       const std::vector<uint8_t> chunk = {0, 0, 0, 3, 't', 'E', 'X', 't', 'a', 0, 'b', 0, 0, 0, 0};
       b.insert(b.begin() + 33, chunk.begin(), chunk.end());  // after the signature and IHDR
     },
     true, ""},
    {"PngBadHeaderCheck", "png", [](std::vector<uint8_t>& b) { b[29] ^= 0xFF; }, false,
     "CRC error"},
    // A tag libtiff does not know, out of order: two warnings, a readable picture.
    {"TiffUnknownTag", "tif",
     [](std::vector<uint8_t>& b) {
       const uint32_t directory = Little32(b, 4);
       const unsigned count = b[directory] | (b[directory + 1] << 8);
       for (unsigned e = 0; e < count; ++e) {
         const size_t entry = directory + 2 + 12 * e;
         if ((b[entry] | (b[entry + 1] << 8)) == 274) {  // orientation
           b[entry] = 0xE8;                               // becomes tag 65000
           b[entry + 1] = 0xFD;
         }
       }
     },
     true, ""},
    {"TiffBadMagic", "tif", [](std::vector<uint8_t>& b) { b[2] = 0x2B; b[3] = 0x2B; }, false,
     "Not a TIFF file"},
};

class LibraryMessageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(LibraryMessageTest, NothingIsPrintedAndAnErrorIsTheReason) {
  const DamageCase& c = GetParam();
  const ScratchFolder folder;
  const std::string path = folder.File(std::string("damaged.") + c.extension);
  MemoryImage picture;
  ASSERT_TRUE(picture.Create(64, 48, Rgb, Depth8u, TopDown));
  Fill(picture, Pattern::Smooth);
  CImageFile file;
  ASSERT_TRUE(file.Save(path, picture, FormatAuto, 90, 0));
  std::vector<uint8_t> bytes = ReadBytes(path);
  c.damage(bytes);
  WriteBytes(path, bytes);

  bool loaded = false;
  MemoryImage image;
  EXPECT_EQ(StandardErrorOf([&] { loaded = file.Load(path, image, FormatAuto, 0); }), "");
  EXPECT_EQ(loaded, c.loads) << file.FailureReason();
  if (!c.loads) {
    EXPECT_NE(file.FailureReason().find(c.reason), std::string::npos) << file.FailureReason();
  }
}

INSTANTIATE_TEST_SUITE_P(DamagedFiles, LibraryMessageTest, ::testing::ValuesIn(kCases),
                         CaseName());

}  // namespace
