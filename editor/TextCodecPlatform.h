// The platform's own code page 936 converter. The text codec asks it once
// about every code to build its tables, and uses it for nothing else.
// Backends: TextCodecPosix.cpp (iconv) and TextCodecWin32.cpp.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tbl::cp936 {

class PlatformConverter {
 public:
  PlatformConverter();
  ~PlatformConverter();
  PlatformConverter(const PlatformConverter&) = delete;
  PlatformConverter& operator=(const PlatformConverter&) = delete;

  // Whether the platform offers code page 936 at all.
  bool available() const;

  // The one character that `code` (one or two bytes) stands for, or nothing
  // when the platform rejects the bytes or they give other than exactly one
  // character.
  std::optional<char32_t> Decode(std::string_view code);

  // The bytes of `c`, or nothing when the platform has no exact code for it
  // (no best-fit substitute, no default character).
  std::optional<std::string> Encode(char32_t c);

 private:
  struct Handles;
  std::unique_ptr<Handles> handles_;
};

}  // namespace tbl::cp936
