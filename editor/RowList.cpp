/*
 * Serves list cells from a few fixed pages of records read from the table file, evicting the least
 * recently used page. Every change notification adjusts count_ and drops all pages rather than
 * patching them, so later reads fetch fresh bytes. Record finds or fills a page, and Text displays
 * a column from it using the places taken once from the schema.
 */
#include "editor/RowList.h"

#include <algorithm>
#include <string>

#include "editor/RecordBoxes.h"

namespace tbl {
namespace {

// A page holds at least this many bytes of records, and at least kMinPageRows records.
constexpr int64_t kPageBytes = int64_t{64} << 10;
constexpr int64_t kMinPageRows = 32;
// Pages kept: enough for a tall view straddling page borders.
constexpr size_t kPages = 4;

}  // namespace

RowList::RowList(const TableSchema& schema, TableFile* file)
    : schema_(schema),
      file_(file),
      places_{ColumnPlace(schema, 0), ColumnPlace(schema, 1)},
      pageRows_(std::max(kMinPageRows, kPageBytes / std::max<int64_t>(1, schema.recordSize))),
      pages_(kPages) {}

void RowList::Forget() {
  for (Page& page : pages_) {
    page.first = -1;
    page.rows = 0;
  }
}

void RowList::Clear() {
  Forget();
  count_ = 0;
}

Status RowList::Reload() {
  Clear();
  int64_t count = 0;
  if (Status counted = file_->CountRecords(&count); !counted.ok()) return counted;
  count_ = count;
  if (count_ > 0) {
    if (Status read = Fill(pages_[0], 0); !read.ok()) {
      Clear();
      return read;
    }
  }
  return Status::Ok();
}

void RowList::Appended() {
  ++count_;
  Forget();
}

void RowList::Changed(int64_t) { Forget(); }

void RowList::Removed(int64_t) {
  --count_;
  Forget();
}

void RowList::Inserted(int64_t) {
  ++count_;
  Forget();
}

Status RowList::Fill(Page& page, int64_t first) const {
  // Marking the page unused first means a failed read leaves it empty rather than pointing at
  // stale bytes.
  page.first = -1;
  // The last page of the table may hold fewer rows than pageRows_.
  const int64_t rows = std::min(pageRows_, count_ - first);
  page.bytes.resize(static_cast<size_t>(rows) * schema_.recordSize);
  if (Status read = file_->ReadRecords(first, rows, page.bytes.data()); !read.ok()) return read;
  page.first = first;
  page.rows = rows;
  page.used = ++clock_;
  return Status::Ok();
}

const uint8_t* RowList::Record(int64_t row) const {
  if (row < 0 || row >= count_) return nullptr;
  const auto at = [&](Page& page) {
    page.used = ++clock_;
    return page.bytes.data() + static_cast<size_t>(row - page.first) * schema_.recordSize;
  };
  for (Page& page : pages_) {
    if (page.first >= 0 && row >= page.first && row < page.first + page.rows) return at(page);
  }
  Page& oldest = *std::min_element(pages_.begin(), pages_.end(),
                                   [](const Page& a, const Page& b) { return a.used < b.used; });
  // Pages start at multiples of pageRows_: row 1000 with 655-row pages loads rows 655 onward.
  if (!Fill(oldest, row - row % pageRows_).ok()) return nullptr;
  return at(oldest);
}

std::string RowList::Text(int64_t row, int column) const {
  const uint8_t* record = Record(row);
  if (record == nullptr) return std::string();
  // Any column other than 0 reads column 1.
  return DisplayField(places_[column == 0 ? 0 : 1], record, LineMode::SingleLine);
}

}  // namespace tbl
