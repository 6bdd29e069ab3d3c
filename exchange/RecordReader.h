// Reading a table file for a comparison or a merge of its versions: whole
// records in large blocks, and the IDs of records sorted for matching them
// by ID. Shared by the comparison (TableDiff.cpp) and the merge
// (TableMerge.cpp); nothing outside exchange/ uses it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tablefile/Env.h"
#include "tablefile/RawFile.h"
#include "tablefile/Status.h"
#include "tablefile/TableFile.h"

namespace tbl::versions {

inline constexpr size_t kChunkBytes = 1 << 18;

// A table file read by whole records in large blocks. Get(i) streams while
// the indices asked for rise one by one or skip a few; an index out of that
// order costs one read of its own record, so neither a file in another order
// nor a few records far apart are read a whole block per record.
class RecordReader {
 public:
  RecordReader() = default;
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;
  ~RecordReader() {
    if (guard_) guard_->EndRead();
  }

  // Lets go of the reader's hold and closes the file; a failure to do so
  // names the file.
  Status Finish() {
    file_.reset();
    if (!guard_) return Status::Ok();
    guard_->EndRead();
    Status closed = guard_->Close();
    guard_.reset();
    return closed.In(StatusStep::kReadFile, path_);
  }

  // Reads as a reader: waits for a change in progress and holds the
  // table's shared lock until it is destroyed or finished, so that no change
  // happens meanwhile; a journal left beside it is rolled back first, or
  // refused, as by every reader.
  Status Open(Env* env, const std::string& path, uint32_t recordSize) {
    path_ = path;
    recordSize_ = recordSize;
    Status guarded = TableFile::Open(env, path, recordSize, Access::ReadOnly, &guard_);
    if (!guarded.ok()) return guarded.In(StatusStep::kOpenFile, path);
    if (Status held = guard_->BeginRead(); !held.ok()) {
      guard_.reset();
      return held.In(StatusStep::kReadFile, path);
    }
    Status opened = env->OpenFile(path, Access::ReadOnly, &file_);
    if (!opened.ok()) return opened.In(StatusStep::kOpenFile, path);
    uint64_t size = 0;
    if (Status sized = file_->Size(&size); !sized.ok()) return Failed(sized);
    count_ = size < 4 ? 0 : static_cast<int64_t>((size - 4) / recordSize);
    perChunk_ = std::max<int64_t>(1, static_cast<int64_t>(kChunkBytes / recordSize));
    return Status::Ok();
  }

  int64_t count() const { return count_; }

  // Record i (< count()); valid until the next call.
  Status Get(int64_t i, const uint8_t** record) {
    if ((*record = Held(i))) return Status::Ok();
    return Fetch(i, record);
  }

  // Get for an index that Held has just not found.
  Status Fetch(int64_t i, const uint8_t** record) {
    // Read on in blocks when i lies just past the block, or after a run of
    // records asked for one after another; else read it alone.
    bool ahead = i >= first_ + loaded_ && i < first_ + loaded_ + kNear;
    if (!ahead && streak_ < kStreak) return ReadSingle(i, record);
    if (Status s = Load(i); !s.ok()) return s;
    *record = chunk_.data();
    return Status::Ok();
  }

  // Record i if the block at hand holds it, else nullptr. Counts it in the
  // run of indices asked for one after another either way.
  const uint8_t* Held(int64_t i) {
    streak_ = i == last_ + 1 ? streak_ + 1 : 0;
    last_ = i;
    if (i < first_ || i >= first_ + loaded_) return nullptr;
    return chunk_.data() + static_cast<size_t>(i - first_) * recordSize_;
  }

  // The block of records from `first` on: *records of them at *data.
  Status Block(int64_t first, const uint8_t** data, int64_t* records) {
    if (Status s = Load(first); !s.ok()) return s;
    *data = chunk_.data();
    *records = loaded_;
    return Status::Ok();
  }

  // Starts again as if nothing had been read.
  void Rewind() {
    first_ = 0;
    loaded_ = 0;
    last_ = -1;
    streak_ = 0;
  }

 private:
  uint64_t Offset(int64_t i) const { return 4 + static_cast<uint64_t>(i) * recordSize_; }

  static constexpr int kStreak = 16;
  static constexpr int64_t kNear = 64;

  Status ReadSingle(int64_t i, const uint8_t** record) {
    single_.resize(recordSize_);
    if (Status s = ReadAll(Offset(i), single_.data(), recordSize_); !s.ok()) return s;
    *record = single_.data();
    return Status::Ok();
  }

  Status Load(int64_t first) {
    int64_t records = std::min(perChunk_, count_ - first);
    chunk_.resize(static_cast<size_t>(records) * recordSize_);
    first_ = first;
    loaded_ = 0;
    if (Status s = ReadAll(Offset(first), chunk_.data(), chunk_.size()); !s.ok()) return s;
    loaded_ = records;
    return Status::Ok();
  }

  Status ReadAll(uint64_t offset, uint8_t* buffer, size_t length) {
    while (length > 0) {
      size_t got = 0;
      Status read = file_->ReadAt(offset, buffer, length, &got);
      if (!read.ok()) return Failed(read);
      if (got == 0) return Failed(Status::Failure(StatusCode::kShortRead));
      offset += got;
      buffer += got;
      length -= got;
    }
    return Status::Ok();
  }

  Status Failed(const Status& s) const { return s.In(StatusStep::kReadFile, path_); }

  std::string path_;
  std::unique_ptr<RawFile> file_;
  // Holds the shared lock (EndRead() without a hold does nothing).
  std::unique_ptr<TableFile> guard_;
  uint32_t recordSize_ = 0;
  int64_t count_ = 0;
  int64_t perChunk_ = 1;
  int64_t first_ = 0;
  int64_t loaded_ = 0;
  int64_t last_ = -1;  // the index asked for last
  int streak_ = 0;     // how many indices before it rose one by one
  std::vector<uint8_t> chunk_;
  std::vector<uint8_t> single_;
};

// An old record's ID and index; the index's top bit marks it as matched.
struct IdEntry {
  int32_t id;
  uint32_t index;
};
inline constexpr uint32_t kTaken = 0x80000000u;

inline bool Taken(const IdEntry& e) { return (e.index & kTaken) != 0; }

// The records of `reader` from `from` on as (ID, index), sorted by ID and
// then index, read once front to back: 8 bytes a record.
Status ReadIds(RecordReader& reader, uint32_t recordSize, int64_t from,
               std::vector<IdEntry>* entries);

}  // namespace tbl::versions
