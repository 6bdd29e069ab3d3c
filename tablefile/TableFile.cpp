#include "tablefile/TableFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>
#include <vector>

#include "tablefile/FileReplace.h"
#include "tablefile/LittleEndian.h"

namespace tbl {
namespace {

constexpr char kReasonClosed[] = "文件已关闭";
constexpr char kReasonBadRecordSize[] = "记录大小无效";
constexpr char kReasonNoSuchRecord[] = "文件中没有这条完整的记录";
constexpr char kReasonTableFull[] = "表已满：最多 2147483647 条记录";
constexpr char kReasonTooManyRecords[] = "记录数超出表的上限 2147483647 条";
constexpr char kReasonLengthChanged[] =
    "文件长度与列出的记录数不符，可能已被其他程序改动，请重新打开";
constexpr char kReasonShortRead[] = "文件比预期的短，读取不完整";

// Listing works in pieces of about this size, moving records in larger ones.
constexpr size_t kChunkBytes = size_t{4} << 20;
constexpr size_t kMoveBytes = size_t{4} << 20;

// The lock bytes, far beyond the end of any table. A reader holds the
// shared byte shared while it reads; a change holds both exclusively. The
// pending byte lets a waiting change in: readers take it only for a moment
// on their way to the shared byte, so once a change holds it, new readers
// wait while the ones already reading finish.
constexpr uint64_t kPendingByte = uint64_t{1} << 62;
constexpr uint64_t kSharedByte = kPendingByte + 1;
constexpr auto kLockPoll = std::chrono::milliseconds(10);

constexpr char kReasonReadOnly[] = "文件以只读方式打开";
constexpr char kReasonWriteInProgress[] = "文件正在被写入，等待超时，请稍后再试";
constexpr char kReasonReadersBusy[] = "文件正在被其他程序读取，等待超时，请稍后再试";
constexpr char kReasonLeftJournal[] =
    "表有一次没有完成的写入，需要先恢复：运行 “tbltool recover 文件” 或用编辑器打开此表";
constexpr char kReasonNeedsRecovery[] =
    "表需要恢复：磁盘恢复正常后运行 “tbltool recover 文件” 或重新用编辑器打开此表";
constexpr uint64_t kCountBytes = 4;

using Bytes = std::vector<uint8_t>;

uint64_t RecordOffset(int64_t index, uint32_t recordSize) {
  return kCountBytes + static_cast<uint64_t>(index) * recordSize;
}

// Number of whole records in a file of `size` bytes.
int64_t WholeRecords(uint64_t size, uint32_t recordSize) {
  if (size < kCountBytes) return 0;
  return static_cast<int64_t>((size - kCountBytes) / recordSize);
}

std::array<uint8_t, 4> EncodeCount(int64_t count) {
  std::array<uint8_t, 4> encoded;
  StoreLittleEndian(static_cast<uint32_t>(static_cast<int32_t>(count)), 4, encoded.data());
  return encoded;
}

// Reads exactly `length` bytes at `offset`; the end of the file before that is a failure.
Status ReadExactly(RawFile& file, uint64_t offset, uint8_t* buffer, size_t length) {
  size_t got = 0;
  Status read = file.ReadAt(offset, buffer, length, &got);
  if (!read.ok()) return read;
  if (got != length) return Status::Error(kReasonShortRead);
  return Status::Ok();
}

Status ReadBytes(RawFile& file, uint64_t offset, size_t length, Bytes* bytes) {
  bytes->resize(length);
  return ReadExactly(file, offset, bytes->data(), length);
}

Status WriteCount(RawFile& file, int64_t count) {
  auto encoded = EncodeCount(count);
  return file.WriteAt(0, encoded.data(), encoded.size());
}

// Copies the `length` bytes at `base + recordSize` down to `base`, ascending,
// in large pieces (each read lies above every byte written so far).
Status MoveDown(RawFile& file, uint64_t base, uint32_t recordSize, uint64_t length) {
  Bytes buffer(static_cast<size_t>(std::min<uint64_t>(length, kMoveBytes)));
  for (uint64_t done = 0; done < length;) {
    size_t chunk = static_cast<size_t>(std::min<uint64_t>(buffer.size(), length - done));
    if (Status read = ReadExactly(file, base + recordSize + done, buffer.data(), chunk);
        !read.ok()) {
      return read;
    }
    if (Status written = file.WriteAt(base + done, buffer.data(), chunk); !written.ok()) {
      return written;
    }
    done += chunk;
  }
  return Status::Ok();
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

// The region from `offset` to the end of a file `length` bytes long, if any.
std::vector<JournalRegion> FromTo(uint64_t offset, uint64_t length) {
  if (length <= offset) return {};
  return {JournalRegion{offset, length - offset}};
}

}  // namespace

Status TableFile::Open(const std::string& path, uint32_t recordSize, Access access,
                       std::unique_ptr<TableFile>* table) {
  if (recordSize == 0) return Status::Error(kReasonBadRecordSize);
  std::unique_ptr<RawFile> file;
  if (Status opened = OpenRawFile(path, access, &file); !opened.ok()) return opened;
  auto opening = std::make_unique<TableFile>(std::move(file), recordSize, path, access);
  if (access == Access::ReadWrite) {
    if (Status recovered = opening->RecoverLeftJournal(); !recovered.ok()) return recovered;
  }
  *table = std::move(opening);
  return Status::Ok();
}

Status TableFile::Recover(const std::string& path, bool* found) {
  *found = false;
  std::unique_ptr<RawFile> file;
  if (Status opened = OpenRawFile(path, Access::ReadWrite, &file); !opened.ok()) return opened;
  TableFile table(std::move(file), 1, path, Access::ReadWrite);
  bool exists = false;
  if (Status checked = PathExists(JournalPath(path), &exists); !checked.ok()) return checked;
  *found = exists;
  Status recovered = table.RecoverLeftJournal();
  Status closed = table.Close();
  return recovered.ok() ? closed : recovered;
}

TableFile::TableFile(std::unique_ptr<RawFile> file, uint32_t recordSize, std::string path,
                     Access access, JournalFiles* files)
    : file_(std::move(file)),
      recordSize_(recordSize),
      path_(std::move(path)),
      access_(access),
      files_(files ? files : &SystemJournalFiles()) {}

TableFile::~TableFile() {
  // Whoever needs to know whether closing worked calls Close() first.
  if (file_) file_->Close();
}

std::string TableFile::TakeWarning() {
  std::string warning = std::move(warning_);
  warning_.clear();
  return warning;
}

Status TableFile::WaitForLock(bool exclusive) {
  const auto deadline = std::chrono::steady_clock::now() + lockWait_;
  for (;;) {
    bool pending = false;
    if (Status locked = file_->TryLockByte(kPendingByte, exclusive, &pending); !locked.ok()) {
      return locked;
    }
    if (pending) {
      bool shared = false;
      Status locked = file_->TryLockByte(kSharedByte, exclusive, &shared);
      // A reader needs the pending byte only on its way in; a change keeps it
      // while it waits, so that no new reader slips in before it.
      if (!exclusive || !locked.ok()) file_->UnlockByte(kPendingByte);
      if (!locked.ok()) return locked;
      if (shared) return Status::Ok();
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      if (exclusive && pending) file_->UnlockByte(kPendingByte);
      return Status::Error(exclusive ? kReasonReadersBusy : kReasonWriteInProgress);
    }
    std::this_thread::sleep_for(kLockPoll);
  }
}

void TableFile::Unlock(bool exclusive) {
  file_->UnlockByte(kSharedByte);
  if (exclusive) file_->UnlockByte(kPendingByte);
}

Status TableFile::BeginRead() {
  if (!file_) return Status::Error(kReasonClosed);
  // The writer's own reads need no lock: no one else changes the file.
  if (access_ == Access::ReadWrite) return ReadyToRead();
  if (readHolds_ > 0) {
    ++readHolds_;
    return Status::Ok();
  }
  const std::string journal = JournalPath(path_);
  for (bool recovered = false;; recovered = true) {
    if (Status locked = WaitForLock(false); !locked.ok()) return locked;
    // While the shared lock is held no writer is part way through a change,
    // so a journal here was left by one that is gone (or could not roll
    // back); a torn one means the table was never touched.
    JournalState state = JournalState::None;
    Status inspected = InspectJournal(*files_, journal, &state);
    if (inspected.ok() && state != JournalState::Complete) {
      readHolds_ = 1;
      return Status::Ok();
    }
    Unlock(false);
    if (!inspected.ok()) return inspected;
    if (recovered) return Status::Error(kReasonLeftJournal);
    bool found = false;
    if (Status rolledBack = Recover(path_, &found); !rolledBack.ok()) {
      return Status::Error(std::string(kReasonLeftJournal) + "（" + rolledBack.reason() + "）");
    }
  }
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
  if (!file_) return Status::Error(kReasonClosed);
  if (access_ != Access::ReadWrite) return Status::Error(kReasonReadOnly);
  const std::string journal = JournalPath(path_);
  if (!needsRecovery_) {
    // Only a writer leaves a journal, and this open keeps every other out.
    bool exists = false;
    if (Status checked = PathExists(journal, &exists); !checked.ok()) return checked;
    if (!exists) return Status::Ok();
  }
  if (Status locked = WaitForLock(true); !locked.ok()) return locked;
  JournalState state = JournalState::None;
  Status rolledBack = RollBack(*files_, journal, *file_, &state);
  Unlock(true);
  needsRecovery_ = !rolledBack.ok();
  if (!rolledBack.ok()) {
    return Status::Error(std::string(kReasonNeedsRecovery) + "（" + rolledBack.reason() + "）");
  }
  return Status::Ok();
}

Status TableFile::BeginChange() {
  if (!file_) return Status::Error(kReasonClosed);
  if (recordSize_ == 0) return Status::Error(kReasonBadRecordSize);
  if (access_ != Access::ReadWrite) return Status::Error(kReasonReadOnly);
  if (Status ready = ReadyToRead(); !ready.ok()) return ready;
  return WaitForLock(true);
}

void TableFile::EndChange() { Unlock(true); }

Status TableFile::Commit(uint64_t oldLength, const std::vector<JournalRegion>& regions,
                         const std::function<Status()>& change) {
  const std::string journal = JournalPath(path_);
  if (Status written = WriteJournal(*files_, journal, *file_, oldLength, regions); !written.ok()) {
    return written;  // the table was not touched
  }
  Status result = change();
  if (result.ok()) result = file_->Sync();
  bool removing = false;
  if (result.ok()) {
    removing = true;
    result = files_->Remove(journal);  // the change commits here
  }
  if (result.ok()) {
    if (Status synced = files_->SyncFolder(journal); !synced.ok()) {
      warning_ = "改动已写入，但之后刷新文件夹失败：" + synced.reason();
    }
    return Status::Ok();
  }
  JournalState state = JournalState::None;
  Status undone = RollBack(*files_, journal, *file_, &state);
  if (!undone.ok()) {
    needsRecovery_ = true;
    return Status::Error(result.reason() + "；复原也失败（" + undone.reason() + "）。" +
                         kReasonNeedsRecovery);
  }
  if (removing && state == JournalState::None) {
    // The journal was gone after all: the change did commit.
    warning_ = "改动已写入，但删除日志时系统报告了错误：" + result.reason();
    return Status::Ok();
  }
  return result;
}

// Holds the exclusive lock of a change until the end of the scope.
class TableFile::ChangeScope {
 public:
  explicit ChangeScope(TableFile& table) : table_(table), status_(table.BeginChange()) {}
  ~ChangeScope() {
    if (status_.ok()) table_.EndChange();
  }
  const Status& status() const { return status_; }

