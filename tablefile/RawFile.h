// An open file, as Env hands it out: reads and writes at positions, length,
// flush, close. One implementation per platform backend; tests wrap it to
// inject failures (tests/support/FaultyEnv.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "tablefile/Status.h"

namespace tbl {

enum class Access {
  // Read and write; the file must exist (never created). Excludes every
  // other writer for as long as it is open; readers stay welcome.
  ReadWrite,
  // Read only, takes no lock, so it works while an editor holds the file.
  ReadOnly,
};

class RawFile {
 public:
  virtual ~RawFile() = default;

  // Current length of the file in bytes.
  virtual Status Size(uint64_t* size) = 0;
  // How many names (hard links) the file has.
  virtual Status Links(uint64_t* links) = 0;
  // Reads up to `length` bytes at `offset`; *got is less than `length` only
  // at the end of the file.
  virtual Status ReadAt(uint64_t offset, void* buffer, size_t length, size_t* got) = 0;
  // Writes all `length` bytes at `offset`, or fails.
  virtual Status WriteAt(uint64_t offset, const void* buffer, size_t length) = 0;
  // Sets the file's length: grows with zero bytes or cuts off the rest.
  virtual Status Truncate(uint64_t length) = 0;
  // Returns once every write so far has reached the storage device.
  virtual Status Sync() = 0;

  // Uncached writes keep to blocks of this size: their position, their
  // length and the address of their bytes are all multiples of it.
  static constexpr size_t kUncachedBlock = 4096;
  // Has the writes that follow go to the storage device past the system's
  // cache, where the platform and the file system allow it; *uncached says
  // whether they do. How a large new file is written without the cost of
  // filling memory with its pages, which nobody has asked to read. The
  // caller must then keep its writes to kUncachedBlock; a write the system
  // still refuses for its alignment is made through the cache instead, as
  // are all after it. Nothing else changes: Sync is still what makes the
  // writes durable.
  virtual Status WriteUncached(bool* uncached) {
    *uncached = false;
    return Status::Ok();
  }
  // Releases the file (and its lock). Further calls fail with kClosed.
  virtual Status Close() = 0;

  // Copies the `length` bytes at `from` in this file to `to` in `target`
  // (another open file of the same backend), ascending, or fails; a file
  // that ends before `from + length` fails with kShortRead. Where the
  // system copies between files itself, the bytes never pass through this
  // program.
  virtual Status CopyTo(uint64_t from, RawFile& target, uint64_t to, uint64_t length) = 0;

  // Byte-range locks on single bytes far beyond the end of any table (no
  // data is ever there): how readers and the writer of one table take turns.
  // A lock belongs to this open file, not to the process, so two opens of
  // one file in one program exclude each other as two programs do. Never
  // waits: *taken is false when another open file holds a lock that
  // conflicts. Exclusive needs a ReadWrite open. Where the file system has
  // no such locks, *taken is true and readers and writer go uncoordinated.
  virtual Status TryLockByte(uint64_t offset, bool exclusive, bool* taken) = 0;
  // Releases the lock this open file holds on the byte at `offset`.
  virtual Status UnlockByte(uint64_t offset) = 0;
};

// CopyTo through a buffer of this program: reads and writes in pieces of a
// few megabytes, ascending, so that within one file a copy to a lower
// position never reads a byte it has already overwritten.
Status CopyThroughBuffer(RawFile& source, uint64_t from, RawFile& target, uint64_t to,
                         uint64_t length);

}  // namespace tbl
