// A table file (layout in tablefile/TableLayout.h). The number of records is
// always taken from the file's length, never from the count field; add and
// delete rewrite the count from the listed count. Every change refuses a
// file that is not 4 + n × R bytes long (or empty) with n in its count
// field (kBadTableLength, kBadCountField): a change would cut off or write
// over what the file holds beyond its whole records.
//
// Every operation checks every system call and returns a Status. A change is
// reported as done only after its bytes were written and flushed.
//
// Every change in place (append, insert, overwrite, delete) goes through a
// rollback journal beside the file (Journal.h): the old bytes are flushed
// there first, and the change commits when the journal is removed. A change
// that fails is rolled back from the journal; should that fail too (the
// disk still refuses), the table needs recovery and says so. Opening for
// writing rolls back a journal that a writer left when it died.
//
// Readers and the writer take turns through lock bytes far beyond the end
// of the file: a reader holds a shared lock while it reads, the writer the
// exclusive lock only while it changes the file, so a reader sees the table
// before or after a change, never part way. The writer lock that a ReadWrite
// open holds for its whole life only keeps other writers out.
//
// States of an open table, and what moves it between them:
//
//  1. Closed: file_ is null. Every call but Close() fails with kClosed.
//     Reached by Close(), by TakeFile(), and by a large delete whose
//     replacement failed and whose file could not be opened again
//     (DeleteByReplacing).
//  2. Open for reading (ReadOnly): file_ is set, readHolds_ is 0, no lock is
//     held. Open() leaves a ReadOnly table here; EndRead() of the last hold
//     returns here; ReopenForReading() stays here with the file as the name
//     now gives it.
//  3. Reading (ReadOnly): readHolds_ > 0 and the shared lock bytes are held,
//     so no change is part way. BeginRead() and BeginReadAsIs() enter it
//     from 2 (BeginRead() nests, each hold ending with EndRead()); a
//     journal left by a writer that is gone is rolled back (or the read
//     refused) before it is entered, never while in it.
//  4. Open for writing (ReadWrite): file_ is set, the writer lock is held
//     for the table's whole life, and no journal lies beside the table.
//     Open() rolls back a journal left by a dead writer (RecoverLeftJournal)
//     before it hands the table over, and leaves it here. readHolds_ stays
//     0: the writer's own reads take no lock.
//  5. Changing (ReadWrite): the exclusive lock bytes are held and the
//     journal of the change exists; the file may be part way. Entered only
//     by Commit() under a ChangeScope (BeginChange()), and left by Commit()
//     to 4 (the journal removed: done, a failure after it handed to the
//     caller's `later`) or, when the rollback fails too, to 6. A large
//     delete (DeleteByReplacing) writes a new file instead of a journal and
//     goes to 4 or 1.
//  6. Needs recovery (ReadWrite): needsRecovery_ is set; the journal lies
//     beside the table and the file may be part way. Every later read or
//     change tries RecoverLeftJournal() first (ReadyToRead(), MayChange())
//     and goes to 4 when it succeeds.
//
// Invariants: access_, recordSize_, path_ and journal_ do not change after
// Open(); readHolds_ > 0 only for ReadOnly; needsRecovery_ only for
// ReadWrite.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tablefile/Env.h"
#include "tablefile/Journal.h"
#include "tablefile/RawFile.h"
#include "tablefile/Status.h"
#include "tablefile/TableLayout.h"

namespace tbl {

class TableFile {
 public:
  static constexpr int64_t kMaxRecords = TableLayout::kMaxRecords;

  // How long a reader waits for a change in progress, and a change for the
  // readers before it, before giving up.
  static constexpr std::chrono::milliseconds kLockWait{5000};

  // Opens the file at `path` (UTF-8) through `env` for a table of
  // `recordSize` bytes per record. ReadWrite first rolls back a journal left
  // beside it and fails with kNeedsRecovery if that cannot be done, or with
  // the refusal of a journal that does not belong (IsRefusedJournal).
  static Status Open(Env* env, const std::string& path, uint32_t recordSize, Access access,
                     std::unique_ptr<TableFile>* table);

