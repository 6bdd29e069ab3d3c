// The rows of the record list held compactly: per row the raw bytes of each
// of the two list columns (a number's bytes, or the text bytes up to the
// zero), converted to display text only when a row is shown. Tables reach
// hundreds of thousands of rows, so there is no object per row.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/FieldConversion.h"
#include "schemas/TableSchema.h"

namespace tbl {

class RowList {
 public:
  explicit RowList(const TableSchema& schema);

  int64_t size() const { return size_; }

  void Clear();
  // Appends the row for `record` (schema.recordSize bytes).
  void Append(const uint8_t* record);
  // Replaces row `row` with the values of `record`.
  void Replace(int64_t row, const uint8_t* record);
  void Remove(int64_t row);

  // Display text of column 0 or 1 of `row`.
  std::string Text(int64_t row, int column) const;

 private:
  // One column: a text column keeps every row's bytes back to back with the
  // end of each; any other kind keeps place.width bytes per row.
  struct Column {
    FieldPlace place;
    std::string bytes;
    std::vector<uint64_t> ends;  // text only
    bool text() const { return place.kind == FieldKind::Text; }
    std::string_view Of(const uint8_t* record) const;
    std::string_view Row(size_t row) const;
    void Append(const uint8_t* record);
    void Replace(size_t row, const uint8_t* record);
    void Remove(size_t row);
  };

  std::array<Column, 2> columns_;
  int64_t size_ = 0;
};

}  // namespace tbl
