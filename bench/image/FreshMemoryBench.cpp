// Whether huge pages pay for a photograph's pixel block: each JPEG given is decoded into a
// fresh 2 MB-aligned block, once with the block advised for huge pages and once without,
// the two interleaved round after round; prints the medians and huge / small for each size.
// usage: bench_fresh_memory ROUNDS PHOTO.jpg...
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

// Decodes the file into a new block; returns the seconds taken, block included.
double DecodeFresh(const char* path, bool huge, int& megapixels) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) std::exit(1);
  const auto start = std::chrono::steady_clock::now();
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  const size_t stride = static_cast<size_t>(info.output_width) * 3;
  const size_t bytes = stride * info.output_height;
  void* block = nullptr;
  if (posix_memalign(&block, kHugePage, bytes) != 0) std::exit(1);
  if (huge) madvise(block, bytes / kHugePage * kHugePage, MADV_HUGEPAGE);
  auto* pixels = static_cast<uint8_t*>(block);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  megapixels = static_cast<int>(static_cast<double>(info.output_width) * info.output_height / 1e6 + 0.5);
  jpeg_destroy_decompress(&info);
  std::free(block);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fclose(file);
  return seconds;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_fresh_memory ROUNDS PHOTO.jpg...\n");
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  const int count = argc - 2;
  std::vector<std::vector<double>> small(count), huge(count);
  std::vector<int> megapixels(count);
  for (int r = 0; r < rounds; ++r) {
    for (int k = 0; k < count; ++k) {
      // Alternate which goes first, so that neither always finds the other's freed pages.
      const bool hugeFirst = (r + k) % 2 == 0;
      for (int pass = 0; pass < 2; ++pass) {
        const bool advise = (pass == 0) == hugeFirst;
        (advise ? huge : small)[k].push_back(DecodeFresh(argv[2 + k], advise, megapixels[k]));
      }
    }
  }
  std::printf("%8s %12s %12s %12s\n", "MP", "small ms", "huge ms", "huge/small");
  for (int k = 0; k < count; ++k) {
    const double s = Median(small[k]), h = Median(huge[k]);
    std::printf("%8d %12.1f %12.1f %12.3f\n", megapixels[k], s * 1e3, h * 1e3, h / s);
  }
  return 0;
}