  // Rolls back the journal left beside the table at `path` by a writer that
  // is gone; *found tells whether there was one (a torn one is only removed).
  // Fails if another writer holds the table or the rollback fails, and
  // refuses a journal that does not belong to the table (of `recordSize`
  // bytes per record, 0 when not known), which stays as it is.
  static Status Recover(Env* env, const std::string& path, bool* found, uint32_t recordSize = 0);

  // Removes the journal beside the table at `path`, whatever it holds,
  // under the writer lock, and flushes the folder: for a journal refused
  // (IsRefusedJournal) that a person has looked at. The table is not
  // touched. *found tells whether there was one.
  static Status DiscardJournal(Env* env, const std::string& path, bool* found);

  // The journal of the table at `path`: beside the file a symbolic link
  // leads to, so that every name of it through links finds the one journal
  // (Open, Recover and DiscardJournal look for it there). The first form is
  // for messages: where the link cannot be followed, beside `path`.
  static std::string JournalOf(Env* env, const std::string& path);
  static Status JournalOf(Env* env, const std::string& path, std::string* journal);

  // Wraps `file`, opened through `env` with `access`, of the table at
  // `path` (tests use this to inject failures). The journal goes beside
  // `path`, through `env`.
  TableFile(Env* env, std::unique_ptr<RawFile> file, uint32_t recordSize, std::string path,
            Access access = Access::ReadWrite);
  ~TableFile();

  TableFile(const TableFile&) = delete;
  TableFile& operator=(const TableFile&) = delete;

  uint32_t recordSize() const { return recordSize_; }

  // Readers: holds the shared lock until the matching EndRead(), so that
  // several reads see one state of the table (each read holds it on its
  // own otherwise). Waits up to the lock wait for a change in progress. A
  // journal left by a writer that is gone is rolled back first when this
  // program can take the writer lock; otherwise reading is refused with a
  // kLeftJournal (saying how to recover). Nests. A writer's open takes no
  // lock here.
  Status BeginRead();
  void EndRead();

  // BeginRead() for a reader that only looks (ReadOnly opens): the journal
  // beside the table is never rolled back, but *journal says what it is
  // (None, Torn, or Complete: it belongs and the table needs recovery). A
  // journal that does not belong is refused as BeginRead() refuses it, and
  // no lock is held then. Does not nest; ends with EndRead().
  Status BeginReadAsIs(JournalState* journal);

  // Rolls back a journal left beside the table (ReadWrite only).
  Status RecoverLeftJournal();

  // True after a change failed and could not be rolled back: the file may
  // be part way through the change until a rollback succeeds (every later
  // call tries again first).
  bool needsRecovery() const { return needsRecovery_; }

  void SetLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }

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

  // Every change below that commits succeeds, even when a step after it
  // failed (the folder could not be flushed): that failure goes to *later
  // when `later` is given, success there otherwise.

  // Makes record n the buffer and the file exactly 4 + (n+1)*R bytes long
  // with count n+1. n is the listed count.
  // Refused when n is already kMaxRecords.
  Status AppendRecord(int64_t listedCount, const uint8_t* buffer, Status* later = nullptr);

  // Makes the buffer record i of the n listed, i from 0 to n: records i and
  // later move up by R, the file becomes 4 + (n+1)*R bytes long with count
  // n+1. Undoing a delete uses this.
  Status InsertRecord(int64_t index, int64_t listedCount, const uint8_t* buffer,
                      Status* later = nullptr);

  // Replaces record i in place; length and count stay as they were.
  Status OverwriteRecord(int64_t index, const uint8_t* buffer, Status* later = nullptr);

