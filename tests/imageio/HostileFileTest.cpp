// Small files that claim huge pictures, one per reader, each loaded in a child process
// under an address-space limit: every one must end in a clean false, never in a crash or
// in an allocation the limit kills. Each case prints its bytes, peak address space, peak
// resident memory and time.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "CodecTestSupport.h"
#include "JpegTestSupport.h"
#include "PhoneFormatEncoders.h"
#include "image/MemoryImage.h"
#include "imageio/CImageFile.h"

using namespace codec_test;

namespace {

using Bytes = std::vector<uint8_t>;

// The sanitizer build reserves terabytes of address space for its shadow memory, so
// there a limit would fail every load; it checks the refusals only.
#if defined(__SANITIZE_ADDRESS__)
constexpr rlim_t kAddressSpaceLimit = 0;
#else
constexpr rlim_t kAddressSpaceLimit = rlim_t{3} << 29;  // 1.5 GB
#endif

void Put16(Bytes& b, size_t at, uint32_t v, bool big) {
  b[at + (big ? 1 : 0)] = static_cast<uint8_t>(v);
  b[at + (big ? 0 : 1)] = static_cast<uint8_t>(v >> 8);
}

void Append16(Bytes& b, uint32_t v, bool big) {
  b.resize(b.size() + 2);
  Put16(b, b.size() - 2, v, big);
}

void Append32(Bytes& b, uint32_t v, bool big) {
  for (int k = 0; k < 4; ++k) {
    b.push_back(static_cast<uint8_t>(v >> (big ? 24 - 8 * k : 8 * k)));
  }
}

// A 16 x 16 noisy JPEG from the library, with the size its frame header claims changed.
Bytes Jpeg(bool progressive, int sampling, int claimedWidth, int claimedHeight,
           int vSampling = 0) {
  JpegFixture fixture;
  fixture.progressive = progressive;
  fixture.hSampling = sampling;
  fixture.vSampling = vSampling > 0 ? vSampling : sampling;
  fixture.quality = 50;
  fixture.noisy = true;
  Bytes file = EncodeWithLibrary(fixture);
  for (size_t i = 2; i + 8 < file.size(); ++i) {
    if (file[i] == 0xFF && (file[i + 1] == 0xC0 || file[i + 1] == 0xC2)) {
      Put16(file, i + 5, static_cast<uint32_t>(claimedHeight), true);
      Put16(file, i + 7, static_cast<uint32_t>(claimedWidth), true);
      break;
    }
  }
  return file;
}

// The file with its first scan repeated until it holds `scans` scans.
Bytes RepeatFirstScan(const Bytes& file, int scans) {
  std::vector<size_t> starts;
  for (size_t i = 2; i + 1 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0xDA) starts.push_back(i);
  }
  if (starts.size() < 2) return file;
  Bytes flood(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(starts[1]));
  for (int k = static_cast<int>(starts.size()); k < scans; ++k) {
    flood.insert(flood.end(), file.begin() + static_cast<std::ptrdiff_t>(starts[0]),
                 file.begin() + static_cast<std::ptrdiff_t>(starts[1]));
  }
  flood.insert(flood.end(), file.begin() + static_cast<std::ptrdiff_t>(starts[1]), file.end());
  return flood;
}

// An arithmetic-coded 4:2:2 frame header of the given size and `scans` scan headers with no
// data after them: a few hundred bytes at most.
Bytes ArithmeticJpeg(bool progressive, uint32_t width, uint32_t height, int scans) {
  Bytes file;
  const auto add = [&file](std::initializer_list<int> bytes) {
    for (const int b : bytes) file.push_back(static_cast<uint8_t>(b));
  };
  add({0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00});
  file.resize(file.size() + 64, 1);
  add({0xFF, progressive ? 0xCA : 0xC9, 0x00, 17, 8});
  Append16(file, height, true);
  Append16(file, width, true);
  add({3, 1, 0x21, 0, 2, 0x11, 0, 3, 0x11, 0});
  for (int k = 0; k < scans; ++k) {
    // Progressive: the first component's DC; sequential: all three components.
    if (progressive) {
      add({0xFF, 0xDA, 0x00, 8, 1, 1, 0x00, 0, 0, 0});
    } else {
      add({0xFF, 0xDA, 0x00, 12, 3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0});
    }
  }
  add({0xFF, 0xD9});
  return file;
}

