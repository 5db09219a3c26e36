// Decoding a 12-megapixel HEIC and WebP photograph through CImageFile, as the dialog opens
// it, beside the libraries' own tools (heif-convert to raw pixels, dwebp) and the bare
// library calls, in one run with the repetitions interleaved.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libheif/heif.h>
#include <spawn.h>
#include <sys/wait.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BenchPhoto.h"
#include "image/DibImage.h"
#include "image/MemoryImage.h"
#include "imageio/CImageFile.h"

extern char** environ;

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// The photograph: gradients with pixel noise, 4000 x 3000.
const MemoryImage& Picture() {
  static const MemoryImage* picture = [] {
    auto* image = new MemoryImage;
    if (!image->Create(kWidth, kHeight, Rgb, Depth8u, TopDown)) std::abort();
    FillPhotoLike(*image);
    return image;
  }();
  return *picture;
}

// As a phone writes it: HEVC at quality 80 (x265's default speed), written once.
const std::string& HeicPath() {
  static const std::string path = [] {
    const std::string file = (Scratch() / "photo.heic").string();
    const MemoryImage& picture = Picture();
    heif_image* image = nullptr;
    heif_image_create(kWidth, kHeight, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, kWidth, kHeight, 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < kHeight; ++y)
      std::copy_n(picture.PictureRow(y), 3 * kWidth, plane + static_cast<ptrdiff_t>(stride) * y);
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
    heif_encoder_set_lossy_quality(encoder, 80);
    if (heif_context_encode_image(context, image, encoder, nullptr, nullptr).code !=
            heif_error_Ok ||
        heif_context_write_to_file(context, file.c_str()).code != heif_error_Ok) {
      std::abort();
    }
    heif_encoder_release(encoder);
    heif_context_free(context);
    heif_image_release(image);
    return file;
  }();
  return path;
}

// Lossy at quality 80, as a web page gives it.
const std::string& WebpPath() {
  static const std::string path = [] {
    const std::string file = (Scratch() / "photo.webp").string();
    const MemoryImage& picture = Picture();
    std::vector<uint8_t> samples(static_cast<size_t>(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
      std::copy_n(picture.PictureRow(y), 3 * kWidth,
                  samples.data() + static_cast<size_t>(y) * 3 * kWidth);
    uint8_t* output = nullptr;
    const size_t size = WebPEncodeRGB(samples.data(), kWidth, kHeight, 3 * kWidth, 80, &output);
    if (size == 0) std::abort();
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(output), static_cast<std::streamsize>(size));
    WebPFree(output);
    return file;
  }();
  return path;
}

// Opens the photograph as the dialog does: a display image, blue-green-red, Exif kept,
// upright.
void OpenAsTheDialog(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    DibImage image;
    CImageFile file;
    file.SetDecodeRegion(PhotoRegion{}, true);
    if (!file.Load(path, image, FormatAuto, LoadKeepApp1 | LoadPreferBgr)) {
      state.SkipWithError(file.FailureReason().c_str());
      break;
    }
    benchmark::DoNotOptimize(image.Rows()[0][0]);
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_Heic_CImageFile(benchmark::State& state) { OpenAsTheDialog(state, HeicPath()); }
void BM_Webp_CImageFile(benchmark::State& state) { OpenAsTheDialog(state, WebpPath()); }

// The least libheif code that gets the primary image's 8-bit RGB into memory, with the
// library's defaults.
void BM_Heic_Libheif(benchmark::State& state) {
  const std::string& path = HeicPath();
  for (auto _ : state) {
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    const bool ok =
        heif_context_read_from_file(context, path.c_str(), nullptr).code == heif_error_Ok &&
        heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok &&
        heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr)
                .code == heif_error_Ok;
    if (ok) {
      int stride = 0;
      benchmark::DoNotOptimize(
          heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride)[0]);
    }
    heif_image_release(image);
    heif_image_handle_release(handle);
    heif_context_free(context);
    if (!ok) {
      state.SkipWithError("libheif failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// The file read and decoded to RGB by libwebp's simple call.
void BM_Webp_Libwebp(benchmark::State& state) {
  const std::string& path = WebpPath();
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> data{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    int width = 0;
    int height = 0;
    uint8_t* rgb = WebPDecodeRGB(data.data(), data.size(), &width, &height);
    if (rgb == nullptr) {
      state.SkipWithError("libwebp failed");
      break;
    }
    benchmark::DoNotOptimize(rgb[0]);
    WebPFree(rgb);
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// Runs a tool to its end; false when it could not be started or failed.
bool Run(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
  return status == 0;
}

// libheif's own tool, to raw pixels (YUV4MPEG: the decoded planes, no colour conversion).
void BM_Heic_HeifConvert(benchmark::State& state) {
  const std::string& path = HeicPath();
  const std::string out = (Scratch() / "photo.y4m").string();
  for (auto _ : state) {
    if (!Run({"heif-convert", "--quiet", path, out})) {
      state.SkipWithError("heif-convert failed (libheif-examples installed?)");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// libwebp's own tool: decoding only, no output written.
void BM_Webp_Dwebp(benchmark::State& state) {
  const std::string& path = WebpPath();
  for (auto _ : state) {
    if (!Run({"dwebp", "-quiet", path})) {
      state.SkipWithError("dwebp failed (webp installed?)");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

BENCHMARK(BM_Heic_CImageFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Heic_Libheif)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Heic_HeifConvert)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Webp_CImageFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Webp_Libwebp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Webp_Dwebp)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
