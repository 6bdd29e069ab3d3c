#include "core/support/FaultyFile.h"

#include <stdexcept>

namespace tbl::test {

FaultyFile::FaultyFile(std::unique_ptr<RawFile> inner, Fault fault)
    : inner_(std::move(inner)), fault_(std::move(fault)) {}

bool FaultyFile::Strikes(FileCall call) {
  if (call != fault_.call || struck_) return false;
  if (++seen_ != fault_.nth) return false;
  struck_ = true;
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

std::unique_ptr<FaultyFile> OpenFaulty(const std::string& path, Fault fault) {
  std::unique_ptr<RawFile> file;
  Status opened = OpenRawFile(path, Access::ReadWrite, &file);
  if (!opened.ok()) throw std::runtime_error("cannot open " + path + ": " + opened.reason());
  return std::make_unique<FaultyFile>(std::move(file), std::move(fault));
}

}  // namespace tbl::test