  // Overwrites every one of `ranges` in place with its bytes, back to back
  // in `bytes`, and then appends `tail.added` records or takes the last
  // `tail.removedCount` away (rewriting the count field), as one change:
  // all of it or, should anything fail, none. Every range must lie within
  // the records that stay (kNoSuchRecord), the ranges in ascending order
  // without overlap (kRangesOutOfOrder); `listedCount` is the listed count
  // (kLengthChanged when the file holds another). Without a tail, length
  // and count stay as they were. Nothing to do: nothing is written.
  Status OverwriteRanges(const ByteRanges& ranges, const uint8_t* bytes, Status* later = nullptr);
  Status OverwriteRanges(int64_t listedCount, const ByteRanges& ranges, const uint8_t* bytes,
                         const TailChange& tail, Status* later = nullptr);

  // Removes record i of the n listed: later records move down by R, the
  // file becomes 4 + (n-1)*R bytes long with count n-1.
  Status DeleteRecord(int64_t index, int64_t listedCount, Status* later = nullptr);

  // From now on a delete that moves at least `movedBytes` bytes, and more
  // than half of what the table keeps, is made as a whole-file replacement
  // (TableWriter.h) instead of a journalled move in place: the new table is
  // written beside the file and renamed over it, one copy of the moved
  // bytes instead of two. This open then goes on with the new file, holding
  // it against other writers; a reader that had the old file open reads it
  // whole, as it was. A file with several names (hard links) is always
  // changed in place, and so is one the replacement fails for (where the
  // rename is refused because a reader has the table open, on Windows).
  // For a writer that closes soon after: the old file is let go for the
  // rename and, should it fail, opened again; if that fails too, the
  // delete fails and the table is closed.
  void ReplaceOnLargeDeletes(uint64_t movedBytes) { replaceDeletesFrom_ = movedBytes; }

  // A reader goes on reading the file it opened, even after a writer
  // replaced the table whole under its name (a large delete renames a new
  // file over it). This opens the name again, so that later reads see the
  // table as it is now. ReadOnly only, and not while a read is held.
  Status ReopenForReading();

  // Releases the file. Safe to call twice.
  Status Close();

  // Hands over the open file (and the writer lock it holds); the table is
  // closed afterwards. Replacing the whole file uses this.
  std::unique_ptr<RawFile> TakeFile() { return std::move(file_); }

 private:
  // Checks that a change may start.
  Status MayChange();
  // Checks that a change may start and takes the exclusive lock for it.
  Status BeginChange();
  // Deletes by writing the `newLength` bytes without the record at `base`
  // beside the file and renaming them over it.
  Status DeleteByReplacing(uint64_t base, uint64_t newLength, int64_t newCount, Status* later);
  void EndChange();
  // Holds a lock taken by `Begin` until the end of a scope, then lets it go
  // with `End` (when it was taken): the exclusive lock of a change, or a
  // reader's shared one.
  template <Status (TableFile::*Begin)(), void (TableFile::*End)()>
  class Hold;
  using ChangeScope = Hold<&TableFile::BeginChange, &TableFile::EndChange>;
  // BeginRead() for reading records: fails first when the table is closed
  // or has no record size.
  Status BeginRecordRead();
  using ReadScope = Hold<&TableFile::BeginRecordRead, &TableFile::EndRead>;
  // The number of whole records the file holds now; the caller holds a lock.
  Status HeldRecordCount(int64_t* count);
  // Journals `plan`, runs `change` (which makes it), flushes and commits,
  // or rolls back; *later (if given) as the change methods say.
  Status Commit(const JournalPlan& plan, Status* later, const std::function<Status()>& change);
  // A ReadWrite table that needs recovery tries it before a read.
  Status ReadyToRead();
  // Waits for the lock bytes: shared for a reader, exclusive for a change.
  Status WaitForLock(bool exclusive);
  void Unlock(bool exclusive);

  // Fixed at Open().
  Env* env_;
  uint32_t recordSize_;
  std::string path_;
  std::string journal_;
  Access access_;
  // Settings.
  std::chrono::milliseconds lockWait_ = kLockWait;
  std::optional<uint64_t> replaceDeletesFrom_;
  // The state (see the list at the top).
  std::unique_ptr<RawFile> file_;  // null: closed (1)
  int readHolds_ = 0;              // > 0: reading (3)
  bool needsRecovery_ = false;     // needs recovery (6)
};

}  // namespace tbl