 private:
  TableFile& table_;
  Status status_;
};

// Holds a reader's shared lock until the end of the scope.
class TableFile::ReadScope {
 public:
  explicit ReadScope(TableFile& table) : table_(table), status_(table.BeginRead()) {}
  ~ReadScope() {
    if (status_.ok()) table_.EndRead();
  }
  const Status& status() const { return status_; }

 private:
  TableFile& table_;
  Status status_;
};

Status TableFile::ListRecords(
    const std::function<void(int64_t index, const uint8_t* record)>& visit, int64_t* count) {
  *count = 0;
  if (!file_) return Status::Error(kReasonClosed);
  if (recordSize_ == 0) return Status::Error(kReasonBadRecordSize);
  ReadScope reading(*this);
  if (!reading.status().ok()) return reading.status();
  uint64_t size = 0;
  if (Status sized = file_->Size(&size); !sized.ok()) return sized;
  const int64_t total = WholeRecords(size, recordSize_);

  // Whole records per read, so no record straddles two reads.
  const int64_t perChunk = std::max<int64_t>(1, kChunkBytes / recordSize_);
  Bytes buffer(static_cast<size_t>(std::min(total, perChunk)) * recordSize_);
  for (int64_t first = 0; first < total;) {
    int64_t records = std::min(perChunk, total - first);
    size_t bytes = static_cast<size_t>(records) * recordSize_;
    Status read = ReadExactly(*file_, RecordOffset(first, recordSize_), buffer.data(), bytes);
    if (!read.ok()) return read;
    for (int64_t i = 0; i < records; ++i) {
      visit(first + i, buffer.data() + static_cast<size_t>(i) * recordSize_);
    }
    first += records;
  }
  *count = total;
  return Status::Ok();
}

Status TableFile::ReadRecord(int64_t index, uint8_t* buffer) {
  if (!file_) return Status::Error(kReasonClosed);
  if (recordSize_ == 0) return Status::Error(kReasonBadRecordSize);
  ReadScope reading(*this);
  if (!reading.status().ok()) return reading.status();
  uint64_t size = 0;
  if (Status sized = file_->Size(&size); !sized.ok()) return sized;
  if (index < 0 || index >= WholeRecords(size, recordSize_)) {
    return Status::Error(kReasonNoSuchRecord);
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

Status TableFile::AppendRecord(int64_t listedCount, const uint8_t* buffer) {
  if (listedCount >= kMaxRecords && file_ && recordSize_ != 0) {
    return Status::Error(kReasonTableFull);
  }
  ChangeScope changing(*this);
  if (!changing.status().ok()) return changing.status();
  uint64_t oldLength = 0;
  if (Status sized = file_->Size(&oldLength); !sized.ok()) return sized;
  // Appending behind a count that is not the file's own would cut off or
  // invent records.
  if (listedCount != WholeRecords(oldLength, recordSize_)) {
    return Status::Error(kReasonLengthChanged);
  }
  const uint64_t start = RecordOffset(listedCount, recordSize_);
  // What the append overwrites or cuts off: the head (in every journal) and
  // a partial record at the end.
  return Commit(oldLength, FromTo(start, oldLength), [&]() -> Status {
    if (Status cut = file_->Truncate(start + recordSize_); !cut.ok()) return cut;
    if (Status written = file_->WriteAt(start, buffer, recordSize_); !written.ok()) return written;
    return WriteCount(*file_, listedCount + 1);
  });
}

Status TableFile::InsertRecord(int64_t index, int64_t listedCount, const uint8_t* buffer) {
  if (listedCount >= kMaxRecords && file_ && recordSize_ != 0) {
    return Status::Error(kReasonTableFull);
  }
  ChangeScope changing(*this);
  if (!changing.status().ok()) return changing.status();
  uint64_t oldLength = 0;
  if (Status sized = file_->Size(&oldLength); !sized.ok()) return sized;
  if (listedCount != WholeRecords(oldLength, recordSize_)) {
    return Status::Error(kReasonLengthChanged);
  }
  if (index < 0 || index > listedCount) return Status::Error(kReasonNoSuchRecord);
  const uint64_t base = RecordOffset(index, recordSize_);
  const uint64_t moveLength = RecordOffset(listedCount, recordSize_) - base;
  return Commit(oldLength, FromTo(base, oldLength), [&]() -> Status {
    // Longer first: the moved records end beyond the old end.
    if (Status grown = file_->Truncate(RecordOffset(listedCount + 1, recordSize_)); !grown.ok()) {
      return grown;
    }
    if (Status moved = MoveUp(*file_, base, recordSize_, moveLength); !moved.ok()) return moved;
    if (Status written = file_->WriteAt(base, buffer, recordSize_); !written.ok()) return written;
    return WriteCount(*file_, listedCount + 1);
  });
}

Status TableFile::OverwriteRecord(int64_t index, const uint8_t* buffer) {
  ChangeScope changing(*this);
  if (!changing.status().ok()) return changing.status();
  uint64_t size = 0;
  if (Status sized = file_->Size(&size); !sized.ok()) return sized;
  // Writing past the whole records would grow the file behind the list's back.
  if (index < 0 || index >= WholeRecords(size, recordSize_)) {
    return Status::Error(kReasonNoSuchRecord);
  }
  const uint64_t offset = RecordOffset(index, recordSize_);
  return Commit(size, {JournalRegion{offset, recordSize_}},
                [&] { return file_->WriteAt(offset, buffer, recordSize_); });
}

Status TableFile::DeleteRecord(int64_t index, int64_t listedCount) {
  ChangeScope changing(*this);
  if (!changing.status().ok()) return changing.status();
  uint64_t oldLength = 0;
  if (Status sized = file_->Size(&oldLength); !sized.ok()) return sized;
  if (listedCount != WholeRecords(oldLength, recordSize_)) {
    return Status::Error(kReasonLengthChanged);
  }
  if (index < 0 || index >= listedCount) return Status::Error(kReasonNoSuchRecord);
  if (listedCount - 1 > kMaxRecords) return Status::Error(kReasonTooManyRecords);

  const uint64_t base = RecordOffset(index, recordSize_);
  const uint64_t newLength = RecordOffset(listedCount - 1, recordSize_);
  // Everything from the deleted record to the end changes or is cut off.
  return Commit(oldLength, FromTo(base, oldLength), [&]() -> Status {
    // The file is shortened only once every later record has moved down.
    if (Status moved = MoveDown(*file_, base, recordSize_, newLength - base); !moved.ok()) {
      return moved;
    }
    if (Status cut = file_->Truncate(newLength); !cut.ok()) return cut;
    return WriteCount(*file_, listedCount - 1);
  });
}

Status TableFile::Close() {
  if (!file_) return Status::Ok();
  std::unique_ptr<RawFile> file = std::move(file_);
  return file->Close();
}

}  // namespace tbl
