/*
 * Turns LF line breaks into CR LF for memo fields and passes single-line box text through
 * unchanged.
 */
#include "editor/MemoText.h"

#include <utility>

namespace tbl {

std::string MemoLineBreaks(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // An LF that already follows a CR is kept as it is: "a\r\nb" stays the same, while "a\nb"
    // becomes "a\r\nb".
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) result.push_back('\r');
    result.push_back(text[i]);
  }
  return result;
}

std::string BoxTextFromOutside(const FieldSpec& field, std::string text) {
  if (field.controlKind != ControlKind::Memo) return text;
  return MemoLineBreaks(text);
}

}  // namespace tbl
