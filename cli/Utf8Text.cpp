#include "cli/Utf8Text.h"

#include <cstdint>

namespace tbl::cli {
namespace {

// The length of the well-formed UTF-8 character at `pos`, or 0.
size_t CharacterLength(std::string_view text, size_t pos) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(pos);
  if (lead < 0x80) return 1;
  size_t length = 0;
  uint32_t value = 0;
  uint32_t smallest = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, smallest = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - pos < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(pos + k) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(pos + k) & 0x3F);
  }
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

bool IsUtf8(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    size_t length = CharacterLength(text, pos);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

std::string ShowableText(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    size_t length = CharacterLength(text, pos);
    if (length > 0) {
      shown.append(text.substr(pos, length));
      pos += length;
      continue;
    }
    auto b = static_cast<uint8_t>(text[pos++]);
    shown += "\\x";
    shown += kHex[b >> 4];
    shown += kHex[b & 0xF];
  }
  return shown;
}

}  // namespace tbl::cli
