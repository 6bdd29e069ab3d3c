// A whole record and the texts of its boxes, one per schema field: what
// select shows and what add and save build. The editing session, the export
// and the import of the command-line tool all go through these two.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/FieldConversion.h"
#include "schemas/TableSchema.h"
#include "tablefile/Status.h"

namespace tbl {

// How the box of `field` takes line breaks: a memo has lines, an edit box none.
LineMode BoxLineMode(const FieldSpec& field);

// The box texts of `record` (schema.recordSize bytes), in field order.
// Fixed fields are not shown.
std::vector<std::string> RecordToBoxes(const TableSchema& schema, const uint8_t* record);

// A run of bytes in a record.
struct ByteRange {
  uint32_t offset = 0;
  uint32_t width = 0;
};

// The bytes of a record that neither a field nor a fixed field covers, in
// record order. The built-in layouts have none; a layout file may.
std::vector<ByteRange> LayoutGaps(const TableSchema& schema);

// Builds `record` (schema.recordSize bytes) as add and save do: all zero,
// then every field from its box text and every fixed field from its
// constant, in record order. `boxes` holds one text per field. The indices
// of boxes whose text the field's kind did not accept (their parse default
// was stored) go to *defaulted, if given. With `stored` (the record as it
// is in the file, for save) the gaps keep its bytes; without (add) they are
// zero. Fails on the first text that does not fit or cannot be encoded,
// naming the field; the record is then unusable.
Status BoxesToRecord(const TableSchema& schema, const std::vector<std::string>& boxes,
                     uint8_t* record, std::vector<size_t>* defaulted = nullptr,
                     const uint8_t* stored = nullptr);

// Where list column 0 or 1 reads the record: the column's offset and kind,
// and for a text or bytes column the width of the field at that offset.
FieldPlace ColumnPlace(const TableSchema& schema, int column);

// The display text of list column 0 or 1 of `record`.
std::string ColumnText(const TableSchema& schema, int column, const uint8_t* record);

}  // namespace tbl
