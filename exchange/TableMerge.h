// Merging two versions of a table made from a common one: BASE, and OURS
// and THEIRS each changed from it. Records are matched as the comparison
// matches them (by ID, the k-th record of an ID with the k-th; or by
// index). Per record and field:
// - a field (or a run of bytes no box shows) changed on one side takes that
//   side's bytes; changed alike on both, it is taken once;
// - a record added on either side is kept: OURS's records in OURS's order,
//   then THEIRS's additions in THEIRS's order; one added on both sides with
//   the same bytes is kept once;
// - a record deleted on one side and unchanged on the other is deleted.
// Conflicts: a field changed differently on both sides; a record deleted on
// one side and changed on the other; a new ID added on both sides with
// different contents; an ID that repeats among the records whose places
// moved (after the first place where the three versions' IDs part), where
// its records differ between the versions. Records that keep their place
// in all three versions are matched by place: there a repeated ID is
// unambiguous.
//
// The analysis streams the three files side by side while the IDs at each
// place agree, and for what follows keeps 8 bytes a record of each file;
// it holds the bytes of the records it merged field by field and the
// places of the other differences. Writing streams OURS again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "exchange/TableDiff.h"
#include "schemas/TableSchema.h"
#include "tablefile/Env.h"
#include "tablefile/Status.h"

namespace tbl {

enum class MergeVersion { Base, Ours, Theirs };

struct MergeConflict {
  enum class Kind {
    Field,           // box field `field` changed differently on both sides
    Bytes,           // bytes no box shows (at `offset`, `width` long) changed differently
    DeletedChanged,  // deleted on one side (its index -1), changed on the other
    BothAdded,       // added on both sides with different contents
    RepeatedId,      // the ID repeats among moved records that differ
  };
  Kind kind = Kind::Field;
  int32_t id = 0;
  std::string name;  // RecordName of OURS's record, else THEIRS's, else BASE's
  // Where the record is in each version; -1 where it is not (for a
  // repeated ID: its first record among the moved ones there).
  int64_t baseIndex = -1;
  int64_t oursIndex = -1;
  int64_t theirsIndex = -1;
  size_t field = 0;     // Field
  uint32_t offset = 0;  // Field and Bytes: where the bytes lie
  uint32_t width = 0;
  // Field: the box texts; Bytes: the raw bytes; a repeated ID: how many
  // records have it among the moved ones; otherwise empty.
  std::string baseValue;
  std::string oursValue;
  std::string theirsValue;
};

// A record that the merge takes otherwise than OURS has it, a conflict
// aside: for a person to look through what merged by itself.
struct MergeChange {
  enum class Kind {
    FromTheirs,  // OURS's record gets THEIRS's version
    Merged,      // OURS's record gets fields of THEIRS's version
    Deleted,     // OURS's record goes: THEIRS deleted it
    Added,       // THEIRS's record is added after OURS's
  };
  Kind kind = Kind::FromTheirs;
  int64_t oursIndex = -1;    // -1 for an added record
  int64_t theirsIndex = -1;  // -1 for a deleted one
};

// What a person chose for a conflict.
struct MergeChoice {
  enum class Take { Undecided, Ours, Theirs, Base, Value };
  Take take = Take::Undecided;
  std::string value;  // Value: a box text (Field) or raw bytes of `width` (Bytes)
};

// Why a choice does not fit its conflict.
enum class ChoiceFault {
  kNone,
  kNoValue,     // a typed value for a conflict of whole records
  kBadValue,    // a field's text it does not take as typed (the Status says why)
  kBadBytes,    // raw bytes not of the run's width
  kNoConflict,  // no conflict with that number
};

class TableMerge {
 public:
  TableMerge();
  ~TableMerge();
  TableMerge(const TableMerge&) = delete;
  TableMerge& operator=(const TableMerge&) = delete;

  // Reads the three table files (UTF-8 paths; all of `schema`, checked by
  // the caller) read-only through `env` and works out the merge. Fails
  // naming the file that cannot be read.
  Status Analyze(Env* env, const TableSchema& schema, const std::string& basePath,
                 const std::string& oursPath, const std::string& theirsPath, DiffMatch match);

  // The conflicts, by record in OURS's order (then the rest), a record's
  // fields in field order.
  const std::vector<MergeConflict>& conflicts() const { return conflicts_; }

  // The records merged by themselves, in OURS's order, then THEIRS's
  // additions in THEIRS's order.
  std::vector<MergeChange> Changes() const;

  // Sets the choice for conflict `n`. A fault leaves the choice as it was;
  // for kBadValue *why (if given) says why the text cannot be stored.
  ChoiceFault Choose(size_t n, const MergeChoice& choice, Status* why = nullptr);

  // The choice for conflict `n` (Undecided until one is made).
  const MergeChoice& choice(size_t n) const;

  // Takes one side for every conflict not chosen yet.
  void ChooseAll(MergeChoice::Take take);

  // Whether every conflict has a choice.
  bool Decided() const;

  // The merged records, one at a time, in order: *ended once they have
  // ended. Only once every conflict has a choice; reads OURS again, and
  // THEIRS or BASE where their records are taken.
  Status Next(uint8_t* record, bool* ended);

  // Starts the merged records again from the first (after a write that
  // failed, or with other choices).
  void Rewind();

  // Lets go of the three files (their reader holds too); Next() cannot be
  // called after.
  void CloseFiles();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::vector<MergeConflict> conflicts_;
};

// Writes the merged records of `merge` (every conflict chosen) to the
// table file at `path` as import writes a table: a new file beside it,
// renamed over it once complete, so that a failure leaves the old file as
// it was. *count gets the number of records; a step after the replacement
// that failed goes to *warning (see ReplaceTableFileStreamed).
// The three files are let go of, and `beforeReplacing` (if given) called,
// once the new file is complete and before it replaces the old one, so that
// the output may be one of the three on every system.
Status WriteMergedTable(Env* env, TableMerge* merge, uint32_t recordSize, const std::string& path,
                        int64_t* count, Status* warning,
                        const std::function<void()>& beforeReplacing = {});

}  // namespace tbl
