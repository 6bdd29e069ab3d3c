#include "tablefile/TableFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "tablefile/Env.h"
#include "tablefile/TableLayout.h"

namespace tbl {
namespace {

// The delete move works in pieces of about this size.
constexpr size_t kChunkBytes = size_t{4} << 20;
// Listing reads pieces of about this size: small enough to stay in the
// processor's cache while the caller goes through their records.
constexpr size_t kListChunkBytes = size_t{256} << 10;
constexpr uint64_t kCountBytes = TableLayout::kCountBytes;

using Bytes = std::vector<uint8_t>;

uint64_t RecordOffset(int64_t index, uint32_t recordSize) {
  return TableLayout(recordSize).RecordOffset(index);
}

int64_t WholeRecords(uint64_t size, uint32_t recordSize) {
  return TableLayout(recordSize).WholeRecords(size);
}

// Reads exactly `length` bytes at `offset`; the end of the file before that is a failure.
Status ReadExactly(RawFile& file, uint64_t offset, uint8_t* buffer, size_t length) {
  size_t got = 0;
  Status read = file.ReadAt(offset, buffer, length, &got);
  if (!read.ok()) return read;
  if (got != length) return Status::Failure(StatusCode::kShortRead);
  return Status::Ok();
}

Status ReadBytes(RawFile& file, uint64_t offset, size_t length, Bytes* bytes) {
  bytes->resize(length);
  return ReadExactly(file, offset, bytes->data(), length);
}

Status WriteBytes(RawFile& file, uint64_t offset, const Bytes& bytes) {
  if (bytes.empty()) return Status::Ok();
  return file.WriteAt(offset, bytes.data(), bytes.size());
}

Status WriteCount(RawFile& file, int64_t count) {
  auto encoded = TableLayout::EncodeCount(count);
  return file.WriteAt(0, encoded.data(), encoded.size());
}

// How far a move of records down by one record got before it stopped.
struct MoveProgress {
  uint64_t moved = 0;      // bytes copied down completely
  bool chunkTorn = false;  // the chunk in the buffer may be partly written at its destination
  uint64_t chunkSource = 0;
  size_t chunkLength = 0;
};

// Copies the `length` bytes at `base + recordSize` down to `base`, ascending,
// chunk by chunk (each read lies above every byte written so far).
Status MoveDown(RawFile& file, uint64_t base, uint32_t recordSize, uint64_t length, Bytes& buffer,
                MoveProgress* progress) {
  for (uint64_t done = 0; done < length;) {
    size_t chunk = static_cast<size_t>(std::min<uint64_t>(buffer.size(), length - done));
    uint64_t source = base + recordSize + done;
    if (Status read = ReadExactly(file, source, buffer.data(), chunk); !read.ok()) return read;
    *progress = {done, true, source, chunk};
    if (Status written = file.WriteAt(base + done, buffer.data(), chunk); !written.ok()) {
      return written;
    }
    done += chunk;
    *progress = {done, false, 0, 0};
  }
  return Status::Ok();
}

// Undoes MoveDown as far as it got: puts back the source bytes of a chunk
// that may have been half written over, then copies the moved bytes up
// again, descending (each read lies below every byte written so far).
// Best effort: stops at the first failure.
void MoveBackUp(RawFile& file, uint64_t base, uint32_t recordSize, const MoveProgress& progress,
                Bytes& buffer) {
  if (progress.chunkTorn &&
      !file.WriteAt(progress.chunkSource, buffer.data(), progress.chunkLength).ok()) {
    return;
  }
  for (uint64_t top = progress.moved; top > 0;) {
    size_t chunk = static_cast<size_t>(std::min<uint64_t>(buffer.size(), top));
    uint64_t from = base + top - chunk;
    if (!ReadExactly(file, from, buffer.data(), chunk).ok()) return;
    if (!file.WriteAt(from + recordSize, buffer.data(), chunk).ok()) return;
    top -= chunk;
  }
}

}  // namespace

Status TableFile::Open(Env* env, const std::string& path, uint32_t recordSize, Access access,
                       std::unique_ptr<TableFile>* table) {
  if (recordSize == 0) return Status::Failure(StatusCode::kBadRecordSize);
  std::unique_ptr<RawFile> file;
  if (Status opened = env->OpenFile(path, access, &file); !opened.ok()) return opened;
  *table = std::make_unique<TableFile>(std::move(file), recordSize);
  return Status::Ok();
}

TableFile::TableFile(std::unique_ptr<RawFile> file, uint32_t recordSize)
    : file_(std::move(file)), recordSize_(recordSize) {}

TableFile::~TableFile() {
  // Whoever needs to know whether closing worked calls Close() first.
  if (file_) file_->Close();
}

Status TableFile::ListRecords(
    const std::function<void(int64_t index, const uint8_t* record)>& visit, int64_t* count) {
  return ListRecordPieces(
      [&](int64_t first, int64_t records, const uint8_t* bytes) {
        for (int64_t i = 0; i < records; ++i) {
          visit(first + i, bytes + static_cast<size_t>(i) * recordSize_);
        }
      },
      count);
}

Status TableFile::ListRecordPieces(
    const std::function<void(int64_t first, int64_t records, const uint8_t* bytes)>& visit,
    int64_t* count) {
  *count = 0;
  if (!file_) return Status::Failure(StatusCode::kClosed);
  if (recordSize_ == 0) return Status::Failure(StatusCode::kBadRecordSize);
  uint64_t size = 0;
  if (Status sized = file_->Size(&size); !sized.ok()) return sized;
  const int64_t total = WholeRecords(size, recordSize_);

  // Whole records per read, so no record straddles two reads.
  const int64_t perChunk = std::max<int64_t>(1, kListChunkBytes / recordSize_);
  Bytes buffer(static_cast<size_t>(std::min(total, perChunk)) * recordSize_);
  for (int64_t first = 0; first < total;) {
    int64_t records = std::min(perChunk, total - first);
    size_t bytes = static_cast<size_t>(records) * recordSize_;
    Status read = ReadExactly(*file_, RecordOffset(first, recordSize_), buffer.data(), bytes);
    if (!read.ok()) return read;
    visit(first, records, buffer.data());
    first += records;
  }
  *count = total;
  return Status::Ok();
}

Status TableFile::CountRecords(int64_t* count) {
  *count = 0;
  if (!file_) return Status::Failure(StatusCode::kClosed);
  if (recordSize_ == 0) return Status::Failure(StatusCode::kBadRecordSize);
  uint64_t size = 0;
  if (Status sized = file_->Size(&size); !sized.ok()) return sized;
  *count = WholeRecords(size, recordSize_);
  return Status::Ok();
}

Status TableFile::ReadRecords(int64_t first, int64_t count, uint8_t* buffer) {
  int64_t whole = 0;
  if (Status counted = CountRecords(&whole); !counted.ok()) return counted;
  if (first < 0 || count < 0 || first > whole || count > whole - first) {
    return Status::Failure(StatusCode::kNoSuchRecord);
  }
  return ReadExactly(*file_, RecordOffset(first, recordSize_), buffer,
                     static_cast<size_t>(count) * recordSize_);
}

Status TableFile::ReadRecord(int64_t index, uint8_t* buffer) {
  if (!file_) return Status::Failure(StatusCode::kClosed);
  if (recordSize_ == 0) return Status::Failure(StatusCode::kBadRecordSize);
  uint64_t size = 0;
  if (Status sized = file_->Size(&size); !sized.ok()) return sized;
  if (index < 0 || index >= WholeRecords(size, recordSize_)) {
    return Status::Failure(StatusCode::kNoSuchRecord);
  }
  // Read aside first so that a failed read leaves the caller's buffer as it was.
  Bytes record;
  if (Status read = ReadBytes(*file_, RecordOffset(index, recordSize_), recordSize_, &record);
      !read.ok()) {
    return read;
  }
  std::memcpy(buffer, record.data(), record.size());
  return Status::Ok();
}

Status TableFile::AppendRecord(int64_t listedCount, const uint8_t* buffer) {
  if (!file_) return Status::Failure(StatusCode::kClosed);
  if (recordSize_ == 0) return Status::Failure(StatusCode::kBadRecordSize);
  if (listedCount >= kMaxRecords) return Status::Failure(StatusCode::kTableFull);
  uint64_t oldLength = 0;
  if (Status sized = file_->Size(&oldLength); !sized.ok()) return sized;
  // Appending behind a count that is not the file's own would cut off or
  // invent records.
  if (listedCount != WholeRecords(oldLength, recordSize_)) {
    return Status::Failure(StatusCode::kLengthChanged);
  }
  const uint64_t start = RecordOffset(listedCount, recordSize_);

  // What the append overwrites or cuts off: the count field (or the 1 to 3
  // bytes of a file too short for one) and a partial record at the end.
  Bytes head;
  Bytes tail;
  if (Status read = ReadBytes(*file_, 0, std::min(oldLength, kCountBytes), &head); !read.ok()) {
    return read;
  }
  if (oldLength > start) {
    if (Status read = ReadBytes(*file_, start, oldLength - start, &tail); !read.ok()) return read;
  }

  Status result = file_->Truncate(start + recordSize_);
  if (result.ok()) result = file_->WriteAt(start, buffer, recordSize_);
  if (result.ok()) result = WriteCount(*file_, listedCount + 1);
  if (result.ok()) result = file_->Sync();
  if (!result.ok()) {
    // Best effort: the caller hears of the failure that stopped the append.
    file_->Truncate(oldLength);
    WriteBytes(*file_, start, tail);
    WriteBytes(*file_, 0, head);
    file_->Sync();
  }
  return result;
}

Status TableFile::OverwriteRecord(int64_t index, const uint8_t* buffer) {
  if (!file_) return Status::Failure(StatusCode::kClosed);
  if (recordSize_ == 0) return Status::Failure(StatusCode::kBadRecordSize);
  uint64_t size = 0;
  if (Status sized = file_->Size(&size); !sized.ok()) return sized;
  // Writing past the whole records would grow the file behind the list's back.
  if (index < 0 || index >= WholeRecords(size, recordSize_)) {
    return Status::Failure(StatusCode::kNoSuchRecord);
  }
  const uint64_t offset = RecordOffset(index, recordSize_);
  Bytes old;
  if (Status read = ReadBytes(*file_, offset, recordSize_, &old); !read.ok()) return read;

  Status result = file_->WriteAt(offset, buffer, recordSize_);
  if (result.ok()) result = file_->Sync();
  if (!result.ok()) {
    WriteBytes(*file_, offset, old);  // best effort, as in AppendRecord
    file_->Sync();
  }
  return result;
}

Status TableFile::DeleteRecord(int64_t index, int64_t listedCount) {
  if (!file_) return Status::Failure(StatusCode::kClosed);
  if (recordSize_ == 0) return Status::Failure(StatusCode::kBadRecordSize);
  uint64_t oldLength = 0;
  if (Status sized = file_->Size(&oldLength); !sized.ok()) return sized;
  if (listedCount != WholeRecords(oldLength, recordSize_)) {
    return Status::Failure(StatusCode::kLengthChanged);
  }
  if (index < 0 || index >= listedCount) return Status::Failure(StatusCode::kNoSuchRecord);
  if (listedCount - 1 > kMaxRecords) return Status::Failure(StatusCode::kTooManyRecords);

  const uint64_t base = RecordOffset(index, recordSize_);
  const uint64_t newLength = RecordOffset(listedCount - 1, recordSize_);
  const uint64_t moveLength = newLength - base;

  // Everything needed to put the file back: the deleted record, what the
  // shortening cuts off (the old last record and any partial tail), the count.
  Bytes deleted;
  Bytes tail;
  Bytes head;
  Status saved = ReadBytes(*file_, base, recordSize_, &deleted);
  if (saved.ok()) saved = ReadBytes(*file_, newLength, oldLength - newLength, &tail);
  if (saved.ok()) saved = ReadBytes(*file_, 0, kCountBytes, &head);
  if (!saved.ok()) return saved;

  Bytes buffer(static_cast<size_t>(std::min<uint64_t>(moveLength, kChunkBytes)));
  MoveProgress progress;
  bool shortened = false;
  // The file is shortened only once every later record has moved down.
  Status result = MoveDown(*file_, base, recordSize_, moveLength, buffer, &progress);
  if (result.ok()) {
    shortened = true;
    result = file_->Truncate(newLength);
  }
  if (result.ok()) result = WriteCount(*file_, listedCount - 1);
  if (result.ok()) result = file_->Sync();
  if (!result.ok()) {
    // Best effort back to the old bytes; the caller hears of the first failure.
    if (shortened) {
      file_->Truncate(oldLength);
      WriteBytes(*file_, newLength, tail);
    }
    MoveBackUp(*file_, base, recordSize_, progress, buffer);
    WriteBytes(*file_, base, deleted);
    WriteBytes(*file_, 0, head);
    file_->Sync();
  }
  return result;
}

Status TableFile::Close() {
  if (!file_) return Status::Ok();
  std::unique_ptr<RawFile> file = std::move(file_);
  return file->Close();
}

}  // namespace tbl
