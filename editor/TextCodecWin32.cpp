// Code page 936 through the Win32 code-page calls, one character at a time.
// Invalid bytes are errors (MB_ERR_INVALID_CHARS), and an encoding that
// needed a best-fit substitute or the default character counts as none.
#include <windows.h>

#include "editor/TextCodecPlatform.h"

namespace tbl::cp936 {
namespace {

constexpr UINT kCodePage = 936;

}  // namespace

struct PlatformConverter::Handles {};

PlatformConverter::PlatformConverter() : handles_(std::make_unique<Handles>()) {}

PlatformConverter::~PlatformConverter() = default;

bool PlatformConverter::available() const { return IsValidCodePage(kCodePage) != 0; }

std::optional<char32_t> PlatformConverter::Decode(std::string_view code) {
  if (code.empty() || code.size() > 2) return std::nullopt;
  wchar_t wide[4];
  int n = MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, code.data(),
                              static_cast<int>(code.size()), wide, 4);
  if (n == 1 && (wide[0] < 0xD800 || wide[0] > 0xDFFF)) return static_cast<char32_t>(wide[0]);
  if (n == 2 && wide[0] >= 0xD800 && wide[0] <= 0xDBFF && wide[1] >= 0xDC00 && wide[1] <= 0xDFFF) {
    return 0x10000 + ((static_cast<char32_t>(wide[0]) - 0xD800) << 10) +
           (static_cast<char32_t>(wide[1]) - 0xDC00);
  }
  return std::nullopt;
}

std::optional<std::string> PlatformConverter::Encode(char32_t c) {
  wchar_t wide[2];
  int units = 1;
  if (c >= 0xD800 && c <= 0xDFFF) return std::nullopt;
  if (c < 0x10000) {
    wide[0] = static_cast<wchar_t>(c);
  } else if (c <= 0x10FFFF) {
    wide[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
    wide[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    units = 2;
  } else {
    return std::nullopt;
  }
  char bytes[8];
  BOOL usedDefault = FALSE;
  int n = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide, units, bytes, sizeof bytes,
                              nullptr, &usedDefault);
  if (n <= 0 || usedDefault) return std::nullopt;
  return std::string(bytes, static_cast<size_t>(n));
}

// Each code page call converts one code at a time here: no batch.
bool PlatformConverter::DecodeEach(const std::vector<std::string>&,
                                   std::vector<std::optional<char32_t>>*) {
  return false;
}

bool PlatformConverter::EncodeEach(const std::vector<char32_t>&,
                                   std::vector<std::optional<std::string>>*) {
  return false;
}

}  // namespace tbl::cp936