// The file with comment segments of `bytes` in all put in after its start of image.
Bytes WithComments(const Bytes& file, size_t bytes) {
  Bytes padded(file.begin(), file.begin() + 2);
  while (bytes > 0) {
    const size_t payload = std::min<size_t>(bytes, 65533);
    padded.push_back(0xFF);
    padded.push_back(0xFE);
    Append16(padded, static_cast<uint32_t>(payload + 2), true);
    padded.resize(padded.size() + payload, 'c');
    bytes -= payload;
  }
  padded.insert(padded.end(), file.begin() + 2, file.end());
  return padded;
}

struct TiffEntry {
  uint16_t tag;
  uint16_t type;  // 3 short, 4 long
  uint32_t count;
  uint32_t value;  // the value itself for one short or long, else an offset
};

// A little-endian TIFF: header, one directory with the entries (sorted by tag), then the
// data bytes from offset `dataAt` on.
Bytes Tiff(const std::vector<TiffEntry>& entries, uint32_t dataAt, const Bytes& data) {
  Bytes file = {'I', 'I', 42, 0};
  Append32(file, 8, false);
  Append16(file, static_cast<uint32_t>(entries.size()), false);
  for (const TiffEntry& e : entries) {
    Append16(file, e.tag, false);
    Append16(file, e.type, false);
    Append32(file, e.count, false);
    if (e.type == 3 && e.count == 1) {
      Append16(file, e.value, false);
      Append16(file, 0, false);
    } else {
      Append32(file, e.value, false);
    }
  }
  Append32(file, 0, false);
  if (file.size() < dataAt) file.resize(dataAt, 0);
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

std::vector<TiffEntry> RgbTiffEntries(uint32_t width, uint32_t length, uint16_t compression,
                                      uint32_t strips, uint32_t rowsPerStrip, uint32_t offsets,
                                      uint32_t byteCounts) {
  return {{256, 4, 1, width},       {257, 4, 1, length},        {258, 3, 1, 8},
          {259, 3, 1, compression}, {262, 3, 1, 2},             {273, 4, strips, offsets},
          {277, 3, 1, 3},           {278, 4, 1, rowsPerStrip},  {279, 4, strips, byteCounts},
          {284, 3, 1, 1}};
}

Bytes Deflated(size_t zeros) {
  Bytes plain(zeros, 0);
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  Bytes packed(size);
  compress(packed.data(), &size, plain.data(), static_cast<uLong>(plain.size()));
  packed.resize(size);
  return packed;
}

Bytes PngChunk(const char* type, const Bytes& data) {
  Bytes chunk(8 + data.size());
  const uint32_t length = static_cast<uint32_t>(data.size());
  for (int k = 0; k < 4; ++k) {
    chunk[k] = static_cast<uint8_t>(length >> (24 - 8 * k));
    chunk[4 + k] = static_cast<uint8_t>(type[k]);
  }
  std::copy(data.begin(), data.end(), chunk.begin() + 8);
  const uLong crc = crc32(crc32(0, nullptr, 0), chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
  Append32(chunk, static_cast<uint32_t>(crc), true);
  return chunk;
}

Bytes Png(uint32_t width, uint32_t height, const Bytes& idat) {
  Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  Append32(header, width, true);
  Append32(header, height, true);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  for (const Bytes& chunk : {PngChunk("IHDR", header), PngChunk("IDAT", idat), PngChunk("IEND", {})}) {
    file.insert(file.end(), chunk.begin(), chunk.end());
  }
  return file;
}

// Phone and web files, made by the libraries' encoders.
enum class Phone { Heic, Avif, Webp };

ImageFormat FormatOf(Phone kind) { return kind == Phone::Webp ? FormatWebp : FormatHeif; }

const char* NameOf(Phone kind) {
  return kind == Phone::Heic ? "heic" : kind == Phone::Avif ? "avif" : "webp";
}

// The picture (a lossless WebP, a quick HEIC or AVIF) with an Exif block of `padding`
// bytes of zeros after its signature.
Bytes PhoneFile(Phone kind, const RasterImage& picture, size_t padding) {
  std::vector<uint8_t> exif;
  if (padding > 0) exif = {'E', 'x', 'i', 'f', 0, 0};
  exif.resize(exif.size() + padding, 0);
  if (kind == Phone::Webp) {
    WebpFixture fixture;
    fixture.lossless = true;
    fixture.exif = exif;
    return EncodeWebp(picture, fixture);
  }
  HeifFixture fixture;
  fixture.codec = kind == Phone::Heic ? heif_compression_HEVC : heif_compression_AV1;
  fixture.quality = 30;
  fixture.fast = true;
  fixture.exif = exif;
  ScratchFolder folder;
  const std::string path = folder.File("phone");
  return WriteHeif(path, picture, fixture) ? ReadBytes(path) : Bytes();
}

// A flat 2500 x 2500 picture in a file of about `bytes` bytes: the readers believe 6.25
// megapixels of a file of more than 10160 bytes (a megapixel, then 512 pixels a byte).
Bytes LargestSmallFile(Phone kind, size_t bytes) {
  MemoryImage flat;
  if (!flat.Create(2500, 2500, Rgb, Depth8u, TopDown)) return {};
  for (int y = 0; y < flat.Height(); ++y) std::memset(flat.PictureRow(y), 120, 3 * 2500);
  // The container's entries for the Exif block cost a few bytes more: one correction.
  const int64_t bare = static_cast<int64_t>(PhoneFile(kind, flat, 0).size());
  int64_t padding = std::max<int64_t>(static_cast<int64_t>(bytes) - bare - 64, 1);
  padding += static_cast<int64_t>(bytes) -
             static_cast<int64_t>(PhoneFile(kind, flat, static_cast<size_t>(padding)).size());
  return PhoneFile(kind, flat, static_cast<size_t>(std::max<int64_t>(padding, 1)));
}

struct HostileFile {
  const char* name;
  ImageFormat format;
  Bytes bytes;
  const char* reason;  // what the failure reason says
};

std::vector<HostileFile> HostileFiles() {
  std::vector<HostileFile> files;
  // Huffman-coded data far shorter than the blocks claimed; the library would pad the
  // missing rows with grey, or fill its coefficient buffer first.
  files.push_back({"jpeg_baseline_16000", FormatJpeg, Jpeg(false, 2, 16000, 16000),
                   "JPEG file too short for its 16000 x 16000 pixels"});
  files.push_back({"jpeg_progressive_16000", FormatJpeg, Jpeg(true, 1, 16000, 16000),
                   "JPEG file too short for its 16000 x 16000 pixels"});
  files.push_back({"jpeg_progressive_100_scans", FormatJpeg,
                   RepeatFirstScan(Jpeg(true, 1, 16000, 16000), 100),
                   "JPEG file too short for its 16000 x 16000 pixels"});
  // Arithmetic-coded headers with no scan data, and a Huffman-coded file whose comments
  // would make up the data its claim needs.
  files.push_back({"jpeg_arithmetic_progressive", FormatJpeg,
                   ArithmeticJpeg(true, 16000, 16000, 1),
                   "JPEG file too short for its 16000 x 16000 pixels"});
  files.push_back({"jpeg_arithmetic_100_scans", FormatJpeg,
                   ArithmeticJpeg(true, 16000, 16000, 100),
                   "JPEG file too short for its 16000 x 16000 pixels"});
  files.push_back({"jpeg_arithmetic_baseline", FormatJpeg,
                   ArithmeticJpeg(false, 16384, 16384, 1),
                   "JPEG file too short for its 16384 x 16384 pixels"});
  files.push_back({"jpeg_progressive_comments", FormatJpeg,
                   WithComments(Jpeg(true, 2, 16000, 16000, 1), 130000),
                   "JPEG file too short for its 16000 x 16000 pixels"});
  // Long enough for its claim, but its coefficients would take 1.5 GB.
  Bytes padded = Jpeg(true, 1, 16384, 16384);
  padded.insert(padded.end() - 2, 260000, 0);
  files.push_back({"jpeg_progressive_padded", FormatJpeg, padded,
                   "JPEG decoding needs more than the 1 GB of memory it may take"});

  // 1 x 2^28 pixels, one uncompressed strip.
  files.push_back({"tiff_1x268435456", FormatTiff,
                   Tiff(RgbTiffEntries(1, 1u << 28, 1, 1, 1u << 28, 200, 3u << 28), 144, {}),
                   "TIFF file too short for its 1 x 268435456 pixels"});
  // 2^26 strips of one row: tables of 512 MB in a file of 200 bytes.
  files.push_back({"tiff_strip_tables", FormatTiff,
                   Tiff(RgbTiffEntries(1, 1u << 26, 1, 1u << 26, 1, 200, 200), 200, {}), "StripOffsets"});
  // 16384 x 16384 deflated pixels from a few dozen bytes.
  const Bytes deflated = Deflated(1000);
  files.push_back({"tiff_deflate_16384", FormatTiff,
                   Tiff(RgbTiffEntries(16384, 16384, 8, 1, 16384, 200,
                                       static_cast<uint32_t>(deflated.size())),
                        200, deflated),
                   "TIFF file too short for its 16384 x 16384 pixels"});

  // One strip of a scheme held to its densest: 10 KB of WebP for 14900 x 14900 pixels
  // (whose decoder also keeps the whole strip), four samples of it, zstd strips.
  for (const auto& [name, samples, side, compression, data] :
       {std::tuple{"tiff_webp_14900", 3, 14900u, 50001, 10000u},
        std::tuple{"tiff_webp_rgba_16000", 4, 16000u, 50001, 15800u},
        std::tuple{"tiff_zstd_10000", 3, 10000u, 50000, 10000u}}) {
    std::vector<TiffEntry> entries =
        RgbTiffEntries(side, side, compression, 1, side, 200, data);
    entries[6].value = static_cast<uint32_t>(samples);
    if (samples == 4) entries.push_back({338, 3, 1, 2});
    files.push_back({name, FormatTiff, Tiff(entries, 200, Bytes(data, 0)),
                     "TIFF file too short for its"});
  }
  // Dense enough for its claim, but its picture and the decoder's whole strip would take
  // 1.35 GB.
  files.push_back({"tiff_webp_strip_buffer", FormatTiff,
                   Tiff(RgbTiffEntries(15000, 15000, 50001, 1, 15000, 200, 83000), 200,
                        Bytes(83000, 0)),
                   "TIFF decoding needs more than the 1 GB of memory it may take"});
  // Schemes the library has no decoder for, refused before the picture is made.
  files.push_back({"tiff_scheme_0", FormatTiff,
                   Tiff(RgbTiffEntries(2000, 2000, 0, 1, 2000, 200, 6970), 200, Bytes(6970, 0)),
                   "unsupported TIFF compression scheme 0"});
  files.push_back({"tiff_scheme_12345", FormatTiff,
                   Tiff(RgbTiffEntries(2000, 2000, 12345, 1, 2000, 200, 6970), 200, Bytes(6970, 0)),
                   "unsupported TIFF compression scheme 12345"});

  // 28000 x 9000 pixels from plane lines of one byte: 150 runs of 63.
  Bytes pcx(128, 0);
  pcx[0] = 0x0A;
  pcx[1] = 5;
  pcx[2] = 1;
  pcx[3] = 8;
  Put16(pcx, 8, 27999, false);
  Put16(pcx, 10, 8999, false);
  pcx[65] = 1;
  Put16(pcx, 66, 1, false);
  for (int k = 0; k < 150; ++k) pcx.insert(pcx.end(), {0xFF, 1});
  files.push_back({"pcx_28000x9000", FormatPcx, pcx, "PCX file too short for its 28000 x 9000 pixels"});

  files.push_back({"png_16384", FormatPng, Png(16384, 16384, Deflated(100)),
                   "PNG file too short for its 16384 x 16384 pixels"});
  // A text chunk claiming 256 MB in a file of a few dozen bytes (as a fuzz finding did).
  Bytes text = Png(32, 32, Deflated(100));
  const Bytes iTXt = {0x10, 0x00, 0x00, 0x00, 'i', 'T', 'X', 't', 'C', 'o', 'p', 'y'};
  text.insert(text.begin() + 33, iTXt.begin(), iTXt.end());
  files.push_back({"png_text_256M", FormatPng, text, "Read Error"});

  Bytes tga(18, 0);
  tga[2] = 10;  // run-length true colour
  Put16(tga, 12, 16384, false);
  Put16(tga, 14, 16384, false);
  tga[16] = 24;
  for (int k = 0; k < 100; ++k) tga.insert(tga.end(), {0xFF, 1, 2, 3});
  files.push_back({"tga_rle_16384", FormatTga, tga, "TGA"});

  Bytes bmp = {'B', 'M'};
  Append32(bmp, 0, false);
  Append32(bmp, 0, false);
  Append32(bmp, 54, false);
  for (uint32_t v : {40u, 16000u, 16000u}) Append32(bmp, v, false);
  Append16(bmp, 1, false);
  Append16(bmp, 24, false);
  for (int k = 0; k < 6; ++k) Append32(bmp, 0, false);
  bmp.resize(bmp.size() + 1000, 0);
  files.push_back({"bmp_16000", FormatBmp, bmp, "BMP"});

  // HEIF and WebP pictures whose headers claim more than their entropy-coded data can hold.
  MemoryImage small;
  if (small.Create(64, 48, Rgb, Depth8u, TopDown)) FillBlocks(small);
  for (const uint32_t claim : {16000u, 60000u}) {
    Bytes heic = PhoneFile(Phone::Heic, small, 0);
    for (size_t at = 4; at + 16 <= heic.size(); ++at) {
      if (std::memcmp(heic.data() + at, "ispe", 4) != 0) continue;
      for (const size_t k : {at + 8, at + 12}) {
        Put16(heic, k, claim >> 16, true);
        Put16(heic, k + 2, claim & 0xFFFF, true);
      }
    }
    files.push_back({claim == 16000u ? "heic_claims_16000" : "heic_claims_60000", FormatHeif,
                     heic,
                     claim == 16000u ? "HEIF file too short" : "over the 268-megapixel limit"});
  }
  Bytes webp = PhoneFile(Phone::Webp, small, 0);
  if (webp.size() > 25) {
    webp[21] = webp[22] = webp[23] = 0xFF;  // 14 bits of width, then of height, minus one
    webp[24] = static_cast<uint8_t>(webp[24] | 0x0F);
  }
  files.push_back({"webp_claims_16384", FormatWebp, webp, "WebP file too short"});
  // The largest flat pictures a file of 10 KB may hold, a few bytes short.
  files.push_back({"heic_2500_short", FormatHeif, LargestSmallFile(Phone::Heic, 10150),
                   "HEIF file too short for its 2500 x 2500 pixels"});
  files.push_back({"webp_2500_short", FormatWebp, LargestSmallFile(Phone::Webp, 10150),
                   "WebP file too short for its 2500 x 2500 pixels"});
  return files;
}

struct ChildLoad {
  bool exited = false;  // normally, not by a signal
  int status = -1;      // 0 false, 1 true
  int64_t addressSpaceKb = 0;
  int64_t residentKb = 0;
  double seconds = 0;
  std::string reason;
};

int64_t VmPeakKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmPeak:", 0) == 0) return std::atoll(line.c_str() + 7);
  }
  return 0;
}

