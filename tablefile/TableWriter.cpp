#include "tablefile/TableWriter.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "tablefile/BlockWriter.h"
#include "tablefile/FileSteps.h"
#include "tablefile/RawFile.h"
#include "tablefile/TableFile.h"
#include "tablefile/TableLayout.h"

namespace tbl {
namespace {

// Writes the count field and the records `next` makes, from the start of
// the file on, then puts their number into the count field. At most
// `expected` records are likely, which bounds the memory a small table
// takes; more than TableLayout::kMaxRecords are refused.
Status WriteTable(RawFile& file, uint32_t recordSize, int64_t expected, const RecordStream& next) {
  const TableLayout layout(recordSize);
  const size_t header = static_cast<size_t>(layout.RecordOffset(0));
  const uint64_t likely = expected >= static_cast<int64_t>(BlockWriter::kPieceBytes / recordSize)
                              ? BlockWriter::kPieceBytes
                              : layout.FileLength(std::max<int64_t>(expected, 1));
  BlockWriter writer(file, likely, std::max<size_t>(recordSize, header));
  std::memset(writer.Room(header), 0, header);  // the count field, filled in at the end
  if (Status added = writer.Added(header); !added.ok()) return added;
  int64_t count = 0;
  for (bool ended = false; !ended;) {
    // Not filled beforehand: each record is zeroed as it is made, so the
    // pages that a short input never reaches are never touched.
    uint8_t* record = writer.Room(recordSize);
    std::memset(record, 0, recordSize);
    if (Status made = next(record, &ended); !made.ok()) return made;
    if (ended) break;
    if (count == TableLayout::kMaxRecords) return Status::Failure(StatusCode::kTooManyRecords);
    ++count;
    if (Status added = writer.Added(recordSize); !added.ok()) return added;
  }
  const TableLayout::CountField field = TableLayout::EncodeCount(count);
  return writer.Finish(field.data(), field.size());
}

// Holds the table at `target` (when there is one) against other writers,
// rolls back what a writer that died left unfinished and lets `rewrite`, if
// given, work out the new content from the held file; then writes the new
// file beside the old one and renames it over.
Status Replace(Env* env, const std::string& target, uint32_t recordSize, bool mustExist,
               const TableRewrite& rewrite, int64_t count, RecordProducer produce,
               const RecordStream& stream, Status* warning,
               const std::function<void()>& beforeReplacing = {}) {
  PathKind kind = PathKind::kMissing;
  if (Status checked = env->KindOf(target, &kind); !checked.ok()) return checked;
  // The old table stays open (and held) while the new one is written, so
  // that what `rewrite` made may read it.
  std::unique_ptr<TableFile> table;
  if (kind != PathKind::kMissing || mustExist) {
    // Opening for writing rolls back what a writer that died left unfinished:
    // its journal must not outlive the file it belongs to.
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
  } else {
    // A journal without its table was left by a writer of a table since
    // removed: it must not outlive the new file, to be put back onto it.
    PathKind journal = PathKind::kMissing;
    const std::string journalPath = JournalPath(target);
    if (Status checked = env->KindOf(journalPath, &journal); !checked.ok()) {
      return checked.In(StatusStep::kOpenFile, journalPath);
    }
    if (journal != PathKind::kMissing) {
      return Status::Failure(StatusCode::kJournalWithoutTable)
          .In(StatusStep::kUseJournal, journalPath);
    }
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
  if (beforeReplacing) beforeReplacing();
  std::unique_ptr<RawFile> held;
  if (table) held = table->TakeFile();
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
                                const RecordStream& next, Status* warning,
                                const std::function<void()>& beforeReplacing) {
  if (recordSize == 0) return Status::Failure(StatusCode::kBadRecordSize);
  std::string target;
  if (Status resolved = env->ResolveLink(path, &target); !resolved.ok()) return resolved;
  return Replace(env, target, recordSize, false, nullptr, 0, nullptr, next, warning,
                 beforeReplacing);
}

Status RewriteTableFile(Env* env, const std::string& path, uint32_t recordSize,
                        const TableRewrite& rewrite, Status* warning) {
  if (recordSize == 0) return Status::Failure(StatusCode::kBadRecordSize);
  std::string target;
  if (Status resolved = env->ResolveLink(path, &target); !resolved.ok()) return resolved;
  return Replace(env, target, recordSize, true, rewrite, 0, nullptr, nullptr, warning);
}

}  // namespace tbl
