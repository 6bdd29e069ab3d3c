// One change to many records at once (a fill, a find and replace, a paste
// in the grid), as the session writes and undoes it: for every record it
// touches, only the runs of bytes that change, with their bytes before and
// after. A column over a million records then costs a few bytes a record,
// for the change and for its undo alike.
#pragma once

#include <cstdint>
#include <vector>

#include "tablefile/Journal.h"

namespace tbl {

// What a change to many records touches: the records and cells that
// change, and the records it appends.
struct BulkCounts {
  int64_t records = 0;
  int64_t cells = 0;
  int64_t appended = 0;
};

class BulkEdit {
 public:
  explicit BulkEdit(uint32_t recordSize) : recordSize_(recordSize) {}

  // Record `row` holds `before` and is to hold `after` (recordSize bytes
  // each), `cells` of its fields changing. Rows come in ascending order,
  // each once; a record that does not change is not kept.
  void Change(int64_t row, const uint8_t* before, const uint8_t* after, int64_t cells);

  // Appends record `row` (recordSize bytes) after the table's last: the
  // first one appended is row `rows()` of the table as it is, each next
  // one the row after. Undo takes them away again.
  void Append(int64_t row, const uint8_t* record);

  // Rows and fields that change, and the records appended.
  int64_t records() const { return records_; }
  int64_t cells() const { return cells_; }
  int64_t appendedCount() const { return appendedCount_; }
  int64_t appendedFrom() const { return appendedFrom_; }
  BulkCounts counts() const { return {records_, cells_, appendedCount_}; }
  const std::vector<uint8_t>& appended() const { return appended_; }
  bool empty() const { return ranges_.empty() && appendedCount_ == 0; }

  // Where the changed runs lie in the file, and their bytes back to back.
  const ByteRanges& ranges() const { return ranges_; }
  const std::vector<uint8_t>& before() const { return before_; }
  const std::vector<uint8_t>& after() const { return after_; }

  // Whether record `row` is one of those that change.
  bool Touches(int64_t row) const;
  // The first and last row whose bytes change in place (-1 when none).
  int64_t firstRow() const;
  int64_t lastRow() const;

  // Gives back the room kept for growth, once the last record is in.
  void Shrink();

 private:
  int64_t RowAt(uint64_t offset) const;

  uint32_t recordSize_;
  ByteRanges ranges_;
  std::vector<uint8_t> before_;
  std::vector<uint8_t> after_;
  std::vector<uint8_t> appended_;
  int64_t appendedFrom_ = -1;
  int64_t appendedCount_ = 0;
  int64_t records_ = 0;
  int64_t cells_ = 0;
};

}  // namespace tbl
