// A table file (layout in tablefile/TableLayout.h). The number of records is
// always taken from the file's length, never from the count field; add and
// delete rewrite the count from the listed count.
//
// Every operation checks every system call and returns a Status. A change is
// reported as done only after its bytes were written and flushed. A failed
// append or overwrite puts back what it had changed where it can; delete
// never shortens the file before the later records were moved down.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "tablefile/Env.h"
#include "tablefile/RawFile.h"
#include "tablefile/Status.h"
#include "tablefile/TableLayout.h"

namespace tbl {

class TableFile {
 public:
  static constexpr int64_t kMaxRecords = TableLayout::kMaxRecords;

  // Opens the file at `path` (UTF-8) through `env` for a table of
  // `recordSize` bytes per record.
  static Status Open(Env* env, const std::string& path, uint32_t recordSize, Access access,
                     std::unique_ptr<TableFile>* table);

  // Wraps an already open file (tests use this to inject failures).
  TableFile(std::unique_ptr<RawFile> file, uint32_t recordSize);
  ~TableFile();

  TableFile(const TableFile&) = delete;
  TableFile& operator=(const TableFile&) = delete;

  uint32_t recordSize() const { return recordSize_; }

  // Reads the file once, front to back, and hands every whole record to
  // `visit` in file order. *count receives the number of whole records
  // (0 for a file shorter than 4 bytes); a partial tail is not listed.
  Status ListRecords(const std::function<void(int64_t index, const uint8_t* record)>& visit,
                     int64_t* count);

  // The number of whole records the file holds now, from its length alone
  // (0 for a file shorter than 4 bytes).
  Status CountRecords(int64_t* count);

  // The same, a piece of records at a time: `visit` gets the index of the
  // first record of each piece, the number of whole records in it and their
  // bytes, back to back.
  Status ListRecordPieces(
      const std::function<void(int64_t first, int64_t records, const uint8_t* bytes)>& visit,
      int64_t* count);

  // Copies record i (R bytes) into `buffer`. Fails if the record is not whole in the file.
  Status ReadRecord(int64_t index, uint8_t* buffer);

  // Copies `count` records from record `first` on (count * R bytes) into
  // `buffer` with one read. Fails if any of them is not whole in the file;
  // the buffer's contents are then unspecified.
  Status ReadRecords(int64_t first, int64_t count, uint8_t* buffer);

  // Makes record n the buffer and the file exactly 4 + (n+1)*R bytes long
  // with count n+1 (a partial tail is cut off). n is the listed count.
  // Refused when n is already kMaxRecords. On failure the previous length
  // and bytes are restored where possible.
  Status AppendRecord(int64_t listedCount, const uint8_t* buffer);

  // Replaces record i in place; length and count stay as they were. On
  // failure the previous record bytes are put back where possible.
  Status OverwriteRecord(int64_t index, const uint8_t* buffer);

  // Removes record i of the n listed: later records move down by R, the
  // file becomes 4 + (n-1)*R bytes long with count n-1.
  Status DeleteRecord(int64_t index, int64_t listedCount);

  // Releases the file. Safe to call twice.
  Status Close();

 private:
  std::unique_ptr<RawFile> file_;
  uint32_t recordSize_;
};

}  // namespace tbl
