/*
 * Helpers for showing schema values in a terminal: a kind's name, a width in columns for UTF-8
 * text, padding to that width, and a one-line form of text that has line breaks.
 */
#include "cli/Naming.h"

#include "schemas/FieldKinds.h"

namespace tbl::cli {

const char* KindName(FieldKind kind) { return tbl::KindName(kind); }

size_t DisplayWidth(const std::string& text) {
  size_t width = 0;
  for (size_t i = 0; i < text.size();) {
    auto b = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length, so "a" counts one column and a three-byte character counts
    // two.
    size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    width += length >= 3 ? 2 : 1;  // three- and four-byte characters are CJK or wider
    i += length;
  }
  return width;
}

std::string PadRight(const std::string& text, size_t width) {
  size_t shown = DisplayWidth(text);
  // Text at or past `width` still gets one space.
  return shown >= width ? text + " " : text + std::string(width - shown, ' ');
}

std::string OnOneLine(std::string text) {
  // The search resumes at the inserted ↵, which holds no CR LF.
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
    text.replace(at, 2, "↵");
  }
  return text;
}

}  // namespace tbl::cli
