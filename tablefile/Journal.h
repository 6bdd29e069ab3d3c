// The rollback journal of a table file. Before a change in place, the old
// bytes of every region the change will touch, the table's old length and
// its first four bytes (the count field) are written beside the table, in
// TABLE + "-journal", and flushed with the folder. Only then is the table
// changed and flushed; removing the journal is the moment the change
// commits. A journal still there means the change never committed: putting
// its bytes back gives the old table exactly, wherever the change stopped.
//
// Journal layout (integers little-endian):
//   0   8  "TBLJRNL1"
//   8   8  old length of the table
//   16  4  how many of the first four bytes the table had (0 to 4)
//   20  4  those bytes, zero-padded
//   24  8  number of regions
//   32     each region: offset (8), length (8), the old bytes
//   end 8  checksum of every byte before it
// A journal that is shorter, malformed or whose checksum does not match is
// torn: its writer stopped before it was complete and flushed, so the table
// was not touched yet, and the journal is only removed.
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

// A range of the table that a change will overwrite or cut off.
struct JournalRegion {
  uint64_t offset = 0;
  uint64_t length = 0;
};

// Writes the journal at `journalPath` for a change of `table`, whose length
// is `oldLength`: its head and the current bytes of `regions` (each within
// oldLength), then flushes the journal and its folder. On failure a journal
// it created is removed again where possible; the table is never touched.
Status WriteJournal(Env* env, const std::string& journalPath, RawFile& table, uint64_t oldLength,
                    const std::vector<JournalRegion>& regions);

enum class JournalState {
  None,      // no journal
  Torn,      // incomplete: the table was not touched
  Complete,  // the table may be part way through a change: roll back
};

// What is at `journalPath`.
Status InspectJournal(Env* env, const std::string& journalPath, JournalState* state);

// Puts `table` back as a complete journal at `journalPath` describes,
// flushes it and removes the journal (a torn one is only removed), then
// flushes the folder. Safe to repeat after a failure or a crash part way.
// The caller holds the writer lock and the table's exclusive lock byte.
// *state receives what was found.
Status RollBack(Env* env, const std::string& journalPath, RawFile& table, JournalState* state);

}  // namespace tbl
