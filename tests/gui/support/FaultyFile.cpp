/*
 * Wraps a RawFile so that reads, or writes and truncates, fail with a fixed error while the shared
 * Faults flags say so, then opens an EditSession over a TableFile built on that wrapper. The flags
 * are read through a pointer at each call, so a test can change them after opening and the next
 * call sees the change. Every other call goes straight to the real file.
 */
#include "support/FaultyFile.h"

#include <utility>

namespace tbl::gui::test {

namespace {

class FaultyRawFile : public RawFile {
 public:
  FaultyRawFile(std::unique_ptr<RawFile> file, const Faults* faults)
      : file_(std::move(file)), faults_(faults) {}

  Status Size(uint64_t* size) override { return file_->Size(size); }
  Status ReadAt(uint64_t offset, void* buffer, size_t length, size_t* got) override {
    if (faults_->failReads) return Status::Error("读取文件时出错");
    return file_->ReadAt(offset, buffer, length, got);
  }
  Status WriteAt(uint64_t offset, const void* buffer, size_t length) override {
    if (faults_->failWrites) return Status::Error("磁盘已满");
    return file_->WriteAt(offset, buffer, length);
  }
  Status Truncate(uint64_t length) override {
    // A truncate counts as a write, so failWrites stops it too.
    if (faults_->failWrites) return Status::Error("磁盘已满");
    return file_->Truncate(length);
  }
  Status Sync() override { return file_->Sync(); }
  Status Close() override { return file_->Close(); }
  Status TryLockByte(uint64_t offset, bool exclusive, bool* taken) override {
    return file_->TryLockByte(offset, exclusive, taken);
  }
  Status UnlockByte(uint64_t offset) override { return file_->UnlockByte(offset); }

 private:
  std::unique_ptr<RawFile> file_;
  // This pointer is not owned. The test's Faults must outlive the session.
  const Faults* faults_;
};

}  // namespace

Status OpenWithFaults(const TableSchema& schema, const std::string& path, const Faults* faults,
                      std::unique_ptr<EditSession>* session) {
  std::unique_ptr<RawFile> raw;
  // The file is opened read-write whatever the test needs. If opening fails, the Status is
  // returned and session is left untouched.
  Status opened = OpenRawFile(path, Access::ReadWrite, &raw);
  if (!opened.ok()) return opened;
  auto table = std::make_unique<TableFile>(std::make_unique<FaultyRawFile>(std::move(raw), faults),
                                           schema.recordSize, path);
  return EditSession::Open(schema, std::move(table), session);
}

}  // namespace tbl::gui::test
