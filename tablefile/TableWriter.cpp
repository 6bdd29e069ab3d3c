#include "tablefile/TableWriter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "tablefile/FileSteps.h"
#include "tablefile/RawFile.h"
#include "tablefile/TableFile.h"
#include "tablefile/TableLayout.h"

namespace tbl {
namespace {

constexpr size_t kBatchBytes = size_t{4} << 20;

// Writes the count field and every record into `file`.
Status WriteTable(RawFile& file, uint32_t recordSize, int64_t count,
                  const RecordProducer& produce) {
  const TableLayout layout(recordSize);
  const TableLayout::CountField header = TableLayout::EncodeCount(count);
  if (Status written = file.WriteAt(0, header.data(), header.size()); !written.ok()) {
    return written;
  }
  const int64_t perBatch = std::max<int64_t>(1, kBatchBytes / recordSize);
  std::vector<uint8_t> batch(static_cast<size_t>(std::min(count, perBatch)) * recordSize);
  uint64_t offset = layout.RecordOffset(0);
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
  return Status::Ok();
}

// Holds the table at `target` (when there is one) against other writers,
// rolls back what a writer that died left unfinished and lets `rewrite`, if
// given, work out the new content from the held file; then writes the new
// file beside the old one and renames it over.
Status Replace(Env* env, const std::string& target, uint32_t recordSize, bool mustExist,
               const TableRewrite& rewrite, int64_t count, RecordProducer produce,
               Status* warning) {
  PathKind kind = PathKind::kMissing;
  if (Status checked = env->KindOf(target, &kind); !checked.ok()) return checked;
  std::unique_ptr<RawFile> held;
  if (kind != PathKind::kMissing || mustExist) {
    // Opening for writing rolls back what a writer that died left unfinished:
    // its journal must not outlive the file it belongs to.
    std::unique_ptr<TableFile> table;
    if (Status opened = TableFile::Open(env, target, recordSize, Access::ReadWrite, &table);
        !opened.ok()) {
      return opened;
    }
    if (rewrite) {
      if (Status made = rewrite(*table, &count, &produce); !made.ok()) return made;
      if (count < 0 || count > TableLayout::kMaxRecords) {
        return Status::Failure(StatusCode::kTooManyRecords);
      }
    }
    held = table->TakeFile();
  }
  RemoveStaleTemporaries(env, target);

  std::string temporary;
  std::unique_ptr<RawFile> file;
  if (Status created = CreateFileBeside(env, target, &temporary, &file); !created.ok()) {
    return created;
  }
  Status result = WriteTable(*file, recordSize, count, produce);
  if (!result.ok()) {
    file->Close();
    env->RemoveFile(temporary);
    return result;
  }
  return PutInPlace(env, std::move(file), temporary, target, std::move(held), warning);
}

}  // namespace

Status ReplaceTableFile(Env* env, const std::string& path, uint32_t recordSize, int64_t count,
                        const RecordProducer& produce, Status* warning) {
  if (recordSize == 0) return Status::Failure(StatusCode::kBadRecordSize);
  if (count < 0 || count > TableLayout::kMaxRecords) {
    return Status::Failure(StatusCode::kTooManyRecords);
  }
  std::string target;
  if (Status resolved = env->ResolveLink(path, &target); !resolved.ok()) return resolved;
  return Replace(env, target, recordSize, false, nullptr, count, produce, warning);
}

Status RewriteTableFile(Env* env, const std::string& path, uint32_t recordSize,
                        const TableRewrite& rewrite, Status* warning) {
  if (recordSize == 0) return Status::Failure(StatusCode::kBadRecordSize);
  std::string target;
  if (Status resolved = env->ResolveLink(path, &target); !resolved.ok()) return resolved;
  return Replace(env, target, recordSize, true, rewrite, 0, nullptr, warning);
}

}  // namespace tbl
