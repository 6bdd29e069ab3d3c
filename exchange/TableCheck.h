// What is wrong with a table file, found without changing it: the faults
// that the editor passes over silently (a partial record at the end, a
// record count that disagrees with the listed count, IDs used twice) and
// texts that the boxes cannot show faithfully (no zero byte within the
// field's width, bytes that are no code page 936 character).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "schemas/TableSchema.h"
#include "tablefile/Env.h"
#include "tablefile/Status.h"

namespace tbl {

enum class ProblemKind {
  ShortFile,         // 1 to 3 bytes: not even a whole record count
  PartialTail,       // the length is not 4 plus a multiple of the record size
  CountMismatch,     // the record count differs from the number of whole records
  DuplicateId,       // one ID in more than one row
  UnterminatedText,  // a text field with no zero byte within its width
  UndecodableText,   // a text field holding bytes that are no code page 936 character
  LeftJournal,       // a writer died part way through a change: the table needs recovery
  TornJournal,       // a writer died while writing its journal: the table is whole
  RefusedJournal,    // a journal that is damaged or does not belong: kept, not applied
};

// A problem and its facts; DescribeProblem (words/ProblemWords.h) says it.
struct TableProblem {
  ProblemKind kind = ProblemKind::PartialTail;
  std::string table;          // the table file's path, as given
  int64_t row = -1;           // the row (record index), for a text problem
  std::string field;          // the field's label (or control), for a text problem
  uint32_t width = 0;         // UnterminatedText: the field's width
  int64_t bytes = 0;          // ShortFile: the length; PartialTail: the tail's size
  uint64_t size = 0;          // PartialTail: the file's length
  uint32_t recordSize = 0;    // PartialTail: the record size
  int64_t countField = 0;     // CountMismatch: the record count held by the file
  int64_t listed = 0;         // CountMismatch: the number of whole records
  int32_t id = 0;             // DuplicateId: the ID
  std::vector<int64_t> rows;  // DuplicateId: every row holding it, ascending
  int badByte = -1;           // UndecodableText: the first byte that does not decode
  std::string journal;        // LeftJournal, TornJournal: the journal's path
  Status refusal;             // RefusedJournal: why the journal is refused
};

struct TableCheckSummary {
  uint64_t size = 0;     // file length in bytes
  int64_t listed = 0;    // whole records
  int64_t problems = 0;  // number of problems reported
};

// Reads the file at `path` front to back (a second time only when some ID
// is used twice) as a reader (it may be held by an editor meanwhile; a
// change in progress is waited for), and hands every problem to `report`:
// first those of the length and the count, then those of the records in
// file order, then duplicate IDs (the int32 numbers of the list's first
// column) by first row. Text checks cover the fields the boxes show. A journal left beside the
// table is reported first (looked at under the reader's hold, never rolled back); when it says
// the table is part way through a change, or it is refused, nothing else is read. Fails only
// when the file cannot be opened or read.
// `visit`, when given, also gets the records of the first pass, a piece at a
// time in file order (the index of the piece's first record, the number of
// records and their bytes), for checks of the caller's own in the same
// read; it is not called when no record is read (a journal beside the table).
Status CheckTableFile(
    Env* env, const TableSchema& schema, const std::string& path,
    const std::function<void(const TableProblem&)>& report, TableCheckSummary* summary,
    const std::function<void(int64_t first, int64_t records, const uint8_t* bytes)>& visit = {});

// What opening a file for its editor checks first, without changing it:
// its length and record count as CheckTableFile checks them and, for a file
// whose name is not the table's (a renamed copy, or a file of another table
// chosen by mistake), the texts of its first kRecordsSampled records. The
// first fault found goes to *fault, nullopt when there is none. Reads as a
// reader; fails only when the file cannot be opened or read.
inline constexpr int64_t kRecordsSampled = 256;
Status CheckForOpening(Env* env, const TableSchema& schema, const std::string& path,
                       std::optional<TableProblem>* fault);

// Whether the file name of `path` is `schema`'s own, in any case.
bool NamedForTable(const TableSchema& schema, const std::string& path);

// The kind's name in machine-readable reports ("partialTail", ...).
const char* ProblemKindName(ProblemKind kind);

}  // namespace tbl
