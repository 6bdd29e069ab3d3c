#include "editor/BulkEdit.h"

#include <algorithm>

#include "tablefile/TableLayout.h"

namespace tbl {
namespace {

// Unchanged bytes between two changed runs of one record up to this many
// are kept with them: one range instead of two costs fewer bytes.
constexpr uint32_t kJoinGap = 8;

}  // namespace

void BulkEdit::Change(int64_t row, const uint8_t* before, const uint8_t* after, int64_t cells) {
  const uint64_t base = TableLayout(recordSize_).RecordOffset(row);
  bool changed = false;
  uint32_t i = 0;
  while (i < recordSize_) {
    if (before[i] == after[i]) {
      ++i;
      continue;
    }
    // A run of changed bytes, taking in short stretches of equal ones.
    uint32_t end = i + 1;
    for (uint32_t j = end; j < recordSize_ && j - end <= kJoinGap; ++j) {
      if (before[j] != after[j]) end = j + 1;
    }
    ranges_.Add(base + i, end - i);
    before_.insert(before_.end(), before + i, before + end);
    after_.insert(after_.end(), after + i, after + end);
    changed = true;
    i = end;
  }
  if (changed) {
    ++records_;
    cells_ += cells;
  }
}

void BulkEdit::Append(int64_t row, const uint8_t* record) {
  if (appendedCount_ == 0) appendedFrom_ = row;
  appended_.insert(appended_.end(), record, record + recordSize_);
  ++appendedCount_;
}

int64_t BulkEdit::RowAt(uint64_t offset) const {
  return static_cast<int64_t>((offset - TableLayout(recordSize_).RecordOffset(0)) / recordSize_);
}

bool BulkEdit::Touches(int64_t row) const {
  // Runs of neighbouring records may have joined into one range.
  const uint64_t start = TableLayout(recordSize_).RecordOffset(row);
  auto it =
      std::upper_bound(ranges_.offsets.begin(), ranges_.offsets.end(), start + recordSize_ - 1);
  if (it == ranges_.offsets.begin()) return false;
  --it;
  return ranges_.End(static_cast<size_t>(it - ranges_.offsets.begin())) > start;
}

int64_t BulkEdit::firstRow() const { return empty() ? -1 : RowAt(ranges_.offsets.front()); }

int64_t BulkEdit::lastRow() const {
  return empty() ? -1 : RowAt(ranges_.End(ranges_.size() - 1) - 1);
}

void BulkEdit::Shrink() {
  ranges_.offsets.shrink_to_fit();
  ranges_.lengths.shrink_to_fit();
  before_.shrink_to_fit();
  after_.shrink_to_fit();
  appended_.shrink_to_fit();
}

}  // namespace tbl
