// The rows of the record list: row i is record i of the table file, and
// there are as many rows as the file holds whole records. Nothing is kept
// per row: a cell is read from the file when a view asks for it, through a
// small cache of the pages of records read last, so that opening a table
// costs the same whatever its size and a screenful of rows costs one read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/FieldConversion.h"
#include "schemas/TableSchema.h"
#include "tablefile/Status.h"
#include "tablefile/TableFile.h"

namespace tbl {

class RowList {
 public:
  // Reads `file`, which must outlive the list, for `schema`.
  RowList(const TableSchema& schema, TableFile* file);

  int64_t size() const { return count_; }

  // Takes the number of rows from the file's length and forgets every
  // cached record, then reads the first page (what a view shows first).
  // On failure there are no rows.
  Status Reload();
  // The file has gained its record `size()` (appended by the session).
  void Appended();
  // Record `row` was rewritten in place.
  void Changed(int64_t row);
  // Record `row` left the file and the later ones moved down.
  void Removed(int64_t row);
  // Record `row` came into the file and the later ones moved up.
  void Inserted(int64_t row);
  // No rows (the file is gone).
  void Clear();

  // Display text of column 0 (the ID) or 1 of `row`; empty when the record
  // cannot be read.
  std::string Text(int64_t row, int column) const;

 private:
  struct Page {
    int64_t first = -1;  // row of the first record held; -1 for an unused page
    int64_t rows = 0;
    std::vector<uint8_t> bytes;
    uint64_t used = 0;  // when it was last asked for, for eviction
  };

  // The bytes of record `row`, read with its page if needed; null on failure.
  const uint8_t* Record(int64_t row) const;
  Status Fill(Page& page, int64_t first) const;
  void Forget();

  const TableSchema& schema_;
  TableFile* file_;
  std::array<FieldPlace, 2> places_;  // where columns 0 and 1 read the record
  int64_t count_ = 0;
  int64_t pageRows_ = 1;
  mutable std::vector<Page> pages_;
  mutable uint64_t clock_ = 0;
};

}  // namespace tbl
