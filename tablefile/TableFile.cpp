#include "tablefile/TableFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>
#include <vector>

#include "tablefile/FileSteps.h"
#include "tablefile/LittleEndian.h"

namespace tbl {
namespace {

// Records are moved in pieces of about this size.
constexpr size_t kMoveBytes = size_t{4} << 20;
// Listing in records reads pieces of about this size: small enough to stay
// in the processor's cache while the caller goes through their records.
constexpr size_t kListChunkBytes = size_t{256} << 10;

// The lock bytes, far beyond the end of any table. A reader holds the
// shared byte shared while it reads; a change holds both exclusively. The
// pending byte lets a waiting change in: readers take it only for a moment
// on their way to the shared byte, so once a change holds it, new readers
// wait while the ones already reading finish.
constexpr uint64_t kPendingByte = uint64_t{1} << 62;
constexpr uint64_t kSharedByte = kPendingByte + 1;
constexpr auto kLockPoll = std::chrono::milliseconds(10);

constexpr uint64_t kCountBytes = TableLayout::kCountBytes;

using Bytes = std::vector<uint8_t>;

uint64_t RecordOffset(int64_t index, uint32_t recordSize) {
  return TableLayout(recordSize).RecordOffset(index);
}

int64_t WholeRecords(uint64_t size, uint32_t recordSize) {
  return TableLayout(recordSize).WholeRecords(size);
}

Status ReadOnlyRefusal() { return Status::Failure(StatusCode::kReadOnly); }

// Reads exactly `length` bytes at `offset`; the end of the file before that is a failure.
Status ReadExactly(RawFile& file, uint64_t offset, uint8_t* buffer, size_t length) {
  size_t got = 0;
  Status read = file.ReadAt(offset, buffer, length, &got);
  if (!read.ok()) return read;
  if (got != length) return Status::Failure(StatusCode::kShortRead);
  return Status::Ok();
}

Status ReadBytes(RawFile& file, uint64_t offset, size_t length, Bytes* bytes) {
  bytes->resize(length);
  return ReadExactly(file, offset, bytes->data(), length);
}

Status WriteCount(RawFile& file, int64_t count) {
  auto encoded = TableLayout::EncodeCount(count);
  return file.WriteAt(0, encoded.data(), encoded.size());
}

// Copies the `length` bytes at `base + recordSize` down to `base` (each
// read lies above every byte written so far).
Status MoveDown(RawFile& file, uint64_t base, uint32_t recordSize, uint64_t length) {
  return CopyThroughBuffer(file, base + recordSize, file, base, length);
}

// Copies the `length` bytes at `base` up to `base + recordSize`, descending
// (each read lies below every byte written so far).
Status MoveUp(RawFile& file, uint64_t base, uint32_t recordSize, uint64_t length) {
  Bytes buffer(static_cast<size_t>(std::min<uint64_t>(length, kMoveBytes)));
  for (uint64_t top = length; top > 0;) {
    size_t chunk = static_cast<size_t>(std::min<uint64_t>(buffer.size(), top));
    uint64_t from = base + top - chunk;
    if (Status read = ReadExactly(file, from, buffer.data(), chunk); !read.ok()) return read;
    if (Status written = file.WriteAt(from + recordSize, buffer.data(), chunk); !written.ok()) {
      return written;
    }
    top -= chunk;
  }
  return Status::Ok();
}

// A writer changes only a table of whole records whose count field agrees:
// anything else would be cut off or written over. *count receives n.
Status CheckShape(RawFile& file, uint64_t size, uint32_t recordSize, int64_t* count) {
  *count = 0;
  if (size == 0) return Status::Ok();  // an empty table
  if (size < kCountBytes || TableLayout(recordSize).TailBytes(size) != 0) {
    return Status::Failure(StatusCode::kBadTableLength, std::to_string(size));
  }
  *count = WholeRecords(size, recordSize);
  TableLayout::CountField field = {};
  if (Status read = ReadExactly(file, 0, field.data(), field.size()); !read.ok()) return read;
  const int32_t countField = TableLayout::DecodeCount(field.data());
  if (countField != *count) {
    return Status::Failure(StatusCode::kBadCountField, std::to_string(countField));
  }
  return Status::Ok();
}

}  // namespace

std::string TableFile::JournalOf(Env* env, const std::string& path) {
  std::string journal;
  if (!JournalOf(env, path, &journal).ok()) journal = JournalPath(path);
  return journal;
}

Status TableFile::JournalOf(Env* env, const std::string& path, std::string* journal) {
  std::string target;
  if (Status resolved = env->ResolveLink(path, &target); !resolved.ok()) return resolved;
  *journal = JournalPath(target);
  return Status::Ok();
}

Status TableFile::Open(Env* env, const std::string& path, uint32_t recordSize, Access access,
                       std::unique_ptr<TableFile>* table) {
  if (recordSize == 0) return Status::Failure(StatusCode::kBadRecordSize);
  std::unique_ptr<RawFile> file;
  if (Status opened = env->OpenFile(path, access, &file); !opened.ok()) return opened;
  auto opening = std::make_unique<TableFile>(env, std::move(file), recordSize, path, access);
  if (Status found = JournalOf(env, path, &opening->journal_); !found.ok()) return found;
  if (access == Access::ReadWrite) {
    if (Status recovered = opening->RecoverLeftJournal(); !recovered.ok()) return recovered;
  }
  *table = std::move(opening);
  return Status::Ok();
}

Status TableFile::ReopenForReading() {
  if (access_ != Access::ReadOnly || readHolds_ > 0) {
    return Status::Failure(StatusCode::kStillReading);
  }
  if (file_ == nullptr) return Status::Failure(StatusCode::kClosed);
  std::unique_ptr<RawFile> fresh;
  if (Status opened = env_->OpenFile(path_, access_, &fresh); !opened.ok()) return opened;
  Status closed = file_->Close();
  file_ = std::move(fresh);
  return closed;
}

Status TableFile::Recover(Env* env, const std::string& path, bool* found, uint32_t recordSize) {
  *found = false;
  std::unique_ptr<RawFile> file;
  if (Status opened = env->OpenFile(path, Access::ReadWrite, &file); !opened.ok()) return opened;
  TableFile table(env, std::move(file), recordSize, path, Access::ReadWrite);
  if (Status resolved = JournalOf(env, path, &table.journal_); !resolved.ok()) return resolved;
  PathKind kind = PathKind::kMissing;
  if (Status checked = env->KindOf(table.journal_, &kind); !checked.ok()) return checked;
  *found = kind != PathKind::kMissing;
  Status recovered = table.RecoverLeftJournal();
  Status closed = table.Close();
  return recovered.ok() ? closed : recovered;
}

Status TableFile::DiscardJournal(Env* env, const std::string& path, bool* found) {
  *found = false;
  std::unique_ptr<RawFile> file;
  if (Status opened = env->OpenFile(path, Access::ReadWrite, &file); !opened.ok()) return opened;
  std::string journal;
  Status result = JournalOf(env, path, &journal);
  PathKind kind = PathKind::kMissing;
  if (result.ok()) result = env->KindOf(journal, &kind);
  if (result.ok() && kind != PathKind::kMissing) {
    *found = true;
    result = env->RemoveFile(journal).In(StatusStep::kWriteFile, journal);
    if (result.ok()) result = env->SyncFolder(journal);
  }
  Status closed = file->Close();
  return result.ok() ? closed : result;
}

TableFile::TableFile(Env* env, std::unique_ptr<RawFile> file, uint32_t recordSize, std::string path,
                     Access access)
    : env_(env),
      recordSize_(recordSize),
      path_(std::move(path)),
      journal_(JournalPath(path_)),
      access_(access),
      file_(std::move(file)) {}

TableFile::~TableFile() {
  // Whoever needs to know whether closing worked calls Close() first.
  if (file_) file_->Close();
}

Status TableFile::WaitForLock(bool exclusive) {
  const auto deadline = std::chrono::steady_clock::now() + lockWait_;
  // Whether this open holds the pending byte. A change takes it once and
  // keeps it while it waits for the readers already in to finish (asking
  // for it again would fail where locks do not stack, as on Windows).
  bool pending = false;
  for (;;) {
    if (!pending) {
      if (Status locked = file_->TryLockByte(kPendingByte, exclusive, &pending); !locked.ok()) {
        return locked;
      }
    }
    if (pending) {
      bool shared = false;
      Status locked = file_->TryLockByte(kSharedByte, exclusive, &shared);
      // A reader needs the pending byte only on its way in.
      if (!exclusive || !locked.ok()) {
        file_->UnlockByte(kPendingByte);
        pending = false;
      }
      if (!locked.ok()) return locked;
      if (shared) return Status::Ok();
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      if (pending) file_->UnlockByte(kPendingByte);
      return Status::Failure(exclusive ? StatusCode::kReadersBusy : StatusCode::kWriteInProgress);
    }
    std::this_thread::sleep_for(kLockPoll);
  }
}

void TableFile::Unlock(bool exclusive) {
  file_->UnlockByte(kSharedByte);
  if (exclusive) file_->UnlockByte(kPendingByte);
}

Status TableFile::BeginRead() {
  if (!file_) return Status::Failure(StatusCode::kClosed);
  // The writer's own reads need no lock: no one else changes the file.
  if (access_ == Access::ReadWrite) return ReadyToRead();
  if (readHolds_ > 0) {
    ++readHolds_;
    return Status::Ok();
  }
  const std::string& journal = journal_;
  for (bool recovered = false;; recovered = true) {
    if (Status locked = WaitForLock(false); !locked.ok()) return locked;
    // While the shared lock is held no writer is part way through a change,
    // so a journal here was left by one that is gone (or could not roll
    // back); a torn one means the table was never touched.
    // One that does not belong to this table stops the reader.
    JournalState state = JournalState::None;
    Status inspected = InspectJournal(env_, journal, file_.get(), recordSize_, &state);
    if (inspected.ok() && state != JournalState::Complete) {
      readHolds_ = 1;
      return Status::Ok();
    }
    Unlock(false);
    if (!inspected.ok()) return inspected;
    if (recovered)
      return Status::Failure(StatusCode::kLeftJournal).In(StatusStep::kReadFile, path_);
    bool found = false;
    if (Status rolledBack = Recover(env_, path_, &found, recordSize_); !rolledBack.ok()) {
      if (IsRefusedJournal(rolledBack)) return rolledBack;
      return Status::Failure(StatusCode::kLeftJournal)
          .Because(std::move(rolledBack))
          .In(StatusStep::kReadFile, path_);
    }
  }
}

Status TableFile::BeginReadAsIs(JournalState* journal) {
  *journal = JournalState::None;
  if (!file_) return Status::Failure(StatusCode::kClosed);
  if (access_ != Access::ReadOnly || readHolds_ > 0) return ReadOnlyRefusal();
  if (Status locked = WaitForLock(false); !locked.ok()) return locked;
  Status inspected = InspectJournal(env_, journal_, file_.get(), recordSize_, journal);
  if (!inspected.ok()) {
    Unlock(false);
    return inspected;
  }
  readHolds_ = 1;
  return Status::Ok();
}

void TableFile::EndRead() {
  if (access_ == Access::ReadWrite || readHolds_ == 0) return;
  if (--readHolds_ == 0 && file_) Unlock(false);
}

Status TableFile::ReadyToRead() {
  if (!needsRecovery_) return Status::Ok();
  return RecoverLeftJournal();
}

Status TableFile::RecoverLeftJournal() {
  if (!file_) return Status::Failure(StatusCode::kClosed);
  if (access_ != Access::ReadWrite) return ReadOnlyRefusal();
  const std::string& journal = journal_;
  if (!needsRecovery_) {
    // Only a writer leaves a journal, and this open keeps every other out.
    PathKind kind = PathKind::kMissing;
    if (Status checked = env_->KindOf(journal, &kind); !checked.ok()) return checked;
    if (kind == PathKind::kMissing) return Status::Ok();
  }
  if (Status locked = WaitForLock(true); !locked.ok()) return locked;
  JournalState state = JournalState::None;
  Status rolledBack = RollBack(env_, journal, *file_, recordSize_, &state);
  Unlock(true);
  // A journal that does not belong was not touched, nor was the table.
  if (IsRefusedJournal(rolledBack)) return rolledBack;
  needsRecovery_ = !rolledBack.ok();
  if (!rolledBack.ok()) {
    return Status::Failure(StatusCode::kNeedsRecovery)
        .Because(std::move(rolledBack))
        .In(StatusStep::kWriteFile, path_);
  }
  return Status::Ok();
}

Status TableFile::MayChange() {
  if (!file_) return Status::Failure(StatusCode::kClosed);
  if (recordSize_ == 0) return Status::Failure(StatusCode::kBadRecordSize);
  if (access_ != Access::ReadWrite) return ReadOnlyRefusal();
  return ReadyToRead();
}

Status TableFile::BeginChange() {
  if (Status allowed = MayChange(); !allowed.ok()) return allowed;
  return WaitForLock(true);
}

void TableFile::EndChange() { Unlock(true); }

Status TableFile::Commit(const JournalPlan& plan, Status* later,
                         const std::function<Status()>& change) {
  const std::string& journal = journal_;
  if (Status written = WriteJournal(env_, journal, *file_, plan); !written.ok()) {
    return written;  // the table was not touched
  }
  Status result = change();
  if (result.ok()) result = file_->Sync();
  bool removing = false;
  if (result.ok()) {
    removing = true;
    result = env_->RemoveFile(journal);  // the change commits here
  }
  if (result.ok()) {
    Status synced = env_->SyncFolder(journal);
    if (later) *later = std::move(synced);
    return Status::Ok();
  }
  JournalState state = JournalState::None;
  Status undone = RollBack(env_, journal, *file_, recordSize_, &state);
  if (!undone.ok()) {
    needsRecovery_ = true;
    return Status::Failure(StatusCode::kNeedsRecovery)
        .Because(std::move(result))
        .Because(std::move(undone))
        .In(StatusStep::kWriteFile, path_);
  }
  if (removing && state == JournalState::None) {
    // The journal was gone after all: the change did commit.
    if (later) *later = std::move(result);
    return Status::Ok();
  }
  return result;
}

template <Status (TableFile::*Begin)(), void (TableFile::*End)()>
class TableFile::Hold {
 public:
  explicit Hold(TableFile& table) : table_(table), status_((table.*Begin)()) {}
  ~Hold() {
    if (status_.ok()) (table_.*End)();
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
  const Status& status() const { return status_; }

 private:
  TableFile& table_;
  Status status_;
};

Status TableFile::BeginRecordRead() {
  if (!file_) return Status::Failure(StatusCode::kClosed);
  if (recordSize_ == 0) return Status::Failure(StatusCode::kBadRecordSize);
  return BeginRead();
}

Status TableFile::HeldRecordCount(int64_t* count) {
  uint64_t size = 0;
  if (Status sized = file_->Size(&size); !sized.ok()) return sized;
  *count = WholeRecords(size, recordSize_);
  return Status::Ok();
}

Status TableFile::ListRecords(
    const std::function<void(int64_t index, const uint8_t* record)>& visit, int64_t* count) {
  return ListRecordPieces(
      [&](int64_t first, int64_t records, const uint8_t* bytes) {
        for (int64_t i = 0; i < records; ++i) {
          visit(first + i, bytes + static_cast<size_t>(i) * recordSize_);
        }
      },
      count);
}

Status TableFile::ListRecordPieces(
    const std::function<void(int64_t first, int64_t records, const uint8_t* bytes)>& visit,
    int64_t* count) {
  *count = 0;
  ReadScope reading(*this);
  if (!reading.status().ok()) return reading.status();
  int64_t total = 0;
  if (Status counted = HeldRecordCount(&total); !counted.ok()) return counted;

  // Whole records per read, so no record straddles two reads.
  const int64_t perChunk = std::max<int64_t>(1, kListChunkBytes / recordSize_);
  Bytes buffer(static_cast<size_t>(std::min(total, perChunk)) * recordSize_);
  for (int64_t first = 0; first < total;) {
    int64_t records = std::min(perChunk, total - first);
    size_t bytes = static_cast<size_t>(records) * recordSize_;
    Status read = ReadExactly(*file_, RecordOffset(first, recordSize_), buffer.data(), bytes);
    if (!read.ok()) return read;
    visit(first, records, buffer.data());
    first += records;
  }
  *count = total;
  return Status::Ok();
}

Status TableFile::CountRecords(int64_t* count) {
  *count = 0;
  ReadScope reading(*this);
  if (!reading.status().ok()) return reading.status();
  return HeldRecordCount(count);
}

Status TableFile::ReadRecords(int64_t first, int64_t count, uint8_t* buffer) {
  // One hold over the count and the read, so both see the same table.
  ReadScope reading(*this);
  if (!reading.status().ok()) return reading.status();
  int64_t whole = 0;
  if (Status counted = HeldRecordCount(&whole); !counted.ok()) return counted;
  if (first < 0 || count < 0 || first > whole || count > whole - first) {
    return Status::Failure(StatusCode::kNoSuchRecord);
  }
  return ReadExactly(*file_, RecordOffset(first, recordSize_), buffer,
                     static_cast<size_t>(count) * recordSize_);
}

Status TableFile::ReadRecord(int64_t index, uint8_t* buffer) {
  ReadScope reading(*this);
  if (!reading.status().ok()) return reading.status();
  int64_t whole = 0;
  if (Status counted = HeldRecordCount(&whole); !counted.ok()) return counted;
  if (index < 0 || index >= whole) {
    return Status::Failure(StatusCode::kNoSuchRecord);
  }
  // Read aside first so that a failed read leaves the caller's buffer as it was.
  Bytes record;
  if (Status read = ReadBytes(*file_, RecordOffset(index, recordSize_), recordSize_, &record);
      !read.ok()) {
    return read;
  }
  std::memcpy(buffer, record.data(), record.size());
  return Status::Ok();
}

Status TableFile::AppendRecord(int64_t listedCount, const uint8_t* buffer, Status* later) {
  if (listedCount >= kMaxRecords && file_ && recordSize_ != 0) {
    return Status::Failure(StatusCode::kTableFull);
  }
  ChangeScope changing(*this);
  if (!changing.status().ok()) return changing.status();
  uint64_t oldLength = 0;
  if (Status sized = file_->Size(&oldLength); !sized.ok()) return sized;
  // Appending behind a count that is not the file's own would cut off or
  // invent records.
  if (listedCount != WholeRecords(oldLength, recordSize_)) {
    return Status::Failure(StatusCode::kLengthChanged);
  }
  int64_t count = 0;
  if (Status shaped = CheckShape(*file_, oldLength, recordSize_, &count); !shaped.ok()) {
    return shaped;
  }
  const uint64_t start = RecordOffset(listedCount, recordSize_);
  return Commit(PlanInsert(recordSize_, oldLength, count, buffer), later, [&]() -> Status {
    if (Status cut = file_->Truncate(start + recordSize_); !cut.ok()) return cut;
    if (Status written = file_->WriteAt(start, buffer, recordSize_); !written.ok()) return written;
    return WriteCount(*file_, listedCount + 1);
  });
}

Status TableFile::InsertRecord(int64_t index, int64_t listedCount, const uint8_t* buffer,
                               Status* later) {
  if (listedCount >= kMaxRecords && file_ && recordSize_ != 0) {
    return Status::Failure(StatusCode::kTableFull);
  }
  ChangeScope changing(*this);
  if (!changing.status().ok()) return changing.status();
  uint64_t oldLength = 0;
  if (Status sized = file_->Size(&oldLength); !sized.ok()) return sized;
  if (listedCount != WholeRecords(oldLength, recordSize_)) {
    return Status::Failure(StatusCode::kLengthChanged);
  }
  if (index < 0 || index > listedCount) return Status::Failure(StatusCode::kNoSuchRecord);
  int64_t count = 0;
  if (Status shaped = CheckShape(*file_, oldLength, recordSize_, &count); !shaped.ok()) {
    return shaped;
  }
  const uint64_t base = RecordOffset(index, recordSize_);
  const uint64_t moveLength = RecordOffset(listedCount, recordSize_) - base;
  return Commit(PlanInsert(recordSize_, oldLength, index, buffer), later, [&]() -> Status {
    // Longer first: the moved records end beyond the old end.
    if (Status grown = file_->Truncate(RecordOffset(listedCount + 1, recordSize_)); !grown.ok()) {
      return grown;
    }
    if (Status moved = MoveUp(*file_, base, recordSize_, moveLength); !moved.ok()) return moved;
    if (Status written = file_->WriteAt(base, buffer, recordSize_); !written.ok()) return written;
    return WriteCount(*file_, listedCount + 1);
  });
}

Status TableFile::OverwriteRecord(int64_t index, const uint8_t* buffer, Status* later) {
  ChangeScope changing(*this);
  if (!changing.status().ok()) return changing.status();
  uint64_t size = 0;
  if (Status sized = file_->Size(&size); !sized.ok()) return sized;
  // Writing past the whole records would grow the file behind the list's back.
  if (index < 0 || index >= WholeRecords(size, recordSize_)) {
    return Status::Failure(StatusCode::kNoSuchRecord);
  }
  int64_t count = 0;
  if (Status shaped = CheckShape(*file_, size, recordSize_, &count); !shaped.ok()) return shaped;
  const uint64_t offset = RecordOffset(index, recordSize_);
  return Commit(PlanOverwrite(recordSize_, count, index, buffer), later,
                [&] { return file_->WriteAt(offset, buffer, recordSize_); });
}

Status TableFile::OverwriteRanges(const ByteRanges& ranges, const uint8_t* bytes, Status* later) {
  int64_t count = 0;
  if (Status counted = CountRecords(&count); !counted.ok()) return counted;
  return OverwriteRanges(count, ranges, bytes, {}, later);
}

Status TableFile::OverwriteRanges(int64_t listedCount, const ByteRanges& ranges,
                                  const uint8_t* bytes, const TailChange& tail, Status* later) {
  const bool resizes = tail.addedCount > 0 || tail.removedCount > 0;
  if (ranges.empty() && !resizes) return MayChange();
  if (!ranges.Ordered() || tail.addedCount < 0 || tail.removedCount < 0 ||
      (tail.addedCount > 0 && tail.removedCount > 0) ||
      (tail.addedCount > 0 && tail.added == nullptr)) {
    return Status::Failure(StatusCode::kRangesOutOfOrder);
  }
  if (listedCount + tail.addedCount > kMaxRecords && file_ && recordSize_ != 0) {
    return Status::Failure(StatusCode::kTableFull);
  }
  ChangeScope changing(*this);
  if (!changing.status().ok()) return changing.status();
  uint64_t size = 0;
  if (Status sized = file_->Size(&size); !sized.ok()) return sized;
  if (listedCount != WholeRecords(size, recordSize_)) {
    return Status::Failure(StatusCode::kLengthChanged);
  }
  int64_t count = 0;
  if (Status shaped = CheckShape(*file_, size, recordSize_, &count); !shaped.ok()) return shaped;
  const int64_t kept = count - tail.removedCount;
  if (kept < 0 ||
      (!ranges.empty() && (ranges.offsets.front() < RecordOffset(0, recordSize_) ||
                           ranges.End(ranges.size() - 1) > RecordOffset(kept, recordSize_)))) {
    return Status::Failure(StatusCode::kNoSuchRecord);
  }
  const int64_t newCount = count + tail.addedCount - tail.removedCount;
  const uint64_t newLength = RecordOffset(newCount, recordSize_);
  const JournalPlan plan = PlanOverwriteRanges(recordSize_, size, ranges, bytes, tail);
  return Commit(plan, later, [&]() -> Status {
    // Longer first, so that the appended records have their room.
    if (tail.addedCount > 0) {
      if (Status grown = file_->Truncate(newLength); !grown.ok()) return grown;
    }
    // A span at a time: read, put the new bytes in, write it back whole.
    std::vector<uint8_t> span;
    const uint8_t* fresh = bytes;
    for (size_t i = 0; i < ranges.size();) {
      const RangeSpan piece = SpanFrom(ranges, i);
      span.resize(static_cast<size_t>(piece.length));
      if (piece.end - piece.first > 1) {
        if (Status read = ReadExactly(*file_, piece.start, span.data(), span.size()); !read.ok()) {
          return read;
        }
      }
      for (size_t j = piece.first; j < piece.end; ++j) {
        std::memcpy(span.data() + (ranges.offsets[j] - piece.start), fresh, ranges.lengths[j]);
        fresh += ranges.lengths[j];
      }
      if (Status written = file_->WriteAt(piece.start, span.data(), span.size()); !written.ok()) {
        return written;
      }
      i = piece.end;
    }
    if (!resizes) return Status::Ok();
    if (tail.addedCount > 0) {
      if (Status written = file_->WriteAt(RecordOffset(count, recordSize_), tail.added,
                                          static_cast<size_t>(tail.addedCount) * recordSize_);
          !written.ok()) {
        return written;
      }
    } else if (Status cut = file_->Truncate(newLength); !cut.ok()) {
      return cut;
    }
    return WriteCount(*file_, newCount);
  });
}

Status TableFile::DeleteRecord(int64_t index, int64_t listedCount, Status* later) {
  // This open keeps every other writer out, so the length cannot change
  // before the change's own lock is taken.
  if (Status allowed = MayChange(); !allowed.ok()) return allowed;
  uint64_t oldLength = 0;
  if (Status sized = file_->Size(&oldLength); !sized.ok()) return sized;
  if (listedCount != WholeRecords(oldLength, recordSize_)) {
    return Status::Failure(StatusCode::kLengthChanged);
  }
  if (index < 0 || index >= listedCount) return Status::Failure(StatusCode::kNoSuchRecord);
  if (listedCount - 1 > kMaxRecords) return Status::Failure(StatusCode::kTooManyRecords);
  int64_t count = 0;
  if (Status shaped = CheckShape(*file_, oldLength, recordSize_, &count); !shaped.ok()) {
    return shaped;
  }

  const uint64_t base = RecordOffset(index, recordSize_);
  const uint64_t newLength = RecordOffset(listedCount - 1, recordSize_);
  const uint64_t moved = newLength - base;
  // A new file beside is written once; a move in place is journalled
  // first. A file with more names than one is changed in place, so that
  // every name keeps leading to the table (as when its links are unknown).
  if (replaceDeletesFrom_ && moved >= *replaceDeletesFrom_ && newLength < 2 * moved) {
    uint64_t links = 0;
    if (file_->Links(&links).ok() && links == 1) {
      // Should the new file not take the old one's place (on Windows the
      // name stays while a reader has the table open), the old one is
      // whole, and the records move in place after all.
      Status replaced = DeleteByReplacing(base, newLength, listedCount - 1, later);
      if (replaced.ok() || !file_) return replaced;
    }
  }
  ChangeScope changing(*this);
  if (!changing.status().ok()) return changing.status();
  // Everything from the deleted record to the end changes or is cut off.
  return Commit(PlanDelete(recordSize_, count, index), later, [&]() -> Status {
    // The file is shortened only once every later record has moved down.
    if (Status moved = MoveDown(*file_, base, recordSize_, newLength - base); !moved.ok()) {
      return moved;
    }
    if (Status cut = file_->Truncate(newLength); !cut.ok()) return cut;
    return WriteCount(*file_, listedCount - 1);
  });
}

Status TableFile::DeleteByReplacing(uint64_t base, uint64_t newLength, int64_t newCount,
                                    Status* later) {
  std::string target;
  if (Status resolved = env_->ResolveLink(path_, &target); !resolved.ok()) return resolved;
  RemoveStaleTemporaries(env_, target);
  std::string temporary;
  std::unique_ptr<RawFile> fresh;
  if (Status created = CreateFileBeside(env_, target, &temporary, &fresh); !created.ok()) {
    return created;
  }
  // The count, the records before the deleted one, then those after it
  // (a partial record at the end stays behind).
  Status written = WriteCount(*fresh, newCount);
  if (written.ok()) written = file_->CopyTo(kCountBytes, *fresh, kCountBytes, base - kCountBytes);
  if (written.ok()) written = file_->CopyTo(base + recordSize_, *fresh, base, newLength - base);
  if (!written.ok()) {
    fresh->Close();
    env_->RemoveFile(temporary);
    return written;
  }
  std::unique_ptr<RawFile> kept;
  Status afterwards;
  Status replaced =
      PutInPlace(env_, std::move(fresh), temporary, target, std::move(file_), &afterwards, &kept);
  if (!replaced.ok()) {
    // The old file, as it was, was let go for the rename: take it up again.
    if (!env_->OpenFile(path_, Access::ReadWrite, &file_).ok()) file_.reset();
    return replaced;
  }
  file_ = std::move(kept);
  if (later) *later = std::move(afterwards);
  return Status::Ok();
}

Status TableFile::Close() {
  if (!file_) return Status::Ok();
  std::unique_ptr<RawFile> file = std::move(file_);
  return file->Close();
}

}  // namespace tbl
