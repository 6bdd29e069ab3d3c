// Little-endian integers inside table records and the count field.
#pragma once

#include <cstdint>

namespace tbl {

// The `size`-byte (1 to 8) little-endian value at `at`.
inline uint64_t LoadLittleEndian(const uint8_t* at, int size) {
  uint64_t value = 0;
  for (int k = size - 1; k >= 0; --k) value = (value << 8) | at[k];
  return value;
}

// Writes the low `size` bytes of `value` at `at`, least significant first.
inline void StoreLittleEndian(uint64_t value, int size, uint8_t* at) {
  for (int k = 0; k < size; ++k) at[k] = static_cast<uint8_t>(value >> (8 * k));
}

// Spelled out byte by byte, which compilers turn into one load, where the
// loop above stays a loop when its size is not known where it is inlined.
inline uint32_t LoadUInt32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

inline int32_t LoadInt32(const uint8_t* at) { return static_cast<int32_t>(LoadUInt32(at)); }

inline int64_t LoadInt64(const uint8_t* at) {
  return static_cast<int64_t>(uint64_t{LoadUInt32(at)} | uint64_t{LoadUInt32(at + 4)} << 32);
}

}  // namespace tbl
