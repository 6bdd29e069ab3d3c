// The operating-system file underneath a table file. One backend per
// platform (RawFilePosix.cpp, RawFileWin32.cpp); tests wrap it to inject
// failures. Every call reports failure as a Status whose reason names what
// went wrong in the operator's language (file in use, disk full, ...).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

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
  // Reads up to `length` bytes at `offset`; *got is less than `length` only
  // at the end of the file.
  virtual Status ReadAt(uint64_t offset, void* buffer, size_t length, size_t* got) = 0;
  // Writes all `length` bytes at `offset`, or fails.
  virtual Status WriteAt(uint64_t offset, const void* buffer, size_t length) = 0;
  // Sets the file's length: grows with zero bytes or cuts off the rest.
  virtual Status Truncate(uint64_t length) = 0;
  // Returns once every write so far has reached the storage device.
  virtual Status Sync() = 0;
  // Releases the file (and its lock). Further calls fail.
  virtual Status Close() = 0;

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

// Opens the existing file at `path` (UTF-8). Fails, naming the reason, when
// the file is missing, not accessible, or (ReadWrite) held by another writer.
Status OpenRawFile(const std::string& path, Access access, std::unique_ptr<RawFile>* file);

}  // namespace tbl
