// The real files of the shared corpus, format by format: known files decode to the pictures
// the format's own command-line decoder gives (djpeg, pngtopnm, tifftopnm), and every file
// of the folder ends in a load or a refusal. Skipped where the corpus is absent.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "CodecTestSupport.h"

using namespace codec_test;

namespace {

struct CorpusCase {
  const char* folder;
  ImageFormat format;
  int flags;
  std::vector<KnownPicture> known;
};

void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.folder; }

class CorpusTest : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(CorpusTest, KnownFilesGiveTheirPictures) {
  const std::string root = CorpusFolder(GetParam().folder);
  if (root.empty()) GTEST_SKIP() << "no corpus";
  for (const KnownPicture& known : GetParam().known) ExpectKnownPicture(root, GetParam().format, known);
}

TEST_P(CorpusTest, EveryFileEndsWithTrueOrFalse) {
  const int loaded = LoadCorpus(GetParam().folder, GetParam().format, GetParam().flags);
  if (loaded < 0) GTEST_SKIP() << "no corpus";
  EXPECT_GT(loaded, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CorpusTest,
    ::testing::Values(
        // Baseline, progressive and a camera's.
        CorpusCase{"jpeg", FormatJpeg, LoadKeepApp1 | LoadEstimateQuality,
                   {{"testorig.jpg", 227, 149, 3, 0xb88ce32e},
                    {"hopper.jpg", 128, 128, 3, 0x9a292e3e},
                    {"Canon_40D.jpg", 100, 68, 3, 0xf4289567},
                    {"32-lens_data.jpeg", 200, 133, 3, 0x725af584}}},
        // The interlaced file gives the same picture as the plain one.
        CorpusCase{"png", FormatPng, 0,
                   {{"basn2c08.png", 32, 32, 3, 0x7855b9bf},
                    {"basi2c08.png", 32, 32, 3, 0x7855b9bf},
                    {"basn0g08.png", 32, 32, 1, 0x784b4a4e}}},
        // Uncompressed and LZW.
        CorpusCase{"tiff", FormatTiff, 0,
                   {{"rgb-3c-8b.tiff", 157, 151, 3, 0xb73b1c1d},
                    {"hopper.tif", 128, 128, 3, 0xdc3ef74f},
                    {"hopper_lzw.tif", 128, 128, 3, 0xdc3ef74f}}}),
    [](const auto& info) { return std::string(info.param.folder); });

}  // namespace
