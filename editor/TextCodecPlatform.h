// The platform's own code page 936 converter. The text codec asks it once
// about every code to build its tables, and uses it for nothing else.
// Backends: TextCodecPosix.cpp (iconv) and TextCodecWin32.cpp.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

  // Decode of every one of `codes` into *chars, as one call per code would
  // give it, where the platform can convert them all in one go; false when
  // it cannot, and the caller asks code by code.
  bool DecodeEach(const std::vector<std::string>& codes,
                  std::vector<std::optional<char32_t>>* chars);
  // Encode of every one of `chars` into *codes, likewise.
  bool EncodeEach(const std::vector<char32_t>& chars,
                  std::vector<std::optional<std::string>>* codes);

 private:
  struct Handles;
  std::unique_ptr<Handles> handles_;
};

}  // namespace tbl::cp936
