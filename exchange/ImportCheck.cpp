#include "exchange/ImportCheck.h"

#include <vector>

#include "editor/FieldConversion.h"
#include "schemas/FieldKinds.h"
#include "editor/Utf8.h"
#include "tablefile/Reasons.h"

namespace tbl {

std::string QuotedCell(const std::string& text) {
  constexpr size_t kMaxCharacters = 64;
  size_t pos = 0;
  for (size_t shown = 0; pos < text.size() && shown < kMaxCharacters; ++shown) {
    size_t length = Utf8CharacterLength(text, pos);
    pos += length == 0 ? 1 : length;  // a stray byte counts as one character
  }
  if (pos >= text.size()) return "“" + text + "”";
  return "“" + text.substr(0, pos) + "…”";
}

std::vector<FieldProblem> CheckImportBoxes(const TableSchema& schema,
                                           const std::vector<std::string>& boxes) {
  std::vector<FieldProblem> problems;
  std::vector<uint8_t> scratch(schema.recordSize, 0);
  for (size_t f = 0; f < schema.fields.size(); ++f) {
    const FieldSpec& field = schema.fields[f];
    const std::string& text = f < boxes.size() ? boxes[f] : std::string();
    const FieldPlace place{field.offset, field.width, field.kind};
    if (field.kind == FieldKind::Text) {
      Status stored = StoreField(place, text, field.parseDefault, field.name(), scratch.data());
      if (!stored.ok()) problems.push_back({f, Describe(stored)});
    } else if (field.kind == FieldKind::Bytes) {
      if (!text.empty() && !AcceptsText(place, text)) {
        problems.push_back({f, QuotedCell(text) + "不是 " + std::to_string(field.width) +
                                   " 字节的十六进制数据（每字节两位十六进制数字）"});
      }
    } else if (!text.empty() && !AcceptsText(place, text)) {
      problems.push_back({f, QuotedCell(text) + "不是 " + KindDescription(field.kind)});
    }
  }
  return problems;
}

}  // namespace tbl
