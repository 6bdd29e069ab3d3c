// The layout of a table file, computed here and nowhere else: a signed
// 32-bit little-endian record count at offset 0, then packed records of R
// bytes (record i at 4 + i*R). The records a file holds follow from its
// length, (length - 4) / R whole records; what is left over is a partial
// tail. A file shorter than 4 bytes holds no record and no count.
#pragma once

#include <array>
#include <cstdint>

#include "tablefile/LittleEndian.h"

namespace tbl {

class TableLayout {
 public:
  // Bytes of the count field at the start of the file.
  static constexpr uint64_t kCountBytes = 4;
  // The count field is a signed 32-bit integer, so a table holds at most this many records.
  static constexpr int64_t kMaxRecords = 2147483647;

  using CountField = std::array<uint8_t, kCountBytes>;

  // `recordSize` must not be 0.
  explicit TableLayout(uint32_t recordSize) : recordSize_(recordSize) {}

  uint32_t recordSize() const { return recordSize_; }

  // Where record `index` starts.
  uint64_t RecordOffset(int64_t index) const {
    return kCountBytes + static_cast<uint64_t>(index) * recordSize_;
  }
  // The length of a file of `count` whole records and no tail.
  uint64_t FileLength(int64_t count) const { return RecordOffset(count); }
  // The number of whole records in a file of `length` bytes.
  int64_t WholeRecords(uint64_t length) const {
    if (length < kCountBytes) return 0;
    return static_cast<int64_t>((length - kCountBytes) / recordSize_);
  }
  // The bytes of a partial record at the end of a file of `length` bytes
  // (0 for a file shorter than the count field).
  uint64_t TailBytes(uint64_t length) const {
    if (length < kCountBytes) return 0;
    return (length - kCountBytes) % recordSize_;
  }

  // The count field that says `count` records.
  static CountField EncodeCount(int64_t count) {
    CountField field;
    StoreLittleEndian(static_cast<uint32_t>(static_cast<int32_t>(count)), 4, field.data());
    return field;
  }
  // The record count a count field says.
  static int32_t DecodeCount(const uint8_t* field) { return LoadInt32(field); }

 private:
  uint32_t recordSize_;
};

}  // namespace tbl
