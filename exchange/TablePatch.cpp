/*
 * Applies a change set to a table held in memory as whole records. Every byte run is first checked
 * to lie inside a record. Removed and changed records are then found by ID, each table record
 * claimed at most once, and their expected values compared, gathering conflicts. With conflicts
 * and no force it returns with the table untouched. Otherwise it applies the new values, removes
 * records and appends added ones on a copy that replaces the table only on success.
 */
#include "exchange/TablePatch.h"

#include <cstring>
#include <unordered_map>

#include "editor/RecordBoxes.h"

namespace tbl {
namespace {

// Finds the records of a change set in the table, each at most once.
class RecordFinder {
 public:
  // Trailing bytes short of a whole record are not counted; taken_ has one flag per record.
  RecordFinder(const std::vector<uint8_t>& records, uint32_t recordSize)
      : records_(records),
        recordSize_(recordSize),
        count_(static_cast<int64_t>(records.size() / recordSize)),
        taken_(static_cast<size_t>(count_), false) {}

  const uint8_t* At(int64_t i) const { return records_.data() + i * recordSize_; }

  // The record with `id`: the one at `index` if it has that ID and is not
  // taken yet, else the first untaken one with the ID; -1 if none is left.
  int64_t Take(int32_t id, int64_t index) {
    int64_t found = -1;
    if (index >= 0 && index < count_ && !taken_[static_cast<size_t>(index)] &&
        RecordId(At(index), recordSize_) == id) {
      found = index;
    } else {
      if (byId_.empty()) {
        for (int64_t i = 0; i < count_; ++i) byId_[RecordId(At(i), recordSize_)].push_back(i);
      }
      auto it = byId_.find(id);
      if (it != byId_.end()) {
        for (int64_t i : it->second) {
          if (!taken_[static_cast<size_t>(i)]) {
            found = i;
            break;
          }
        }
      }
    }
    // A claimed record cannot be found again by a later entry.
    if (found >= 0) taken_[static_cast<size_t>(found)] = true;
    return found;
  }

