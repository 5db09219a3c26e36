#pragma once
#include <cstdint>

// Channel layout codes; bit values, every other value is invalid.
enum PixelFormat : int32_t {
  Gray = 1,         // one sample
  Rgb = 2,          // red, green, blue
  FourChannel = 4,  // four samples nothing interprets
  Bgr = 8,          // blue, green, red (the order of a 24-bit device-independent bitmap)
};

// Sample type codes.
enum ChannelDepth : int32_t {
  Depth8u = 1,
  Depth16u = 2,
  Depth32 = 4,  // 4-byte sample nothing interprets
  Depth32f = 8,
  Depth64f = 16,
};

// Which end of the picture row 0 of the row table is.
enum RowOrder : int32_t {
  TopDown = 0,
  BottomUp = 1,
};

// 1, 3 or 4; -1 for an unknown code.
int ChannelCount(PixelFormat format);
// 1, 2, 4, 4 or 8; -1 for an unknown code.
int ChannelBytes(ChannelDepth depth);
