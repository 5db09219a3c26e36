// The HEIC fixtures are written through libheif's x265 encoder, which keeps some of its
// frame buffers past the encoder's close; they are the fixture writer's, not the code's
// under test, so the leak check of the sanitizer build passes over them.
// Default visibility: the sanitizer runtime, a shared library, looks the hook up by name.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libx265.so\n";
}