 private:
  const std::vector<uint8_t>& records_;
  uint32_t recordSize_;
  int64_t count_;
  std::vector<bool> taken_;
  std::unordered_map<int32_t, std::vector<int64_t>> byId_;
};

FieldPlace PlaceOf(const FieldSpec& field) { return {field.offset, field.width, field.kind}; }

// The subtraction runs only after offset <= recordSize holds, so it cannot wrap. Example:
// recordSize 16, offset 12 takes up to 4 bytes.
bool RunFits(const ByteRun& run, uint32_t recordSize) {
  return run.offset <= recordSize && run.bytes.size() <= recordSize - run.offset;
}

Status CheckRuns(const RecordValues& values, uint32_t recordSize) {
  for (const ByteRun& run : values.bytes) {
    if (!RunFits(run, recordSize)) {
      return Status::Of(StatusCode::kBytesOutsideRecord,
                        {std::to_string(run.offset), std::to_string(run.bytes.size()),
                         std::to_string(recordSize)});
    }
  }
  return Status::Ok();
}

// Adds a conflict for every value of `expected` that `record` does not hold.
void Check(const TableSchema& schema, int32_t id, const RecordValues& expected,
           const uint8_t* record, std::vector<PatchConflict>* conflicts) {
  // Fields are compared by their shown text, not their bytes.
  for (const auto& [f, text] : expected.fields) {
    const FieldSpec& field = schema.fields[f];
    std::string found = DisplayField(PlaceOf(field), record, BoxLineMode(field));
    if (found != text) {
      conflicts->push_back({id, PatchConflict::Kind::Field, f, field.offset, text, found});
    }
  }
  for (const ByteRun& run : expected.bytes) {
    std::string found(reinterpret_cast<const char*>(record + run.offset), run.bytes.size());
    if (found != run.bytes) {
      conflicts->push_back({id, PatchConflict::Kind::Bytes, 0, run.offset, run.bytes, found});
    }
  }
}

// Raw runs are written after the fields, so a run overlapping a field has the last word.
Status Apply(const TableSchema& schema, const RecordValues& values, uint8_t* record) {
  for (const auto& [f, text] : values.fields) {
    if (Status s = StoreBoxText(schema, f, text, record); !s.ok()) return s;
  }
  for (const ByteRun& run : values.bytes) {
    std::memcpy(record + run.offset, run.bytes.data(), run.bytes.size());
  }
  return Status::Ok();
}

}  // namespace

Status ApplyChangeSet(const TableSchema& schema, const ChangeSet& changes, bool force,
                      std::vector<uint8_t>* records, std::vector<PatchConflict>* conflicts) {
  const uint32_t size = schema.recordSize;
  conflicts->clear();
  // Every run is checked before any record is looked up, so a bad run fails the call with no
  // conflicts gathered.
  for (const RemovedRecord& r : changes.removed) {
    if (Status s = CheckRuns(r.values, size); !s.ok()) return s;
  }
  for (const ChangedRecord& c : changes.changed) {
    if (Status s = CheckRuns(c.oldValues, size); !s.ok()) return s;
    if (Status s = CheckRuns(c.newValues, size); !s.ok()) return s;
  }
  for (const RecordValues& a : changes.added) {
    if (Status s = CheckRuns(a, size); !s.ok()) return s;
  }

  RecordFinder finder(*records, size);
  std::vector<int64_t> removedAt;
  std::vector<std::pair<int64_t, const RecordValues*>> changedAt;
  // Removed entries claim their records before changed ones do.
  for (const RemovedRecord& r : changes.removed) {
    int64_t at = finder.Take(r.id, r.index);
    if (at < 0) {
      conflicts->push_back({r.id, PatchConflict::Kind::Missing, 0, 0, {}, {}});
      continue;
    }
    Check(schema, r.id, r.values, finder.At(at), conflicts);
    removedAt.push_back(at);
  }
  for (const ChangedRecord& c : changes.changed) {
    int64_t at = finder.Take(c.id, c.index);
    if (at < 0) {
      conflicts->push_back({c.id, PatchConflict::Kind::Missing, 0, 0, {}, {}});
      continue;
    }
    Check(schema, c.id, c.oldValues, finder.At(at), conflicts);
    changedAt.emplace_back(at, &c.newValues);
  }
  // Unforced conflicts return Ok with *records unchanged; the caller reads *conflicts.
  if (!conflicts->empty() && !force) return Status::Ok();

  std::vector<uint8_t> result(*records);
  // Changes are applied before compaction, while the found indices still refer to the original
  // places.
  for (const auto& [at, values] : changedAt) {
    if (Status s = Apply(schema, *values, result.data() + at * size); !s.ok()) {
      return Status::Of(StatusCode::kInRecord, {std::to_string(at)}).Because(std::move(s));
    }
  }
  std::vector<bool> removed(records->size() / size, false);
  for (int64_t at : removedAt) removed[static_cast<size_t>(at)] = true;
  size_t kept = 0;
  // Example: four records with 1 removed moves 2 and 3 down to places 1 and 2.
  for (size_t i = 0; i < removed.size(); ++i) {
    if (removed[i]) continue;
    if (kept != i) std::memmove(result.data() + kept * size, result.data() + i * size, size);
    ++kept;
  }
  result.resize(kept * size);

  std::vector<std::string> boxes;
  std::vector<uint8_t> record(size);
  for (size_t n = 0; n < changes.added.size(); ++n) {
    const RecordValues& values = changes.added[n];
    // Fields an added record does not give are passed as empty texts.
    boxes.assign(schema.fields.size(), std::string());
    for (const auto& [f, text] : values.fields) boxes[f] = text;
    Status built = BoxesToRecord(schema, boxes, record.data());
    if (built.ok()) built = Apply(schema, {{}, values.bytes}, record.data());
    if (!built.ok()) {
      // Added records are numbered from 1; *records stays as it was.
      return Status::Of(StatusCode::kInAddedRecord, {std::to_string(n + 1)})
          .Because(std::move(built));
    }
    result.insert(result.end(), record.begin(), record.end());
  }
  records->swap(result);
  return Status::Ok();
}

}  // namespace tbl
