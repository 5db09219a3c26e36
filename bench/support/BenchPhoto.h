#pragma once
// The 6000 x 4000 JPEG photograph the benchmarks open, written once per run into a scratch
// folder, and the bare libjpeg decode that is their peer.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <jpeglib.h>

#include "image/MemoryImage.h"
#include "imageio/CImageFile.h"
#include "BenchPrompts.h"

namespace {

// A scratch folder for the whole run, removed at exit.
inline const std::filesystem::path& Scratch() {
  static const std::filesystem::path folder = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "orv-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::abort();
    }
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Scratch(), ignored);
    });
    return std::filesystem::path(pattern);
  }();
  return folder;
}

// Gradients with pixel noise, so that the entropy coder has photograph-like work.
inline void FillPhotoLike(RasterImage& image) {
  uint32_t state = 12345;
  for (int y = 0; y < image.Height(); ++y) {
    uint8_t* row = image.PictureRow(y);
    for (int x = 0; x < image.Width(); ++x) {
      state = state * 1664525u + 1013904223u;
      const int noise = static_cast<int>(state >> 28) - 8;
      row[3 * x + 0] = static_cast<uint8_t>(std::clamp(x * 255 / image.Width() + noise, 0, 255));
      row[3 * x + 1] = static_cast<uint8_t>(std::clamp(y * 255 / image.Height() + noise, 0, 255));
      row[3 * x + 2] = static_cast<uint8_t>(std::clamp(((x ^ y) & 0xFF) / 2 + 64 + noise, 0, 255));
    }
  }
}

// The photograph as a JPEG; with an orientation 1..8, an Exif block that names it (the
// pixels are the same, stored as they are).
inline std::string WritePhoto(int orientation) {
  const std::string file = (Scratch() / ("photo" + std::to_string(orientation) + ".jpg")).string();
  MemoryImage photo;
  if (!photo.Create(6000, 4000, Rgb, Depth8u, TopDown)) {
    std::abort();
  }
  FillPhotoLike(photo);
  CImageFile writer;
  int flags = 0;
  if (orientation != 0) {
    // "Exif", 0, 0, Intel TIFF header, IFD0 at 8 with the one entry 274 (SHORT).
    writer.SetApp1Block({'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01,
                         3, 0, 1, 0, 0, 0, static_cast<uint8_t>(orientation), 0, 0, 0, 0, 0, 0, 0});
    flags = SaveWriteApp1;
  }
  if (!writer.Save(file, photo, FormatJpeg, 92, flags)) {
    std::abort();
  }
  return file;
}

inline const std::string& PhotoPath() {
  static const std::string path = WritePhoto(0);
  return path;
}

// The least a program can do with libjpeg to get the photograph's pixels into memory.
inline bool DecodeWithLibrary(const std::string& path, std::unique_ptr<uint8_t[]>& pixels,
                       size_t& capacity) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return false;
  }
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const size_t stride = static_cast<size_t>(info.output_width) * 3;
  const size_t size = stride * info.output_height;
  if (size > capacity) {
    pixels.reset(new uint8_t[size]);
    capacity = size;
  }
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels.get() + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return true;
}

}  // namespace
