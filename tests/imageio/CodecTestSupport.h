#pragma once
// Fixtures shared by the codec and dispatch tests: generated pictures, their comparison by
// picture rows, scratch folders, tables of hostile files, writer refusals and the corpus.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "image/MemoryImage.h"
#include "image/RasterImage.h"
#include "imageio/CImageFile.h"
#include "imageio/RowProgress.h"

namespace codec_test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orv-codec-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
    }
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) {
      std::filesystem::remove_all(path_, ignored);
    }
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string File(const std::string& name) const { return (path_ / name).string(); }
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

enum class Pattern {
  Exact,   // every sample differs from its neighbours: catches any misplaced byte
  Smooth,  // gradients a lossy codec keeps within a few levels; red by x, green by y
};

inline uint32_t SampleAt(Pattern pattern, int x, int y, int c, int width, int height,
                         ChannelDepth depth) {
  if (pattern == Pattern::Smooth) {
    const int span = c == 0 ? x * 255 / (width > 1 ? width - 1 : 1)
                     : c == 1 ? y * 255 / (height > 1 ? height - 1 : 1)
                              : (x + y) * 255 / (width + height);
    return depth == Depth16u ? static_cast<uint32_t>(span) * 257u : static_cast<uint32_t>(span);
  }
  const uint32_t value = static_cast<uint32_t>(x * 7 + y * 131 + c * 50 + 3);
  return depth == Depth16u ? (value * 977u) & 0xFFFFu : value & 0xFFu;
}

inline uint32_t ReadSample(const RasterImage& image, int x, int y, int c) {
  const int channels = ChannelCount(image.Format());
  const uint8_t* row = image.PictureRow(y);
  if (image.Depth() == Depth16u) {
    uint16_t value = 0;
    std::memcpy(&value, row + (static_cast<size_t>(x) * channels + c) * 2, 2);
    return value;
  }
  return row[static_cast<size_t>(x) * channels + c];
}

// Fills an 8- or 16-bit image through its row table.
inline void Fill(RasterImage& image, Pattern pattern) {
  const int channels = ChannelCount(image.Format());
  for (int y = 0; y < image.Height(); ++y) {
    uint8_t* row = image.PictureRow(y);
    for (int x = 0; x < image.Width(); ++x) {
      for (int c = 0; c < channels; ++c) {
        const uint32_t value =
            SampleAt(pattern, x, y, c, image.Width(), image.Height(), image.Depth());
        if (image.Depth() == Depth16u) {
          const uint16_t sample = static_cast<uint16_t>(value);
          std::memcpy(row + (static_cast<size_t>(x) * channels + c) * 2, &sample, 2);
        } else {
          row[static_cast<size_t>(x) * channels + c] = static_cast<uint8_t>(value);
        }
      }
    }
  }
}

// Largest sample difference between two pictures of the same size and layout, compared
// by picture rows whatever their row order; -1 when size or layout differ.
inline int64_t MaxDifference(const RasterImage& a, const RasterImage& b) {
  if (!a.IsValid() || !b.IsValid() || a.Width() != b.Width() || a.Height() != b.Height() ||
      a.Format() != b.Format() || a.Depth() != b.Depth()) {
    return -1;
  }
  const int channels = ChannelCount(a.Format());
  int64_t worst = 0;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      for (int c = 0; c < channels; ++c) {
        const int64_t d = static_cast<int64_t>(ReadSample(a, x, y, c)) - ReadSample(b, x, y, c);
        worst = std::max(worst, d < 0 ? -d : d);
      }
    }
  }
  return worst;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// The files of one corpus folder; empty when the corpus is absent.
inline std::vector<std::string> CorpusFiles(const std::string& folder) {
  std::vector<std::string> files;
  const std::filesystem::path root = std::filesystem::path(ORV_CORPUS_DIR) / folder;
  std::error_code error;
  if (!std::filesystem::is_directory(root, error)) {
    return files;
  }
  for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
    if (entry.is_regular_file()) {
      files.push_back(entry.path().string());
    }
  }
  return files;
}

