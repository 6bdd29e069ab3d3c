/*
 * Encodes code points to UTF-8 and builds the length, validity and place queries on
 * NextUtf8Character from the header, so every decoding rule lives in that one inline function.
 */
#include "editor/Utf8.h"

namespace tbl {

// The form is picked by value: below 0x80 one byte, below 0x800 two, below 0x10000 three, else
// four; U+4E2D gives E4 B8 AD.
void AppendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

size_t Utf8CharacterLength(std::string_view text, size_t pos) {
  size_t end = pos;
  char32_t c;
  // Works on a copy of the position, so the caller's offset is not moved; 0 stands for malformed
  // bytes and a cut-off tail alike.
  return NextUtf8Character(text, &end, &c) ? end - pos : 0;
}

bool IsUtf8(std::string_view text) {
  char32_t c;
  for (size_t pos = 0; pos < text.size();) {
    if (!NextUtf8Character(text, &pos, &c)) return false;
  }
  return true;
}

TextPlace PlaceOfByte(std::string_view text, size_t byte) {
  TextPlace place;
  for (size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++place.line;
      place.column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      ++place.column;
    }
  }
  return place;
}

}  // namespace tbl
