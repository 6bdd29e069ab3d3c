// The rollback journal of a table file. Before a change in place, the old
// bytes of every region the change will touch are written beside the table,
// in TABLE + "-journal", with what the change is about to write there; the
// journal is flushed, then sealed (marked complete) and flushed again with
// its folder. Only then is the table changed and flushed; removing the
// journal is the moment the change commits. A journal still there means
// the change never committed: putting its bytes back gives the old table
// exactly, wherever the change stopped.
//
// A journal is found by its name alone, so before it is applied it must be
// shown to belong to the file that now has the table's name: the record
// size, when known, is the journal's; the table is as long as before the
// change or as after it (never longer than the bytes the journal holds can
// put back); and every byte of every region holds its old value or the
// one the change was writing. A journal that does not fit is neither
// applied nor removed.
//
// Journal layout (integers little-endian):
//   0   8  "TBLJRNL2"
//   8   8  seal: 0 while the journal is written; kSeal once it is complete
//   16  4  record size of the table
//   20  4  0
//   24  8  the table's length before the change
//   32  8  its record count before the change
//   40  8  its length after the change
//   48  8  number of regions
//   56  8  0
//   64     each region, in ascending order of offset, none overlapping:
//          offset (8), old length (8), new length (8), keep-from (8),
//          written length (8), the written bytes, the old bytes,
//          checksum of the old bytes (8), checksum of the new bytes (8)
//   end 8  checksum of every byte before it, the seal counted as 0
// A region's new bytes are the written bytes followed, unless keep-from is
// kKeepNothing, by its old bytes from keep-from on (records moved up or
// down); the new length is their number.
//
// An unsealed journal (or an empty one, or one shorter than its head) is
// torn: its writer stopped before the table was touched, and it is only
// removed. A sealed journal whose checksum or layout is wrong is damaged:
// kept and reported, as is one of an older format.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tablefile/Env.h"
#include "tablefile/RawFile.h"
#include "tablefile/Status.h"

namespace tbl {

// The journal beside the table at `tablePath`.
std::string JournalPath(const std::string& tablePath);

// Where a journal's seal lies, and the checksum that ends a journal, of
// `length` bytes with the seal counted as 0: what tests make journals with.
inline constexpr size_t kJournalSealOffset = 8;
uint64_t JournalChecksum(const uint8_t* bytes, size_t length);

// A range of the table that a change will overwrite, grow or cut off.
struct JournalRegion {
  static constexpr uint64_t kKeepNothing = ~uint64_t{0};

  uint64_t offset = 0;
  uint64_t length = 0;               // old bytes held, all within the old length
  std::vector<uint8_t> written;      // the change writes these at `offset`,
  uint64_t keepFrom = kKeepNothing;  // then the old bytes from here on

  uint64_t NewLength() const {
    return written.size() + (keepFrom == kKeepNothing || keepFrom > length ? 0 : length - keepFrom);
  }
};

// Many short ranges of a table, each to be overwritten in place (a column
// changed over many records): offsets ascending, none overlapping; the
// bytes of the ranges lie back to back elsewhere, range i's after range
// i-1's. Kept as two flat arrays so that a million ranges cost 12 bytes
// each.
struct ByteRanges {
  std::vector<uint64_t> offsets;
  std::vector<uint32_t> lengths;

  size_t size() const { return offsets.size(); }
  bool empty() const { return offsets.empty(); }
  uint64_t End(size_t i) const { return offsets[i] + lengths[i]; }
  // Adds a range after the last one; one that starts where the last ends
  // extends it.
  void Add(uint64_t offset, uint32_t length) {
    if (!offsets.empty() && End(offsets.size() - 1) == offset) {
      lengths.back() += length;
      return;
    }
    offsets.push_back(offset);
    lengths.push_back(length);
  }
  // Whether the offsets ascend without overlap and every range has bytes.
  bool Ordered() const;
};

// Ranges [first, end) of `ranges` that lie close together, read or written
// as one piece of the table starting at `start`, `length` bytes long: a
// column over many narrow records is then read in large pieces, one over
// wide records range by range.
struct RangeSpan {
  size_t first = 0;
  size_t end = 0;
  uint64_t start = 0;
  uint64_t length = 0;
};
// The span that begins with range `first`.
RangeSpan SpanFrom(const ByteRanges& ranges, size_t first);

// What a change does to the table: its record size and its length before
// and after, and the regions it touches. `ranges` (borrowed, with their new
// bytes back to back in `rangeBytes`) are further regions, each written in
// place, in their order among those of `regions`.
struct JournalPlan {
  uint32_t recordSize = 0;
  uint64_t oldLength = 0;
  uint64_t newLength = 0;
  std::vector<JournalRegion> regions;
  const ByteRanges* ranges = nullptr;
  const uint8_t* rangeBytes = nullptr;
};

// Plans of the changes of a table of `count` records of `recordSize` bytes
// whose length is 4 + count × recordSize: `record` (recordSize bytes) is
// written over record `index`, or inserted before it (an append inserts
// before record `count`; the table is `oldLength` bytes long, 0 for an empty
// file), or record `index` is deleted. The count field is part of every
// plan that changes it.
JournalPlan PlanOverwrite(uint32_t recordSize, int64_t count, int64_t index, const uint8_t* record);
JournalPlan PlanInsert(uint32_t recordSize, uint64_t oldLength, int64_t index,
                       const uint8_t* record);
JournalPlan PlanDelete(uint32_t recordSize, int64_t count, int64_t index);
// `ranges` of a table of `count` records overwritten with `bytes`; then
// `added` records (addedCount × recordSize bytes) appended, or the last
// `removedCount` records taken away, the count field following. The table
// is `oldLength` bytes long (0 for an empty file).
struct TailChange {
  const uint8_t* added = nullptr;
  int64_t addedCount = 0;
  int64_t removedCount = 0;
};
JournalPlan PlanOverwriteRanges(uint32_t recordSize, uint64_t oldLength, const ByteRanges& ranges,
                                const uint8_t* bytes, const TailChange& tail = {});

// Writes the journal at `journalPath` for `plan`, a change of `table`
// (whose length is plan.oldLength): its head and the current bytes of the
// regions, flushes it, seals it, flushes it and its folder. On failure a
// journal it created is removed again where possible; the table is never
// touched. A failure to create or write the journal names it.
Status WriteJournal(Env* env, const std::string& journalPath, RawFile& table,
                    const JournalPlan& plan);

enum class JournalState {
  None,      // no journal
  Torn,      // never sealed: the table was not touched
  Complete,  // sealed and belongs to the table: roll back
};

// Whether `status` is a journal that was refused: damaged, of an older
// format, no journal at all, or one that does not belong to the table.
// Such a journal is kept; the status names it (its path()).
bool IsRefusedJournal(const Status& status);

// What is at `journalPath`. With `table` given, a sealed journal must also
// belong to it (`recordSize` 0 when the table's record size is not known):
// otherwise, as for a damaged one, the refusal is returned. The table is
// only read.
Status InspectJournal(Env* env, const std::string& journalPath, RawFile* table, uint32_t recordSize,
                      JournalState* state);

// Puts `table` back as a complete journal at `journalPath` describes,
// flushes it and removes the journal (a torn one is only removed), then
// flushes the folder. A journal that is damaged or does not belong is
// refused and left as it is, and so is the table. Safe to repeat after a
// failure or a crash part way. The caller holds the writer lock and the
// table's exclusive lock byte. *state receives what was found.
Status RollBack(Env* env, const std::string& journalPath, RawFile& table, uint32_t recordSize,
                JournalState* state);

}  // namespace tbl
