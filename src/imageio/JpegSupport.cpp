#include "imageio/JpegSupport.h"

namespace {

[[noreturn]] void JumpToRecovery(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrorManager*>(info->err);
  // A message set before the exit (one of our own checks) is kept.
  if (errors->message[0] == '\0') (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->recovery, -2);
}

// Warnings (corrupt data the library works around) are the library's own lines on stderr;
// an operation that succeeds has no use for them and one that fails has its error.
void KeepQuiet(j_common_ptr) {}

}  // namespace

jpeg_error_mgr* InstallJpegErrorManager(JpegErrorManager& errors) {
  jpeg_error_mgr* manager = jpeg_std_error(&errors.manager);
  manager->error_exit = JumpToRecovery;
  manager->output_message = KeepQuiet;
  errors.message[0] = '\0';
  return manager;
}
