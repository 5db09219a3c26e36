#pragma once
// Little-endian fields of the BMP, PCX and TGA headers and samples.
#include <cstdint>

inline uint32_t LoadLittle16(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
}

inline uint32_t LoadLittle32(const uint8_t* p) {
  return LoadLittle16(p) | (LoadLittle16(p + 2) << 16);
}

inline void StoreLittle16(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

inline void StoreLittle32(uint8_t* p, uint32_t value) {
  StoreLittle16(p, value);
  StoreLittle16(p + 2, value >> 16);
}
