#include "tablefile/TableWriter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "tablefile/FileSteps.h"
#include "tablefile/RawFile.h"
#include "tablefile/TableFile.h"
#include "tablefile/TableLayout.h"

namespace tbl {
namespace {

constexpr size_t kBlock = RawFile::kUncachedBlock;

// A new file is written in pieces of this size (a multiple of kBlock); a
// file that fills one is large enough to be written past the system's
// cache, so that its pages do not have to be found in memory first.
constexpr size_t kPieceBytes = size_t{4} << 20;

size_t RoundUpToBlock(size_t bytes) { return (bytes + kBlock - 1) / kBlock * kBlock; }

struct AlignedDelete {
  void operator()(uint8_t* bytes) const { ::operator delete[](bytes, std::align_val_t{kBlock}); }
};

// Writes the count field and the records `next` makes, from the start of
// the file on, in pieces that start and end on block boundaries (only the
// last one ends where the file does), then puts their number into the
// count field. At most `expected` records (at least 1) are likely, which
// bounds the pieces; more than TableLayout::kMaxRecords are refused.
Status WriteTable(RawFile& file, uint32_t recordSize, int64_t expected, const RecordStream& next) {
  const TableLayout layout(recordSize);
  const size_t header = static_cast<size_t>(layout.RecordOffset(0));
  const int64_t likely =
      std::clamp<int64_t>(expected, 1, static_cast<int64_t>(kPieceBytes / recordSize + 1));
  const size_t piece =
      std::min(kPieceBytes, RoundUpToBlock(header + static_cast<size_t>(likely) * recordSize));
  // The file's bytes from `written` on: at most a piece, the record that
  // crosses its end and the padding of the last block.
  const size_t capacity = piece + RoundUpToBlock(recordSize);
  std::unique_ptr<uint8_t[], AlignedDelete> buffer(new (std::align_val_t{kBlock})
                                                       uint8_t[capacity]);
  std::memset(buffer.get(), 0, header);      // the count field, filled in at the end
  std::array<uint8_t, kBlock> firstBlock{};  // kept to fill in the count field
  uint64_t written = 0;
  size_t used = header;
  bool uncached = false;
  int64_t count = 0;
  for (bool ended = false; !ended;) {
    // Not filled beforehand: each record is zeroed as it is made, so the
    // pages that a short input never reaches are never touched.
    uint8_t* record = buffer.get() + used;
    std::memset(record, 0, recordSize);
    if (Status made = next(record, &ended); !made.ok()) return made;
    if (ended) break;
    if (count == TableLayout::kMaxRecords) return Status::Failure(StatusCode::kTooManyRecords);
    ++count;
    used += recordSize;
    if (used < piece) continue;
    if (written == 0) {
      if (piece == kPieceBytes) {
        if (Status asked = file.WriteUncached(&uncached); !asked.ok()) return asked;
      }
      std::memcpy(firstBlock.data(), buffer.get(), kBlock);
    }
    const size_t whole = used / kBlock * kBlock;
    if (Status put = file.WriteAt(written, buffer.get(), whole); !put.ok()) return put;
    written += whole;
    used -= whole;
    std::memmove(buffer.get(), buffer.get() + whole, used);
  }
  const TableLayout::CountField field = TableLayout::EncodeCount(count);
  if (written == 0) std::memcpy(buffer.get(), field.data(), field.size());
  // Uncached, the last block is written whole and the file cut back after.
  const size_t tail = uncached ? RoundUpToBlock(used) : used;
  std::memset(buffer.get() + used, 0, tail - used);
  if (tail > 0) {
    if (Status put = file.WriteAt(written, buffer.get(), tail); !put.ok()) return put;
  }
  if (written > 0) {
    std::memcpy(firstBlock.data(), field.data(), field.size());
    std::memcpy(buffer.get(), firstBlock.data(), kBlock);
    if (Status put = file.WriteAt(0, buffer.get(), kBlock); !put.ok()) return put;
  }
  if (tail > used) return file.Truncate(written + used);
  return Status::Ok();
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
