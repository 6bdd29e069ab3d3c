// A RawFile that passes every call to a real one, except that the k-th call
// of one kind fails, once, with a given reason: how tests find out what the
// table file does when the disk fills up half way through a change.
#pragma once

#include <memory>
#include <string>

#include "tablefile/Journal.h"
#include "tablefile/RawFile.h"

namespace tbl::test {

enum class FileCall { Size, ReadAt, WriteAt, Truncate, Sync, LockByte };

struct Fault {
  FileCall call = FileCall::WriteAt;
  int nth = 1;  // 1 = the first call of that kind
  // WriteAt only: write the first half of the bytes before failing, as a
  // disk that fills up in the middle of a write does.
  bool torn = false;
  std::string reason = "磁盘已满";
  // Every call of that kind from the nth on fails, as a disk that stays
  // broken does; otherwise only the nth.
  bool forGood = false;
};

class FaultyFile final : public RawFile {
 public:
  // `strikeSeen`, if given, is also set when the fault strikes.
  FaultyFile(std::unique_ptr<RawFile> inner, Fault fault, bool* strikeSeen = nullptr);

  // Whether the fault has struck yet.
  bool struck() const { return struck_; }

  Status Size(uint64_t* size) override;
  Status ReadAt(uint64_t offset, void* buffer, size_t length, size_t* got) override;
  Status WriteAt(uint64_t offset, const void* buffer, size_t length) override;
  Status Truncate(uint64_t length) override;
  Status Sync() override;
  Status Close() override;
  Status TryLockByte(uint64_t offset, bool exclusive, bool* taken) override;
  Status UnlockByte(uint64_t offset) override;

 private:
  // Counts a call of `call`; true if this is the one that fails.
  bool Strikes(FileCall call);

  std::unique_ptr<RawFile> inner_;
  Fault fault_;
  bool* strikeSeen_;
  int seen_ = 0;
  bool struck_ = false;
};

// Opens the file at `path` for reading and writing behind a FaultyFile.
std::unique_ptr<FaultyFile> OpenFaulty(const std::string& path, Fault fault);

// The system steps of a journal, each failing like a FaultyFile's: the
// journal file's own calls (through FaultyFile) and creating, opening,
// removing it and flushing its folder.
enum class JournalCall { Create, Open, Remove, SyncFolder, File };

struct JournalFault {
  JournalCall call = JournalCall::Create;
  int nth = 1;
  bool forGood = false;
  Fault file;  // for JournalCall::File: the fault of the journal file's calls
  std::string reason = "磁盘已满";
};

class FaultyJournalFiles final : public JournalFiles {
 public:
  explicit FaultyJournalFiles(JournalFault fault) : fault_(std::move(fault)) {}
  bool struck() const { return struck_; }

  Status Create(const std::string& path, std::unique_ptr<RawFile>* file) override;
  Status OpenIfExists(const std::string& path, std::unique_ptr<RawFile>* file) override;
  Status Remove(const std::string& path) override;
  Status SyncFolder(const std::string& path) override;

 private:
  bool Strikes(JournalCall call);
  // Wraps a journal file opened by the real system.
  void Wrap(std::unique_ptr<RawFile>* file);

  JournalFault fault_;
  int seen_ = 0;
  bool struck_ = false;
};

}  // namespace tbl::test
