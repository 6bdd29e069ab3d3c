// Comparing two versions of a table file: which records were added, which
// removed and which changed, and in a changed record every field that
// differs. Records are matched by their ID (the signed 32-bit number at
// offset 0): where an ID repeats, the k-th record with that ID in the old
// file matches the k-th in the new one. A record that only moved is not a
// difference. Matching by index pairs record i with record i instead.
//
// The comparison streams both files and keeps 8 bytes per old record plus
// the indices of the differences; whole records are compared byte for byte
// and only those that differ are decoded into fields.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "schemas/TableSchema.h"
#include "tablefile/Env.h"
#include "tablefile/Status.h"

namespace tbl {

enum class DiffMatch { ById, ByIndex };

struct RecordPair {
  int64_t oldIndex = 0;
  int64_t newIndex = 0;
};

struct TableDifferences {
  std::vector<int64_t> added;       // new indices, in the new file's order
  std::vector<int64_t> removed;     // old indices, in the old file's order
  std::vector<RecordPair> changed;  // in the new file's order
  bool same() const { return added.empty() && removed.empty() && changed.empty(); }
};

// The ID of `record`: the signed 32-bit little-endian number at offset 0
// (0 for records shorter than 4 bytes).
int32_t RecordId(const uint8_t* record, uint32_t recordSize);

// The table that two versions of a file hold: `tableOption` (a table or
// file name) when given, else the one their file names tell; a name that
// tells none takes the other's table. Fails with the reason when the names
// tell two tables or neither, or when a file is missing or its length is
// not a count field and whole records of the table.
Status ComparedTable(Env* env, const std::string& oldPath, const std::string& newPath,
                     const std::string& tableOption, const TableSchema** schema);

// Whether the files at `oldPath` and `newPath` can be compared as two
// versions of `schema`: both there, each a count field and whole records.
Status CheckVersions(Env* env, const TableSchema& schema, const std::string& oldPath,
                     const std::string& newPath);

// How a difference names a record beside its ID: the text of the list
// column that shows a text, else of the first text box; empty when the
// table has no text field.
std::string RecordName(const TableSchema& schema, const uint8_t* record);

// Sees the added and changed records while the comparison has them in
// hand, in the new file's order, so that reporting them reads nothing
// again. A failure it returns ends the comparison with that failure.
class DiffVisitor {
 public:
  virtual ~DiffVisitor() = default;
  virtual Status Added(int64_t newIndex, const uint8_t* record) = 0;
  virtual Status Changed(const RecordPair& pair, const uint8_t* oldRecord,
                         const uint8_t* newRecord) = 0;
};

// Compares the table files at `oldPath` and `newPath` (UTF-8), both of
// `recordSize` bytes per record, through `env`. Both are opened read-only
// and take no lock.
// A partial tail is not a record. Fails naming the file that cannot be read.
Status DiffTableFiles(Env* env, const std::string& oldPath, const std::string& newPath,
                      uint32_t recordSize, DiffMatch match, TableDifferences* differences,
                      DiffVisitor* visitor = nullptr);

// Hands records `indices` (rising) of the table file at `path` to `visit`,
// reading nothing else. Fails naming the file, or with `visit`'s failure.
Status VisitRecords(Env* env, const std::string& path, uint32_t recordSize,
                    const std::vector<int64_t>& indices,
                    const std::function<Status(int64_t index, const uint8_t* record)>& visit);

// Hands each pair of records `pairs` of the two files to `visit`.
Status VisitRecordPairs(Env* env, const std::string& oldPath, const std::string& newPath,
                        uint32_t recordSize, const std::vector<RecordPair>& pairs,
                        const std::function<Status(const RecordPair& pair, const uint8_t* oldRecord,
                                                   const uint8_t* newRecord)>& visit);

// Bytes at `offset` that no box shows: a fixed field, a gap between fields,
// or what lies after a text's terminating zero.
struct ByteRun {
  uint32_t offset = 0;
  std::string bytes;
};

// One difference between two versions of a record: a field shown in a box
// (its box texts) or a run of bytes no box shows (the raw bytes).
struct FieldDifference {
  bool hidden = false;
  size_t field = 0;     // index into schema.fields, for a box field
  uint32_t offset = 0;  // where the bytes begin, for hidden bytes
  std::string oldValue;
  std::string newValue;
};

// The differences between `oldRecord` and `newRecord`: first every box
// field whose text differs, in field order, then the runs of other bytes
// that still differ once those fields hold their new texts (as ApplyFields
// stores them), each run widened to whole fixed fields. Applying the new
// values in that order turns the old record into the new one.
std::vector<FieldDifference> CompareRecords(const TableSchema& schema, const uint8_t* oldRecord,
                                            const uint8_t* newRecord);

// The runs of `record`'s bytes that `built` (the same record as its boxes
// rebuild it) does not hold, widened to whole fixed fields. Empty for a
// record the editor wrote.
std::vector<ByteRun> HiddenBytes(const TableSchema& schema, const uint8_t* built,
                                 const uint8_t* record);

// The bytes of `record` that its box texts do not give back when a record
// is built from them as add builds it (see HiddenBytes).
std::vector<ByteRun> BytesBeyondBoxes(const TableSchema& schema, const uint8_t* record);

// Stores `text` in box field `field` of `record` as save does, the field's
// bytes cleared first (a text's tail becomes zero).
Status StoreBoxText(const TableSchema& schema, size_t field, const std::string& text,
                    uint8_t* record);

// Raw bytes as two upper-case hexadecimal digits each, separated by spaces.
std::string HexBytes(std::string_view bytes);

// The bytes that HexBytes wrote (spaces between the pairs optional);
// false for anything else.
bool ParseHexBytes(std::string_view text, std::string* bytes);

}  // namespace tbl
