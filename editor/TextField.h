// The bytes of a text field inside a record: GBK bytes up to the first zero
// byte, or the whole width when there is none. Computed here only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tbl {

// The text of the `width`-byte field at `at`, without its zero terminator.
inline std::string_view TextFieldBytes(const uint8_t* at, size_t width) {
  const auto* start = reinterpret_cast<const char*>(at);
  const void* zero = std::memchr(start, 0, width);
  return std::string_view(
      start, zero ? static_cast<size_t>(static_cast<const char*>(zero) - start) : width);
}

// Whether the field has its zero terminator within its width.
inline bool TextFieldTerminated(const uint8_t* at, size_t width) {
  return std::memchr(at, 0, width) != nullptr;
}

}  // namespace tbl
