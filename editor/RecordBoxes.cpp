#include "editor/RecordBoxes.h"

#include <cstring>

namespace tbl {
namespace {

FieldPlace PlaceOf(const FieldSpec& field) { return {field.offset, field.width, field.kind}; }

}  // namespace

LineMode BoxLineMode(const FieldSpec& field) {
  return field.controlKind == ControlKind::Memo ? LineMode::MultiLine : LineMode::SingleLine;
}

std::vector<std::string> RecordToBoxes(const TableSchema& schema, const uint8_t* record) {
  std::vector<std::string> boxes;
  boxes.reserve(schema.fields.size());
  for (const FieldSpec& field : schema.fields) {
    boxes.push_back(DisplayField(PlaceOf(field), record, BoxLineMode(field)));
  }
  return boxes;
}

Status BoxesToRecord(const TableSchema& schema, const std::vector<std::string>& boxes,
                     uint8_t* record, std::vector<size_t>* defaulted) {
  std::memset(record, 0, schema.recordSize);
  if (defaulted) defaulted->clear();
  // Fields and fixed fields are each in record order; merge the two runs so
  // that the record is filled front to back.
  size_t f = 0;
  size_t x = 0;
  while (f < schema.fields.size() || x < schema.fixed.size()) {
    bool takeFixed = f == schema.fields.size() ||
                     (x < schema.fixed.size() && schema.fixed[x].offset < schema.fields[f].offset);
    if (takeFixed) {
      Status s = StoreFixedField(schema.fixed[x++], record);
      if (!s.ok()) return s;
      continue;
    }
    const FieldSpec& field = schema.fields[f];
    static const std::string kEmpty;
    const std::string& text = f < boxes.size() ? boxes[f] : kEmpty;
    bool usedDefault = false;
    Status s =
        StoreField(PlaceOf(field), text, field.parseDefault, field.name(), record, &usedDefault);
    if (!s.ok()) return s;
    if (usedDefault && defaulted) defaulted->push_back(f);
    ++f;
  }
  return Status::Ok();
}

FieldPlace ColumnPlace(const TableSchema& schema, int column) {
  const ListColumn& col = schema.columns[static_cast<size_t>(column)];
  FieldPlace place{col.offset, 0, col.kind};
  switch (col.kind) {
    case FieldKind::Int32:
      place.width = 4;
      break;
    case FieldKind::Int64:
      place.width = 8;
      break;
    case FieldKind::Text:
      place.width = schema.recordSize - col.offset;
      for (const FieldSpec& field : schema.fields) {
        if (field.offset == col.offset) place.width = field.width;
      }
      break;
  }
  return place;
}

std::string ColumnText(const TableSchema& schema, int column, const uint8_t* record) {
  return DisplayField(ColumnPlace(schema, column), record, LineMode::SingleLine);
}

}  // namespace tbl
