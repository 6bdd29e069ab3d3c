// UTF-8, decoded and encoded in this one place for the whole project.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tbl {

// Appends `c` (a Unicode scalar value) to *out as UTF-8.
void AppendUtf8(char32_t c, std::string* out);

// Reads the UTF-8 character at *pos and advances past it. Returns false on
// malformed UTF-8 (stray or missing continuation bytes, overlong forms,
// surrogates, values above U+10FFFF), leaving *pos at the offending byte.
// Inline: encoders call it for every character.
inline bool NextUtf8Character(std::string_view text, size_t* pos, char32_t* c) {
  const auto byteAt = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned first = byteAt(*pos);
  size_t length;
  char32_t value;
  char32_t smallest;
  if (first < 0x80) {
    *c = first;
    ++*pos;
    return true;
  } else if (first >= 0xC2 && first <= 0xDF) {
    length = 2, value = first & 0x1F, smallest = 0x80;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3, value = first & 0x0F, smallest = 0x800;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4, value = first & 0x07, smallest = 0x10000;
  } else {
    return false;
  }
  if (text.size() - *pos < length) return false;
  for (size_t k = 1; k < length; ++k) {
    const unsigned next = byteAt(*pos + k);
    if ((next & 0xC0) != 0x80) return false;
    value = (value << 6) | (next & 0x3F);
  }
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  *c = value;
  *pos += length;
  return true;
}

// The length of the well-formed UTF-8 character at `pos`, or 0.
size_t Utf8CharacterLength(std::string_view text, size_t pos);

// Whether `text` is well-formed UTF-8 throughout.
bool IsUtf8(std::string_view text);

// A place in a text file: its line and character column, both from 1.
struct TextPlace {
  size_t line = 1;
  size_t column = 1;
};

// The place of byte `byte` of UTF-8 `text`.
TextPlace PlaceOfByte(std::string_view text, size_t byte);

}  // namespace tbl