// A file given by its bytes, named for the test's output.
struct NamedBytes {
  const char* name;
  std::vector<uint8_t> bytes;
};

inline void PrintTo(const NamedBytes& c, std::ostream* os) { *os << c.name; }

// Names parameterised tests after their cases' name field.
struct CaseName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return info.param.name;
  }
};

// Every file of the table fails to load in this format, with a reason.
inline void ExpectEachLoadFails(const ScratchFolder& folder, const std::string& name,
                                ImageFormat format, const std::vector<NamedBytes>& files,
                                int flags = 0) {
  for (const NamedBytes& file : files) {
    SCOPED_TRACE(file.name);
    const std::string path = folder.File(name);
    WriteBytes(path, file.bytes);
    MemoryImage loaded;
    CImageFile codec;
    EXPECT_FALSE(codec.Load(path, loaded, format, flags));
    EXPECT_FALSE(codec.FailureReason().empty());
  }
}

using Layout = std::pair<PixelFormat, ChannelDepth>;

// The writer refuses each layout before it opens the file, so what was at the path stays,
// saying it cannot hold the layout; and a path in a missing folder fails with a layout it
// takes, with a reason.
inline void ExpectWriterRefuses(const ScratchFolder& folder, ImageFormat format,
                                const std::string& name, std::initializer_list<Layout> refused,
                                Layout taken = {Rgb, Depth8u}) {
  const std::string existing = folder.File(name);
  const std::vector<uint8_t> before = {1, 2, 3};
  WriteBytes(existing, before);
  CImageFile codec;
  for (const auto& [pixels, depth] : refused) {
    SCOPED_TRACE(std::to_string(pixels) + "/" + std::to_string(depth));
    MemoryImage image;
    ASSERT_TRUE(image.Create(4, 4, pixels, depth, TopDown));
    Fill(image, Pattern::Exact);
    EXPECT_FALSE(codec.Save(existing, image, format, 90, 0));
    EXPECT_NE(codec.FailureReason().find(" cannot hold "), std::string::npos)
        << codec.FailureReason();
    EXPECT_EQ(ReadBytes(existing), before);
  }
  MemoryImage image;
  ASSERT_TRUE(image.Create(4, 4, taken.first, taken.second, TopDown));
  Fill(image, Pattern::Exact);
  const std::string missing = folder.File("missing/" + name);
  EXPECT_FALSE(codec.Save(missing, image, format, 90, 0));
  EXPECT_FALSE(codec.FailureReason().empty());
}

// A TopDown and a BottomUp image of the same picture give one file, which reads back as
// that picture, BottomUp.
inline void ExpectExactRoundTrip(const ScratchFolder& folder, ImageFormat format,
                                 const std::string& name, PixelFormat pixels,
                                 ChannelDepth depth) {
  std::vector<std::vector<uint8_t>> files;
  for (const RowOrder order : {TopDown, BottomUp}) {
    SCOPED_TRACE(order == TopDown ? "TopDown" : "BottomUp");
    MemoryImage picture;
    ASSERT_TRUE(picture.Create(47, 33, pixels, depth, order));  // odd width: padded rows
    Fill(picture, Pattern::Exact);
    const std::string path = folder.File(name);
    CImageFile codec;
    ASSERT_TRUE(codec.Save(path, picture, format, 100, 0));
    MemoryImage loaded;
    ASSERT_TRUE(codec.Load(path, loaded, format, 0));
    EXPECT_EQ(loaded.Order(), BottomUp);
    EXPECT_EQ(MaxDifference(picture, loaded), 0);
    files.push_back(ReadBytes(path));
  }
  EXPECT_EQ(files[0], files[1]);
}

