/*
 * Converts between a whole record and one text per schema field, and finds where list columns live
 * in a record. RecordToBoxes shows each field through DisplayField. BoxesToRecord zeroes the
 * record, copies the bytes that no field covers from an optional stored record, and then stores
 * fixed fields and box texts in offset order, listing the fields that fell back to their parse
 * default.
 */
#include "editor/RecordBoxes.h"

#include <algorithm>
#include <cstring>

#include "schemas/FieldKinds.h"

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

std::vector<ByteRange> LayoutGaps(const TableSchema& schema) {
  std::vector<ByteRange> covered;
  covered.reserve(schema.fields.size() + schema.fixed.size());
  for (const FieldSpec& field : schema.fields) covered.push_back({field.offset, field.width});
  for (const FixedField& fixed : schema.fixed) covered.push_back({fixed.offset, fixed.width});
  std::sort(covered.begin(), covered.end(),
            [](const ByteRange& a, const ByteRange& b) { return a.offset < b.offset; });
  std::vector<ByteRange> gaps;
  uint32_t next = 0;  // the first byte not yet covered
  for (const ByteRange& range : covered) {
    if (range.offset > next) gaps.push_back({next, range.offset - next});
    // The max keeps `next` from moving backwards past overlapping ranges. Example: ranges {0,4},
    // {2,8} and {12,4} in a 20-byte record give the gaps {10,2} and {16,4}.
    next = std::max(next, range.offset + range.width);
  }
  if (schema.recordSize > next) gaps.push_back({next, schema.recordSize - next});
  return gaps;
}

Status BoxesToRecord(const TableSchema& schema, const std::vector<std::string>& boxes,
                     uint8_t* record, std::vector<size_t>* defaulted, const uint8_t* stored) {
  // StoreField expects a zeroed record, and the gap copy then keeps the bytes that the schema does
  // not describe.
  std::memset(record, 0, schema.recordSize);
  if (stored) {
    for (const ByteRange& gap : LayoutGaps(schema)) {
      std::memcpy(record + gap.offset, stored + gap.offset, gap.width);
    }
  }
  if (defaulted) defaulted->clear();
  // Fields and fixed fields are each in record order; merge the two runs so
  // that the record is filled front to back.
  size_t f = 0;
  size_t x = 0;
  while (f < schema.fields.size() || x < schema.fixed.size()) {
    // Example: fields at 0 and 8 with a fixed field at 4 are stored in the order field, fixed,
    // field. When offsets are equal, the field goes first.
    bool takeFixed = f == schema.fields.size() ||
                     (x < schema.fixed.size() && schema.fixed[x].offset < schema.fields[f].offset);
    if (takeFixed) {
      Status s = StoreFixedField(schema.fixed[x++], record);
      // Stops at the first failure and leaves the record partly filled.
      if (!s.ok()) return s;
      continue;
    }
    const FieldSpec& field = schema.fields[f];
    static const std::string kEmpty;
    // A missing box stores the empty text, which only a text field accepts; any other kind stores
    // its parse default and is listed in `defaulted`.
    const std::string& text = f < boxes.size() ? boxes[f] : kEmpty;
    bool usedDefault = false;
    Status s = StoreField(PlaceOf(field), text, field.parseDefault, field.name(), record,
                          &usedDefault, field.parseDefaultReal);
    if (!s.ok()) return s;
    if (usedDefault && defaulted) defaulted->push_back(f);
    ++f;
  }
  return Status::Ok();
}

FieldPlace ColumnPlace(const TableSchema& schema, int column) {
  const ListColumn& col = schema.columns[static_cast<size_t>(column)];
  FieldPlace place{col.offset, KindWidth(col.kind), col.kind};
  // KindWidth is 0 for text and bytes. With no field at this offset, the width runs to the end of
  // the record, and when several fields share the offset, the last one wins.
  if (place.width == 0) {  // text and bytes: as wide as the field at that offset
    place.width = schema.recordSize - col.offset;
    for (const FieldSpec& field : schema.fields) {
      if (field.offset == col.offset) place.width = field.width;
    }
  }
  return place;
}

std::string ColumnText(const TableSchema& schema, int column, const uint8_t* record) {
  return DisplayField(ColumnPlace(schema, column), record, LineMode::SingleLine);
}

}  // namespace tbl
