#include "cli/Utf8Text.h"

#include <cstdint>

#include "editor/Utf8.h"

namespace tbl::cli {

std::string ShowableText(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    size_t length = Utf8CharacterLength(text, pos);
    // Control bytes repeated from the input (a NUL, an escape) would act on
    // the terminal or vanish; only line breaks and tabs are kept.
    const auto first = static_cast<uint8_t>(text[pos]);
    if (length == 1 && (first < 0x20 || first == 0x7F) && first != '\n' && first != '\t') {
      length = 0;
    }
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
