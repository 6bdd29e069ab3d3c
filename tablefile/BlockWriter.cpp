/*
 * Streams bytes to a RawFile in whole blocks. Append copies bytes into a piece-sized buffer,
 * WritePieces sends the whole blocks and moves the remainder to the front, and Finish writes the
 * zero-padded tail and then puts the head over the start of the file.
 */
#include "tablefile/BlockWriter.h"

#include <algorithm>
#include <cstring>

namespace tbl {
namespace {

constexpr size_t kBlock = RawFile::kUncachedBlock;

size_t RoundUpToBlock(size_t bytes) { return (bytes + kBlock - 1) / kBlock * kBlock; }

}  // namespace

// piece_ is the smallest multiple of the block size above likely, capped at kPieceBytes. With a
// block size B, a likely of 2.5B gives 3B, and a likely of exactly 3B gives 4B because of the +1.
BlockWriter::BlockWriter(RawFile& file, uint64_t likely, size_t largestRoom)
    : file_(file),
      piece_(static_cast<size_t>(std::min<uint64_t>(
          kPieceBytes,
          RoundUpToBlock(static_cast<size_t>(std::min<uint64_t>(likely, kPieceBytes) + 1))))),
      // A piece, the room that crosses its end, and the padding of the last
      // block.
      buffer_(AllocatePieceMemory(piece_ + RoundUpToBlock(largestRoom))) {}

// The default destructor writes nothing, so any bytes still buffered are lost unless Finish has
// run.
BlockWriter::~BlockWriter() = default;

Status BlockWriter::Append(const void* bytes, size_t n) {
  const auto* from = static_cast<const uint8_t*>(bytes);
  while (n > 0) {
    const size_t part = std::min(n, piece_ - used_);
    std::memcpy(Room(part), from, part);
    if (Status added = Added(part); !added.ok()) return added;
    from += part;
    n -= part;
  }
  return Status::Ok();
}

// The first flush copies block 0 into firstBlock_ for Finish, and only when piece_ reached the cap
// does it let WriteUncached fill uncached_.
Status BlockWriter::WritePieces() {
  if (written_ == 0) {
    if (piece_ == kPieceBytes) {
      if (Status asked = file_.WriteUncached(&uncached_); !asked.ok()) return asked;
    }
    firstBlock_.reset(new uint8_t[kBlock]);
    std::memcpy(firstBlock_.get(), buffer_.get(), kBlock);
  }
  const size_t whole = used_ / kBlock * kBlock;
  if (Status put = file_.WriteAt(written_, buffer_.get(), whole); !put.ok()) return put;
  written_ += whole;
  used_ -= whole;
  std::memmove(buffer_.get(), buffer_.get() + whole, used_);
  return Status::Ok();
}

// For example, when uncached, a used_ of B+10 is padded to 2B and written, and the file is then
// cut back to written_+B+10. headBytes must not exceed one block.
Status BlockWriter::Finish(const void* head, size_t headBytes) {
  if (written_ == 0 && headBytes > 0) std::memcpy(buffer_.get(), head, headBytes);
  // Uncached, the last block is written whole and the file cut back after.
  const size_t tail = uncached_ ? RoundUpToBlock(used_) : used_;
  std::memset(buffer_.get() + used_, 0, tail - used_);
  if (tail > 0) {
    if (Status put = file_.WriteAt(written_, buffer_.get(), tail); !put.ok()) return put;
  }
  if (written_ > 0 && headBytes > 0) {
    std::memcpy(firstBlock_.get(), head, headBytes);
    std::memcpy(buffer_.get(), firstBlock_.get(), kBlock);
    if (Status put = file_.WriteAt(0, buffer_.get(), kBlock); !put.ok()) return put;
  }
  if (tail > used_) return file_.Truncate(written_ + used_);
  return Status::Ok();
}

}  // namespace tbl
