// Writing a new file front to back in large pieces that start and end on
// RawFile::kUncachedBlock boundaries: so that a file large enough to fill
// one piece can be written past the system's cache (RawFile::WriteUncached),
// which spares the system finding memory for pages nobody has asked to read.
// Smaller files are written through the cache, in one write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "tablefile/PieceMemory.h"
#include "tablefile/RawFile.h"
#include "tablefile/Status.h"

namespace tbl {

class BlockWriter {
 public:
  // A new file of this size or more is written past the cache.
  static constexpr size_t kPieceBytes = size_t{4} << 20;

  // Writes into `file` (new and empty, outliving the writer) from offset
  // 0. At most `likely` bytes are expected (fewer pieces of memory for a
  // small file); Room may be asked for up to `largestRoom` bytes at once.
  BlockWriter(RawFile& file, uint64_t likely, size_t largestRoom);
  ~BlockWriter();
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  // Where the next `n` (at most largestRoom) bytes of the file go: written
  // there, they are added by Added(n). The bytes there are not zeroed.
  uint8_t* Room([[maybe_unused]] size_t n) { return buffer_.get() + used_; }
  // Adds the `n` bytes written at Room: the file grows by them, and whole
  // pieces go out as they fill.
  Status Added(size_t n) {
    used_ += n;
    return used_ < piece_ ? Status::Ok() : WritePieces();
  }
  // Copies `n` bytes in, as Room and Added would.
  Status Append(const void* bytes, size_t n);

  // Writes what is left, then puts `head` (its `headBytes`, at most one
  // block) over the first bytes of the file, and cuts the file back to its
  // length when the last block was written whole. The file is then
  // complete, but not yet flushed.
  Status Finish(const void* head = nullptr, size_t headBytes = 0);

 private:
  Status WritePieces();

  RawFile& file_;
  size_t piece_;
  PieceMemory buffer_;                     // the file from written_ on
  std::unique_ptr<uint8_t[]> firstBlock_;  // kept for Finish's head
  uint64_t written_ = 0;
  size_t used_ = 0;
  bool uncached_ = false;
};

}  // namespace tbl
