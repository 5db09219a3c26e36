#pragma once
// The TIFF reader's and writer's hold on the library: its functions, loaded when the first
// TIFF file is read or written (a process that touches none never loads libtiff and the
// codecs it links), and its messages: its warnings and errors about one file are kept for the
// reason, never printed.
#include <tiffio.h>

#include <string>

// The libtiff functions the reader and writer call.
#define ORV_TIFF_FUNCTIONS(X)         \
  X(Close)                            \
  X(FdOpenExt)                        \
  X(Flush)                            \
  X(GetField)                         \
  X(GetFieldDefaulted)                \
  X(IsCODECConfigured)                \
  X(IsTiled)                          \
  X(OpenExt)                          \
  X(OpenOptionsAlloc)                 \
  X(OpenOptionsFree)                  \
  X(OpenOptionsSetErrorHandlerExtR)   \
  X(OpenOptionsSetMaxSingleMemAlloc)  \
  X(OpenOptionsSetWarningHandlerExtR) \
  X(ReadScanline)                     \
  X(ScanlineSize64)                   \
  X(SetField)                         \
  X(WriteScanline)

struct Libtiff {
#define ORV_TIFF_POINTER(name) decltype(&::TIFF##name) name = nullptr;
  ORV_TIFF_FUNCTIONS(ORV_TIFF_POINTER)
#undef ORV_TIFF_POINTER
  bool loaded = false;
  std::string failure;  // why it is not loaded
};

// libtiff's functions, loaded at the first call (and unloaded with the module or at exit);
// `loaded` is false, and `failure` says why, when the library cannot be loaded.
const Libtiff& Tiff();

struct TiffMessages {
  char error[256];  // the first error the library reported about the file; empty if none
};

// Options for TIFFOpenExt and TIFFFdOpenExt whose handlers keep the library's messages about
// the file in `messages` (emptied here); null when they cannot be allocated. The caller frees
// them with TIFFOpenOptionsFree once the file is open. Only once Tiff() is loaded.
TIFFOpenOptions* KeepTiffMessages(TiffMessages& messages);