// Loads every corpus file of the folder in this format: each load ends with true or false,
// and an image loaded is valid. The count of files loaded; -1 when the corpus is absent.
inline int LoadCorpus(const std::string& folder, ImageFormat format, int flags = 0) {
  const std::vector<std::string> files = CorpusFiles(folder);
  if (files.empty()) {
    return -1;
  }
  int loaded = 0;
  for (const std::string& path : files) {
    MemoryImage image;
    CImageFile codec;
    if (codec.Load(path, image, format, flags)) {
      ++loaded;
      EXPECT_TRUE(image.IsValid()) << path;
    }
  }
  return loaded;
}

// A corpus file's picture as an independent decoder (djpeg, pngtopnm, tifftopnm) gave it:
// its size, its channels of 8 bits, and the CRC-32 of its samples, top row first, rows
// without padding.
struct KnownPicture {
  const char* name;
  int width;
  int height;
  int channels;
  uint32_t crc;
};

// The corpus folder's path with a final slash; empty when it is absent.
inline std::string CorpusFolder(const std::string& folder) {
  const std::string root = std::string(ORV_CORPUS_DIR) + "/" + folder + "/";
  return std::filesystem::is_directory(root) ? root : std::string();
}

// The file loads as its known picture.
inline void ExpectKnownPicture(const std::string& root, ImageFormat format,
                               const KnownPicture& known) {
  SCOPED_TRACE(known.name);
  MemoryImage image;
  CImageFile codec;
  ASSERT_TRUE(codec.Load(root + known.name, image, format, 0)) << codec.FailureReason();
  ASSERT_EQ(image.Width(), known.width);
  ASSERT_EQ(image.Height(), known.height);
  ASSERT_EQ(image.Depth(), Depth8u);
  ASSERT_EQ(ChannelCount(image.Format()), known.channels);
  uLong crc = crc32(0, nullptr, 0);
  const uInt rowBytes = static_cast<uInt>(image.Width() * known.channels);
  for (int y = 0; y < image.Height(); ++y) crc = crc32(crc, image.PictureRow(y), rowBytes);
  EXPECT_EQ(crc, known.crc);
}

// Keeps, of each row, the columns of a table of spans: some empty, some starting before the
// row, some ending past it.
class KeepSpans final : public DecodeProgress {
 public:
  void Started(const RasterImage&, const PhotoPart&) override {}
  void RowsDone(int) override {}
  const std::vector<ColumnSpan>* ColumnsRead(const PhotoPart&, int width, int rows) override {
    asked = true;
    spans.resize(static_cast<size_t>(rows));
    for (int k = 0; k < rows; ++k) {
      const int first = k % 5 - 2;
      spans[static_cast<size_t>(k)] = {first, k % 4 == 3 ? first : first + 6 + (k * 7) % width};
    }
    return &spans;
  }
  std::vector<ColumnSpan> spans;
  bool asked = false;
};

// `kept` holds `whole`'s pixels in the columns `keep` asked for (every column where it was
// not asked) and zero in the others.
inline void ExpectKeptColumns(const RasterImage& kept, const RasterImage& whole,
                              const KeepSpans& keep) {
  ASSERT_EQ(kept.Width(), whole.Width());
  ASSERT_EQ(kept.Height(), whole.Height());
  ASSERT_EQ(kept.Format(), whole.Format());
  const int pixel = whole.BytesPerPixel();
  for (int y = 0; y < kept.Height(); ++y) {
    const ColumnSpan span = keep.asked ? keep.spans[static_cast<size_t>(y)]
                                       : ColumnSpan{0, kept.Width()};
    for (int x = 0; x < kept.Width(); ++x) {
      const bool inside = x >= span.first && x < span.end;
      for (int i = 0; i < pixel; ++i) {
        const uint8_t expected = inside ? whole.PictureRow(y)[x * pixel + i] : 0;
        ASSERT_EQ(kept.PictureRow(y)[x * pixel + i], expected) << "x " << x << " y " << y;
      }
    }
  }
}

}  // namespace codec_test
