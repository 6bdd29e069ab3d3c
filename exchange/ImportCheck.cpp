#include "exchange/ImportCheck.h"

#include <cstring>
#include <vector>

#include "editor/FieldConversion.h"
#include "editor/Utf8.h"
#include "schemas/FieldKinds.h"
#include "tablefile/Reasons.h"

namespace tbl {

std::string QuotedCell(std::string_view text) {
  constexpr size_t kMaxCharacters = 64;
  size_t pos = 0;
  for (size_t shown = 0; pos < text.size() && shown < kMaxCharacters; ++shown) {
    size_t length = Utf8CharacterLength(text, pos);
    pos += length == 0 ? 1 : length;  // a stray byte counts as one character
  }
  if (pos >= text.size()) return "“" + std::string(text) + "”";
  return "“" + std::string(text.substr(0, pos)) + "…”";
}

namespace {

std::string RefusedText(const FieldSpec& field, std::string_view text) {
  if (field.kind == FieldKind::Bytes) {
    return QuotedCell(text) + "不是 " + std::to_string(field.width) +
           " 字节的十六进制数据（每字节两位十六进制数字）";
  }
  return QuotedCell(text) + "不是 " + KindDescription(field.kind);
}

}  // namespace

Status ImportRecord(const TableSchema& schema, const std::vector<std::string_view>& boxes,
                    uint8_t* record, std::vector<FieldProblem>* problems) {
  // Fields and fixed fields are each in record order; merge the two runs so
  // that the record is filled front to back, as BoxesToRecord does.
  size_t f = 0;
  size_t x = 0;
  Status failure;  // of the field last stored, when it failed
  while (f < schema.fields.size() || x < schema.fixed.size()) {
    bool takeFixed = f == schema.fields.size() ||
                     (x < schema.fixed.size() && schema.fixed[x].offset < schema.fields[f].offset);
    if (takeFixed) {
      if (Status s = StoreFixedField(schema.fixed[x++], record); !s.ok()) return s;
      continue;
    }
    const FieldSpec& field = schema.fields[f];
    const std::string_view text = f < boxes.size() ? boxes[f] : std::string_view();
    const FieldPlace place{field.offset, field.width, field.kind};
    bool defaulted = false;
    if (!TryStoreField(place, text, field.parseDefault, field.name(), record, &defaulted,
                       field.parseDefaultReal, &failure)) {
      if (field.kind != FieldKind::Text) return failure;
      problems->push_back({f, Describe(failure)});
      failure = Status::Ok();
    } else if (field.kind != FieldKind::Text && defaulted && !text.empty()) {
      problems->push_back({f, RefusedText(field, text)});
    }
    ++f;
  }
  return Status::Ok();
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
    } else if (!text.empty() && !AcceptsText(place, text)) {
      problems.push_back({f, RefusedText(field, text)});
    }
  }
  return problems;
}

}  // namespace tbl
