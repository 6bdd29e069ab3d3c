#include "tablefile/TableWriter.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "tablefile/FileSteps.h"
#include "tablefile/RawFile.h"
#include "tablefile/TableFile.h"
#include "tablefile/TableLayout.h"

namespace tbl {
namespace {

constexpr size_t kBatchBytes = size_t{4} << 20;

// Writes the records `next` makes, batch by batch, and then their number in
// the count field. At most `expected` records (at least 1) are likely, which
// bounds the batch; more than TableLayout::kMaxRecords are refused.
Status WriteTable(RawFile& file, uint32_t recordSize, int64_t expected, const RecordStream& next) {
  const TableLayout layout(recordSize);
  const size_t perBatch = static_cast<size_t>(std::clamp<int64_t>(
      expected, 1, static_cast<int64_t>(std::max<size_t>(1, kBatchBytes / recordSize))));
  // Not filled beforehand: each record is zeroed as it is made, so the pages
  // of a batch that a short input never reaches are never touched.
  std::unique_ptr<uint8_t[]> batch(new uint8_t[perBatch * recordSize]);
  uint64_t offset = layout.RecordOffset(0);
  int64_t count = 0;
  bool ended = false;
  while (!ended) {
    size_t records = 0;
    while (!ended && records < perBatch) {
      uint8_t* record = batch.get() + records * recordSize;
      std::memset(record, 0, recordSize);
      if (Status made = next(record, &ended); !made.ok()) return made;
      if (ended) break;
      if (count == TableLayout::kMaxRecords) return Status::Failure(StatusCode::kTooManyRecords);
      ++count;
      ++records;
    }
    if (records == 0) break;
    const size_t bytes = records * recordSize;
    if (Status written = file.WriteAt(offset, batch.get(), bytes); !written.ok()) return written;
    offset += bytes;
  }
  const TableLayout::CountField header = TableLayout::EncodeCount(count);
  return file.WriteAt(0, header.data(), header.size());
}

// Holds the table at `target` (when there is one) against other writers,
// rolls back what a writer that died left unfinished and lets `rewrite`, if
// given, work out the new content from the held file; then writes the new
// file beside the old one and renames it over.
Status Replace(Env* env, const std::string& target, uint32_t recordSize, bool mustExist,
               const TableRewrite& rewrite, int64_t count, RecordProducer produce,
               const RecordStream& stream, Status* warning) {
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
  Status result;
  if (stream) {
    result = WriteTable(*file, recordSize, TableLayout::kMaxRecords, stream);
  } else {
    int64_t index = 0;
    result = WriteTable(*file, recordSize, count, [&](uint8_t* record, bool* ended) {
      if (index == count) {
        *ended = true;
        return Status::Ok();
      }
      return produce(index++, record);
    });
  }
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
  return Replace(env, target, recordSize, false, nullptr, count, produce, nullptr, warning);
}

Status ReplaceTableFileStreamed(Env* env, const std::string& path, uint32_t recordSize,
                                const RecordStream& next, Status* warning) {
  if (recordSize == 0) return Status::Failure(StatusCode::kBadRecordSize);
  std::string target;
  if (Status resolved = env->ResolveLink(path, &target); !resolved.ok()) return resolved;
  return Replace(env, target, recordSize, false, nullptr, 0, nullptr, next, warning);
}

Status RewriteTableFile(Env* env, const std::string& path, uint32_t recordSize,
                        const TableRewrite& rewrite, Status* warning) {
  if (recordSize == 0) return Status::Failure(StatusCode::kBadRecordSize);
  std::string target;
  if (Status resolved = env->ResolveLink(path, &target); !resolved.ok()) return resolved;
  return Replace(env, target, recordSize, true, rewrite, 0, nullptr, nullptr, warning);
}

}  // namespace tbl
