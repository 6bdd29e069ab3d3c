/*
 * Wraps a RawFile so that every call passes through to the inner file, except the nth call of one
 * chosen kind, which returns an error carrying the fault's reason. Strikes counts only calls of
 * the chosen kind and latches struck_ when the fault fires. FaultyJournalFiles applies the same
 * rule to the journal's system steps and passes each of them to a fresh SystemJournalFiles. When
 * its fault targets the journal file's own calls, it wraps every file it creates or opens in a
 * FaultyFile, and each such file reports a strike back through its own struck_. Close and
 * UnlockByte never fail.
 */
#include "core/support/FaultyFile.h"

#include <stdexcept>

namespace tbl::test {

FaultyFile::FaultyFile(std::unique_ptr<RawFile> inner, Fault fault, bool* strikeSeen)
    : inner_(std::move(inner)), fault_(std::move(fault)), strikeSeen_(strikeSeen) {}

// Calls of other kinds are not counted. With nth 3, calls 1 and 2 pass and call 3 fails. After
// that, seen_ stops growing: with forGood false every later call passes, and with forGood true
// every later call fails. An nth of 0 or less never matches, because the first increment already
// makes seen_ 1.
bool FaultyFile::Strikes(FileCall call) {
  if (call != fault_.call) return false;
  if (struck_) return fault_.forGood;
  if (++seen_ != fault_.nth) return false;
  struck_ = true;
  // Lets the owner of this file, such as FaultyJournalFiles, learn that a file it handed out has
  // struck.
  if (strikeSeen_) *strikeSeen_ = true;
  return true;
}

Status FaultyFile::Size(uint64_t* size) {
  if (Strikes(FileCall::Size)) return Status::Error(fault_.reason);
  return inner_->Size(size);
}

Status FaultyFile::ReadAt(uint64_t offset, void* buffer, size_t length, size_t* got) {
  if (Strikes(FileCall::ReadAt)) {
    *got = 0;
    return Status::Error(fault_.reason);
  }
  return inner_->ReadAt(offset, buffer, length, got);
}

Status FaultyFile::WriteAt(uint64_t offset, const void* buffer, size_t length) {
  if (Strikes(FileCall::WriteAt)) {
    // Integer halving: a 7-byte torn write puts 3 bytes on the inner file. The inner status is
    // dropped, and the fault's error is returned either way.
    if (fault_.torn) inner_->WriteAt(offset, buffer, length / 2);
    return Status::Error(fault_.reason);
  }
  return inner_->WriteAt(offset, buffer, length);
}

Status FaultyFile::Truncate(uint64_t length) {
  if (Strikes(FileCall::Truncate)) return Status::Error(fault_.reason);
  return inner_->Truncate(length);
}

Status FaultyFile::Sync() {
  if (Strikes(FileCall::Sync)) return Status::Error(fault_.reason);
  return inner_->Sync();
}

Status FaultyFile::Close() { return inner_->Close(); }

Status FaultyFile::TryLockByte(uint64_t offset, bool exclusive, bool* taken) {
  *taken = false;
  if (Strikes(FileCall::LockByte)) return Status::Error(fault_.reason);
  return inner_->TryLockByte(offset, exclusive, taken);
}

Status FaultyFile::UnlockByte(uint64_t offset) { return inner_->UnlockByte(offset); }

// Same counting rule as FaultyFile::Strikes. JournalCall::File is never passed in here, so with
// that fault struck_ is set only by a wrapped file through strikeSeen.
bool FaultyJournalFiles::Strikes(JournalCall call) {
  if (call != fault_.call) return false;
  if (struck_) return fault_.forGood;
  if (++seen_ != fault_.nth) return false;
  struck_ = true;
  return true;
}

void FaultyJournalFiles::Wrap(std::unique_ptr<RawFile>* file) {
  // Each wrapped file gets its own copy of fault_.file, so the nth count starts over in every
  // file. A null result is left unwrapped.
  if (fault_.call != JournalCall::File || !*file) return;
  *file = std::make_unique<FaultyFile>(std::move(*file), fault_.file, &struck_);
}

Status FaultyJournalFiles::Create(const std::string& path, std::unique_ptr<RawFile>* file) {
  if (Strikes(JournalCall::Create)) return Status::Error(fault_.reason);
  Status created = SystemJournalFiles().Create(path, file);
  if (created.ok()) Wrap(file);
  return created;
}

Status FaultyJournalFiles::OpenIfExists(const std::string& path, std::unique_ptr<RawFile>* file) {
  if (Strikes(JournalCall::Open)) return Status::Error(fault_.reason);
  Status opened = SystemJournalFiles().OpenIfExists(path, file);
  if (opened.ok()) Wrap(file);
  return opened;
}

Status FaultyJournalFiles::Remove(const std::string& path) {
  if (Strikes(JournalCall::Remove)) return Status::Error(fault_.reason);
  return SystemJournalFiles().Remove(path);
}

Status FaultyJournalFiles::SyncFolder(const std::string& path) {
  if (Strikes(JournalCall::SyncFolder)) return Status::Error(fault_.reason);
  return SystemJournalFiles().SyncFolder(path);
}

// The FaultyFile gets no strikeSeen; callers read struck() instead.
std::unique_ptr<FaultyFile> OpenFaulty(const std::string& path, Fault fault) {
  std::unique_ptr<RawFile> file;
  Status opened = OpenRawFile(path, Access::ReadWrite, &file);
  if (!opened.ok()) throw std::runtime_error("cannot open " + path + ": " + opened.reason());
  return std::make_unique<FaultyFile>(std::move(file), std::move(fault));
}

}  // namespace tbl::test
