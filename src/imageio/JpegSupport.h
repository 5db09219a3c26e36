#pragma once
// Error recovery shared by the JPEG reader and writer. Each operation owns one of these on
// its stack, so the jump target lives exactly as long as the library object it serves.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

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
