#pragma once
// Error recovery shared by the JPEG reader and writer. Each operation owns one of these on
// its stack, so the jump target lives exactly as long as the library object it serves.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

struct JpegErrorManager {
  jpeg_error_mgr manager;  // first member: the library hands back a pointer to it
  std::jmp_buf recovery;
};

// Installs the standard error manager with an error exit that jumps to `recovery`
// without printing the library's message; warnings still go to stderr.
jpeg_error_mgr* InstallJpegErrorManager(JpegErrorManager& errors);
