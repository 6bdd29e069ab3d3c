// The differences of two versions of a table as a list for people to look
// through: one entry per added, removed or changed record, and for one of
// them a row per field with its old and new text. The comparison window
// shows these; tbltool diff prints the same in its own lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exchange/TableDiff.h"
#include "schemas/TableSchema.h"
#include "tablefile/Status.h"

namespace tbl {

struct DiffEntry {
  enum class Kind { Added, Removed, Changed };
  Kind kind = Kind::Changed;
  int64_t oldIndex = -1;  // -1 for an added record
  int64_t newIndex = -1;  // -1 for a removed record
  int32_t id = 0;
  std::string name;     // RecordName of the old version, or of the new one when added
  std::string newName;  // changed: RecordName of the new version; empty otherwise
};

// Compares the two files (see DiffTableFiles) and lists the added and
// changed records in the new file's order, then the removed ones in the
// old file's order. *differences, if given, receives the indices as well.
Status ListDifferences(Env* env, const TableSchema& schema, const std::string& oldPath,
                       const std::string& newPath, DiffMatch match, std::vector<DiffEntry>* entries,
                       TableDifferences* differences = nullptr);

// One row of the field table of a record in two versions.
struct FieldRow {
  std::string name;     // the field's label (its control when it has none), or "@OFFSET"
  std::string oldText;  // box text, or hexadecimal bytes; empty where that version is missing
  std::string newText;
  bool changed = false;
};

// A row per box field in field order, then a row per run of bytes no box
// shows that differs (or, for a record in one version only, that its boxes
// do not give back). Either record may be null: the record was added or
// removed, and every row of it counts as changed.
std::vector<FieldRow> FieldRows(const TableSchema& schema, const uint8_t* oldRecord,
                                const uint8_t* newRecord);

// Reads record `index` of the table file at `path` into *record, opening
// it read-only (no lock) for that.
Status ReadOneRecord(Env* env, const std::string& path, uint32_t recordSize, int64_t index,
                     std::vector<uint8_t>* record);

}  // namespace tbl
