// A RawFile that passes every call to a real one, except that the k-th call
// of one kind fails, once, with a given reason: how tests find out what the
// table file does when the disk fills up half way through a change.
#pragma once

#include <memory>
#include <string>

#include "tablefile/RawFile.h"

namespace tbl::test {

enum class FileCall { Size, ReadAt, WriteAt, Truncate, Sync };

struct Fault {
  FileCall call = FileCall::WriteAt;
  int nth = 1;  // 1 = the first call of that kind
  // WriteAt only: write the first half of the bytes before failing, as a
  // disk that fills up in the middle of a write does.
  bool torn = false;
  std::string reason = "磁盘已满";
};

class FaultyFile final : public RawFile {
 public:
  FaultyFile(std::unique_ptr<RawFile> inner, Fault fault);

  // Whether the fault has struck yet.
  bool struck() const { return struck_; }

  Status Size(uint64_t* size) override;
  Status ReadAt(uint64_t offset, void* buffer, size_t length, size_t* got) override;
  Status WriteAt(uint64_t offset, const void* buffer, size_t length) override;
  Status Truncate(uint64_t length) override;
  Status Sync() override;
  Status Close() override;

 private:
  // Counts a call of `call`; true if this is the one that fails.
  bool Strikes(FileCall call);

  std::unique_ptr<RawFile> inner_;
  Fault fault_;
  int seen_ = 0;
  bool struck_ = false;
};

// Opens the file at `path` for reading and writing behind a FaultyFile.
std::unique_ptr<FaultyFile> OpenFaulty(const std::string& path, Fault fault);

}  // namespace tbl::test
