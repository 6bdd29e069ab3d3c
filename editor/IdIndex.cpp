/*
 * Reads and writes an integer ID of any integer kind as an int64, and keeps an in-memory copy of
 * every record's ID in row order. Build fills the copy in one pass over the file's record pieces.
 * Inserted, Removed and Changed then repeat each edit on it, but only while it is built, and
 * Forget drops it. FirstRowWith and Largest scan the whole vector.
 */
#include "editor/IdIndex.h"

#include <algorithm>

#include "schemas/FieldKinds.h"
#include "tablefile/LittleEndian.h"

namespace tbl {

std::optional<int64_t> IdAt(const FieldPlace& place, const uint8_t* record) {
  if (!IsIntegerKind(place.kind)) return std::nullopt;
  const int size = static_cast<int>(KindWidth(place.kind));
  uint64_t bits = LoadLittleEndian(record + place.offset, size);
  if (IsSignedKind(place.kind) && size < 8) {
    const uint64_t sign = uint64_t{1} << (size * 8 - 1);
    // Sign extension by flipping and then subtracting the sign bit: for an int8 byte 0xFF, (0xFF ^
    // 0x80) - 0x80 wraps to all ones, which is -1, while 0x7F gives 0xFF - 0x80 = 127.
    bits = (bits ^ sign) - sign;  // sign extension
  }
  return static_cast<int64_t>(bits);
}

bool PutId(const FieldPlace& place, int64_t id, uint8_t* record) {
  if (!IsIntegerKind(place.kind)) return false;
  const int size = static_cast<int>(KindWidth(place.kind));
  if (size < 8) {
    const int bits = size * 8;
    // A 64-bit kind skips this check because every int64 is either its value or its bit pattern;
    // int16 takes -32768 to 32767, and uint16 takes 0 to 65535.
    const bool fits = IsSignedKind(place.kind)
                          ? id >= -(int64_t{1} << (bits - 1)) && id < (int64_t{1} << (bits - 1))
                          : id >= 0 && id < (int64_t{1} << bits);
    if (!fits) return false;
  }
  StoreLittleEndian(static_cast<uint64_t>(id), size, record + place.offset);
  return true;
}

Status IdIndex::Build(TableFile* file, const FieldPlace& place, int64_t rows) {
  Forget();
  std::vector<int64_t> ids;
  ids.reserve(static_cast<size_t>(rows));
  const uint32_t size = file->recordSize();
  int64_t count = 0;
  Status listed = file->ListRecordPieces(
      [&](int64_t, int64_t records, const uint8_t* bytes) {
        // Takes no more than `rows` IDs even when the file yields more records, and a place that
        // is not an integer field records 0 for each record.
        for (int64_t i = 0; i < records && static_cast<int64_t>(ids.size()) < rows; ++i) {
          ids.push_back(IdAt(place, bytes + i * size).value_or(0));
        }
      },
      &count);
  if (!listed.ok()) return listed;
  // Forget has already run, so on any failure the index stays unbuilt and the updates that follow
  // are ignored.
  if (static_cast<int64_t>(ids.size()) != rows) {
    return Status::Failure(StatusCode::kRowsOutOfStep);
  }
  ids_ = std::move(ids);
  built_ = true;
  return Status::Ok();
}

void IdIndex::Forget() {
  ids_.clear();
  // Frees the buffer as well, which is 8 bytes per record.
  ids_.shrink_to_fit();
  built_ = false;
}

void IdIndex::Inserted(int64_t row, int64_t id) {
  // `row` must run from 0 to the current count; it is the position the new record takes.
  if (built_) ids_.insert(ids_.begin() + row, id);
}

void IdIndex::Removed(int64_t row) {
  if (built_) ids_.erase(ids_.begin() + row);
}

void IdIndex::Changed(int64_t row, int64_t id) {
  if (built_) ids_[static_cast<size_t>(row)] = id;
}

std::optional<int64_t> IdIndex::FirstRowWith(int64_t id, int64_t except) const {
  for (size_t row = 0; row < ids_.size(); ++row) {
    if (ids_[row] == id && static_cast<int64_t>(row) != except) return static_cast<int64_t>(row);
  }
  return std::nullopt;
}

std::optional<int64_t> IdIndex::Largest() const {
  if (ids_.empty()) return std::nullopt;
  return *std::max_element(ids_.begin(), ids_.end());
}

}  // namespace tbl
