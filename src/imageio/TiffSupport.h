#pragma once
// The TIFF reader's and writer's hold on the library's messages: its warnings and errors
// about one file are kept for the reason, never printed.
#include <tiffio.h>

struct TiffMessages {
  char error[256];  // the first error the library reported about the file; empty if none
};

// Options for TIFFOpenExt and TIFFFdOpenExt whose handlers keep the library's messages about
// the file in `messages` (emptied here); null when they cannot be allocated. The caller frees
// them with TIFFOpenOptionsFree once the file is open.
TIFFOpenOptions* KeepTiffMessages(TiffMessages& messages);
