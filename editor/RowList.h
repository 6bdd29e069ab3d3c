// The rows of the record list held compactly: per row the raw value of each
// of the two list columns (a number, or the text bytes up to the zero),
// decoded only when a row is shown. Tables reach hundreds of thousands of
// rows, so there is no object per row.
#pragma once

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

  int64_t size() const { return static_cast<int64_t>(ids_.size()); }

  void Clear();
  // Appends the row for `record` (schema.recordSize bytes).
  void Append(const uint8_t* record);
  // Replaces row `row` with the values of `record`.
  void Replace(int64_t row, const uint8_t* record);
  void Remove(int64_t row);

  // Display text of column 0 or 1 of `row`.
  std::string Text(int64_t row, int column) const;

 private:
  std::string_view RawText(int64_t row) const;
  std::string_view RawTextOf(const uint8_t* record) const;

  FieldPlace second_;               // where column 1 reads the record
  std::vector<int32_t> ids_;        // column 0: always the int32 at offset 0
  std::vector<int64_t> numbers_;    // column 1 when it is a number
  std::string texts_;               // column 1 when it is text: all rows' bytes back to back
  std::vector<uint64_t> textEnds_;  // end of each row's bytes in texts_
};

}  // namespace tbl
