// Carrying a change set over to a table: records removed, records changed
// field by field, records added, as a comparison of two versions found
// them. Every removed or changed record must still hold its old values in
// the table, or it is a conflict; nothing is applied while there is one,
// unless the caller forces it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "exchange/TableDiff.h"
#include "schemas/TableSchema.h"
#include "tablefile/Status.h"

namespace tbl {

// Values of some fields of a record: box texts by field index, and runs of
// bytes no box shows.
struct RecordValues {
  std::vector<std::pair<size_t, std::string>> fields;
  std::vector<ByteRun> bytes;
};

// A record is found in the table by its ID; `index` (where it was) picks
// among records that share the ID, else the first one not yet taken.
struct RemovedRecord {
  int32_t id = 0;
  int64_t index = 0;
  RecordValues values;  // what it must still hold
};

struct ChangedRecord {
  int32_t id = 0;
  int64_t index = 0;
  RecordValues oldValues;  // what it must still hold
  RecordValues newValues;  // what it gets
};

struct ChangeSet {
  std::vector<RemovedRecord> removed;
  std::vector<ChangedRecord> changed;
  std::vector<RecordValues> added;  // box texts (missing ones empty) and extra bytes
};

struct PatchConflict {
  enum class Kind {
    Missing,  // no record with the ID is left
    Field,    // box field `field` does not hold its old text
    Bytes,    // the bytes at `offset` are not the old ones
  };
  int32_t id = 0;
  Kind kind = Kind::Missing;
  size_t field = 0;
  uint32_t offset = 0;
  std::string expected;  // old text or bytes
  std::string found;     // what the record holds
};

// Applies `changes` to `records` (whole records of schema.recordSize bytes,
// in file order). First every removed and changed record is found and
// checked; each mismatch goes to *conflicts. With conflicts and without
// `force`, `records` is left as it was. Otherwise removed records are taken
// out, changed ones get their new field texts (stored as save stores them)
// and then their bytes, records that were not found are passed over, and
// the added records are built as add builds them and appended in order.
// Fails, leaving `records` as it was, on a value that cannot be stored or
// bytes that lie outside a record.
Status ApplyChangeSet(const TableSchema& schema, const ChangeSet& changes, bool force,
                      std::vector<uint8_t>* records, std::vector<PatchConflict>* conflicts);

}  // namespace tbl
