#pragma once
// JPEG files made by the library directly, for layouts, samplings and codings our writer
// never produces.
#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace codec_test {

struct JpegFixture {
  int width = 16;
  int height = 16;
  int components = 3;
  J_COLOR_SPACE space = JCS_RGB;  // of the rows given to the library
  bool progressive = false;
  // Sampling factors of the first component; 0 keeps the library's default.
  int hSampling = 0;
  int vSampling = 0;
  int quality = 75;
  // Noise in every sample, so that the coder and the upsampling have work everywhere;
  // otherwise a smooth ramp.
  bool noisy = false;
  bool arithmetic = false;  // arithmetic coding instead of Huffman's
  // Restart markers every this many rows of MCUs, or else every this many MCUs; 0: none.
  int restartRows = 0;
  int restartInterval = 0;
  std::vector<uint8_t> app1;  // written after the JFIF marker where not empty
  // The file's colour space where not the library's choice: JCS_RGB writes an Adobe marker
  // and the components untransformed.
  J_COLOR_SPACE fileSpace = JCS_UNKNOWN;
};

inline std::vector<uint8_t> EncodeWithLibrary(const JpegFixture& f) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(f.width);
  info.image_height = static_cast<JDIMENSION>(f.height);
  info.input_components = f.components;
  info.in_color_space = f.space;
  jpeg_set_defaults(&info);
  if (f.fileSpace != JCS_UNKNOWN) jpeg_set_colorspace(&info, f.fileSpace);
  jpeg_set_quality(&info, f.quality, TRUE);
  if (f.hSampling > 0) info.comp_info[0].h_samp_factor = f.hSampling;
  if (f.vSampling > 0) info.comp_info[0].v_samp_factor = f.vSampling;
  if (f.progressive) jpeg_simple_progression(&info);
  info.arith_code = f.arithmetic ? TRUE : FALSE;
  info.restart_in_rows = f.restartRows;
  info.restart_interval = static_cast<unsigned int>(f.restartInterval);
  jpeg_start_compress(&info, TRUE);
  if (!f.app1.empty())
    jpeg_write_marker(&info, JPEG_APP0 + 1, f.app1.data(), static_cast<unsigned int>(f.app1.size()));
  std::vector<uint8_t> row(static_cast<size_t>(f.width) * f.components);
  uint32_t state = 7;
  while (info.next_scanline < info.image_height) {
    for (size_t i = 0; i < row.size(); ++i) {
      state = state * 1664525u + 1013904223u;
      row[i] = f.noisy ? static_cast<uint8_t>((i * 3 + info.next_scanline * 2) / 4 + (state >> 27))
                       : static_cast<uint8_t>(i * 5 + info.next_scanline * 3);
    }
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> file(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return file;
}

}  // namespace codec_test
