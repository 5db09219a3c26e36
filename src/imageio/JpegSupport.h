#pragma once
// What the JPEG reader and writers share: the marker codes they look for in a stream, and
// error recovery.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

// Marker codes: the byte after 0xFF.
constexpr int kSoiMarker = 0xD8;
constexpr int kEoiMarker = 0xD9;
constexpr int kSosMarker = 0xDA;
constexpr int kTemMarker = 0x01;
constexpr int kRst0Marker = 0xD0;
constexpr int kSof0Marker = 0xC0;  // baseline
constexpr int kSof1Marker = 0xC1;  // extended sequential, Huffman-coded
constexpr int kApp1Marker = JPEG_APP0 + 1;

// Each operation owns one of these on its stack, so the jump target lives exactly as long
// as the library object it serves.
struct JpegErrorManager {
  jpeg_error_mgr manager;  // first member: the library hands back a pointer to it
  std::jmp_buf recovery;
  // The text of the error that ended the operation, empty until one did: the library's own
  // (its format_message), or one set by our code before it calls error_exit. The reader's
  // and writer's reason after a jump to `recovery`.
  char message[JMSG_LENGTH_MAX];
};

// Installs the standard error manager with an error exit that keeps the library's message
// in `message` and jumps to `recovery` without printing it; warnings are not printed either.
jpeg_error_mgr* InstallJpegErrorManager(JpegErrorManager& errors);
