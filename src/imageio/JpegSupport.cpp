#include "imageio/JpegSupport.h"

namespace {

[[noreturn]] void JumpToRecovery(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrorManager*>(info->err);
  // A message set before the exit (one of our own checks) is kept.
  if (errors->message[0] == '\0') (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->recovery, -2);
}

}  // namespace

jpeg_error_mgr* InstallJpegErrorManager(JpegErrorManager& errors) {
  jpeg_error_mgr* manager = jpeg_std_error(&errors.manager);
  manager->error_exit = JumpToRecovery;
  errors.message[0] = '\0';
  return manager;
}
