#pragma once
#include <cstddef>
#include <cstdint>

// The pixel storage of the image kinds. A block of several megabytes starts on a 2 MB
// boundary and, up to 128 MB (about 40 megapixels of colour), is offered to the system for
// huge pages, so that filling it takes a few dozen page faults instead of one per 4 KB;
// beyond that finding and clearing so many huge pages at once costs more than it saves.
// Smaller blocks come from the ordinary heap.
// Null when the system refuses. Free with FreePixelStorage.
uint8_t* AllocatePixelStorage(size_t bytes);
void FreePixelStorage(uint8_t* block);

// A block whose every byte reads zero without having been written, for images whose row
// padding must read zero. A large block is mapped from the system page by page as it is
// first touched, so rows that are never written take no memory. Null when the system
// refuses. Free with FreeZeroedPixelStorage and the same byte count.
uint8_t* AllocateZeroedPixelStorage(size_t bytes);
void FreeZeroedPixelStorage(uint8_t* block, size_t bytes);
