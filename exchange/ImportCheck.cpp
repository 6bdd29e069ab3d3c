#include "exchange/ImportCheck.h"

#include <vector>

#include "editor/FieldConversion.h"
#include "editor/NumberSyntax.h"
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
    switch (field.kind) {
      case FieldKind::Int32:
        if (!text.empty() && !ParseInt32(text)) {
          problems.push_back({f, QuotedCell(text) + "不是 32 位整数"});
        }
        break;
      case FieldKind::Int64:
        if (!text.empty() && !ParseInt64(text)) {
          problems.push_back({f, QuotedCell(text) + "不是 64 位整数"});
        }
        break;
      case FieldKind::Text: {
        Status stored = StoreField({field.offset, field.width, field.kind}, text,
                                   field.parseDefault, field.name(), scratch.data());
        if (!stored.ok()) problems.push_back({f, Describe(stored)});
        break;
      }
    }
  }
  return problems;
}

}  // namespace tbl
