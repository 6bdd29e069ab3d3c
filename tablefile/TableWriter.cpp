#include "tablefile/TableWriter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "tablefile/FileReplace.h"
#include "tablefile/LittleEndian.h"
#include "tablefile/RawFile.h"
#include "tablefile/TableFile.h"

namespace tbl {
namespace {

constexpr size_t kBatchBytes = size_t{4} << 20;

// Writes the count field and every record into `file`, then flushes it.
Status WriteTable(RawFile& file, uint32_t recordSize, int64_t count,
                  const RecordProducer& produce) {
  std::array<uint8_t, 4> header;
  StoreLittleEndian(static_cast<uint32_t>(count), 4, header.data());
  if (Status written = file.WriteAt(0, header.data(), header.size()); !written.ok()) {
    return written;
  }
  const int64_t perBatch = std::max<int64_t>(1, kBatchBytes / recordSize);
  std::vector<uint8_t> batch(static_cast<size_t>(std::min(count, perBatch)) * recordSize);
  uint64_t offset = header.size();
  for (int64_t first = 0; first < count;) {
    int64_t records = std::min(perBatch, count - first);
    size_t bytes = static_cast<size_t>(records) * recordSize;
    std::memset(batch.data(), 0, bytes);
    for (int64_t i = 0; i < records; ++i) {
      Status made = produce(first + i, batch.data() + static_cast<size_t>(i) * recordSize);
      if (!made.ok()) return made;
    }
    if (Status written = file.WriteAt(offset, batch.data(), bytes); !written.ok()) return written;
    offset += bytes;
    first += records;
  }
  return file.Sync();
}

}  // namespace

Status ReplaceTableFile(const std::string& path, uint32_t recordSize, int64_t count,
                        const RecordProducer& produce, std::string* warning) {
  if (recordSize == 0) return Status::Error("记录大小无效");
  if (count < 0 || count > TableFile::kMaxRecords) {
    return Status::Error("记录数超出表的上限 2147483647 条");
  }
  std::string target;
  if (Status resolved = ReplacementTarget(path, &target); !resolved.ok()) return resolved;
  bool exists = false;
  if (Status checked = PathExists(target, &exists); !checked.ok()) return checked;
  std::unique_ptr<RawFile> held;
  if (exists) {
    // Opening for writing rolls back what a writer that died left unfinished:
    // its journal must not outlive the file it belongs to.
    std::unique_ptr<TableFile> table;
    if (Status opened = TableFile::Open(target, recordSize, Access::ReadWrite, &table);
        !opened.ok()) {
      return opened;
    }
    held = table->TakeFile();
  }
  RemoveStaleTemporaries(target);

  std::string temporary;
  std::unique_ptr<RawFile> file;
  if (Status created = CreateFileBeside(target, &temporary, &file); !created.ok()) {
    return created;
  }
  Status result = WriteTable(*file, recordSize, count, produce);
  if (result.ok()) result = RenameFileOver(temporary, target, std::move(held), warning);
  // Closed only now: it stays marked in use until it has its final name.
  Status closed = file->Close();
  if (!result.ok()) {
    RemoveFile(temporary);
  } else if (!closed.ok() && warning && warning->empty()) {
    *warning = "文件已替换，但之后关闭新文件失败：" + closed.reason();
  }
  return result;
}

}  // namespace tbl