ChildLoad LoadInChild(const std::string& path, ImageFormat format) {
  ChildLoad result;
  int channel[2];
  if (pipe(channel) != 0) return result;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    if (kAddressSpaceLimit != 0) {
      const rlimit limit{kAddressSpaceLimit, kAddressSpaceLimit};
      setrlimit(RLIMIT_AS, &limit);
    }
    MemoryImage image;
    CImageFile file;
    const bool loaded = file.Load(path, image, format, LoadKeepApp1);
    const int64_t peak = VmPeakKb();
    (void)!write(channel[1], &peak, sizeof peak);
    const std::string& reason = file.FailureReason();
    (void)!write(channel[1], reason.data(), reason.size());
    _exit(loaded ? 1 : 0);
  }
  close(channel[1]);
  if (child < 0) {
    close(channel[0]);
    return result;
  }
  if (read(channel[0], &result.addressSpaceKb, sizeof result.addressSpaceKb) !=
      static_cast<ssize_t>(sizeof result.addressSpaceKb)) {
    result.addressSpaceKb = 0;
  }
  char text[256];
  for (ssize_t got; (got = read(channel[0], text, sizeof text)) > 0;) result.reason.append(text, got);
  close(channel[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.exited = WIFEXITED(status);
  result.status = result.exited ? WEXITSTATUS(status) : -WTERMSIG(status);
  result.residentKb = usage.ru_maxrss;
  return result;
}

TEST(HostileFiles, EachEndsInACleanFalseWithinTheMemoryBudget) {
  ScratchFolder folder;
  for (const HostileFile& hostile : HostileFiles()) {
    SCOPED_TRACE(hostile.name);
    const std::string path = folder.File(hostile.name);
    WriteBytes(path, hostile.bytes);
    const ChildLoad load = LoadInChild(path, hostile.format);
    std::printf("%-28s %7zu bytes  %7.1f MB address space  %7.1f MB resident  %6.3f s  %s\n",
                hostile.name, hostile.bytes.size(), load.addressSpaceKb / 1024.0,
                load.residentKb / 1024.0, load.seconds, load.reason.c_str());
    EXPECT_TRUE(load.exited) << "killed by signal " << -load.status;
    EXPECT_EQ(load.status, 0) << "the load succeeded";
    EXPECT_NE(load.reason.find(hostile.reason), std::string::npos) << load.reason;
    // A file of at most 10 KB may take no more than 300 MB, whatever it claims.
    if (hostile.bytes.size() <= 10240) {
      EXPECT_LT(load.residentKb, 300 * 1024);
    }
  }
}

// The largest pictures a file under 10 KB may hold decode within 300 MB; each prints its
// time too.
TEST(HostileFiles, LargestPicturesOfASmallFileStayWithinTheBound) {
  ScratchFolder folder;
  for (const Phone kind : {Phone::Heic, Phone::Avif, Phone::Webp}) {
    SCOPED_TRACE(NameOf(kind));
    const Bytes bytes = LargestSmallFile(kind, 10200);
    ASSERT_GT(bytes.size(), 10160u);
    ASSERT_LT(bytes.size(), 10240u);
    const std::string path = folder.File("largest");
    WriteBytes(path, bytes);
    const ChildLoad load = LoadInChild(path, FormatOf(kind));
    std::printf("%s_2500%22s %7zu bytes  %7.1f MB address space  %7.1f MB resident  %6.3f s\n",
                NameOf(kind), "", bytes.size(), load.addressSpaceKb / 1024.0,
                load.residentKb / 1024.0, load.seconds);
    EXPECT_EQ(load.status, 1) << load.reason;
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LE(load.residentKb, 300 * 1024);
#endif
  }
}

}  // namespace
