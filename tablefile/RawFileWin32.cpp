// RawFile on Windows: a file handle whose share mode is the writer lock
// (a ReadWrite open shares reading only, so no second writer gets in).
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "tablefile/RawFile.h"
#include "tablefile/RawFileOpen.h"
#include "tablefile/SystemError.h"
#include "tablefile/WidePath.h"

namespace tbl {
namespace {

// Largest amount handed to one ReadFile or WriteFile call.
constexpr size_t kMaxTransfer = size_t{1} << 30;
// Offsets are kept within the signed 64-bit range. Truncate hands a length of this size to
// SetFilePointerEx as a LONGLONG, so anything larger would turn negative.
constexpr uint64_t kMaxOffset = static_cast<uint64_t>(INT64_MAX);

// The test is true when both the offset and the end offset+length stay within kMaxOffset.
// Comparing length with kMaxOffset - offset avoids computing a sum that could wrap. For example,
// offset kMaxOffset-10 with length 11 gives 11 > 10, so it is refused.
bool FitsOffset(uint64_t offset, size_t length) {
  return offset <= kMaxOffset && length <= kMaxOffset - offset;
}

// Splits a 64-bit file position into the two DWORD halves of an OVERLAPPED. For example, offset
// 0x100000010 gives Offset 0x10 and OffsetHigh 1. Passing it to ReadFile, WriteFile or LockFileEx
// makes the call act at that position rather than at the handle's file pointer.
OVERLAPPED At(uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// Writes all `length` bytes to `handle`: at `offset` when there is one,
// else after what was written before (a stream). A call that writes
// nothing fails rather than loop for ever.
Status WriteAll(HANDLE handle, const void* buffer, size_t length, std::optional<uint64_t> offset) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  size_t done = 0;
  while (done < length) {
    // Capping at kMaxTransfer keeps the DWORD cast from cutting the count. For example, with 3 GiB
    // left this call asks for 1 GiB and the loop takes the rest in later passes.
    auto want = static_cast<DWORD>(std::min(length - done, kMaxTransfer));
    // Positioned writes get a fresh OVERLAPPED for offset+done on each pass. Stream writes pass no
    // OVERLAPPED, so each write lands at the handle's own position, after the previous one.
    OVERLAPPED at = offset ? At(*offset + done) : OVERLAPPED{};
    DWORD n = 0;
    if (!WriteFile(handle, bytes + done, want, &n, offset ? &at : nullptr)) {
      return LastSystemError();
    }
    // Without this check, a WriteFile call that succeeds but moves no bytes would keep the loop
    // spinning with done unchanged.
    if (n == 0) return Status::Failure(StatusCode::kWriteStalled);
    done += n;
  }
  return Status::Ok();
}

// Closes `*handle` once: a second Close() reports the file closed. The
// handle is gone even when CloseHandle reports an error.
Status CloseOnce(HANDLE* handle) {
  if (*handle == INVALID_HANDLE_VALUE) return Status::Failure(StatusCode::kClosed);
  HANDLE closing = *handle;
  *handle = INVALID_HANDLE_VALUE;
  if (!CloseHandle(closing)) return LastSystemError();
  return Status::Ok();
}

// Wraps a handle to a disk file. Every method first checks handle_ and answers kClosed once
// Close() has run. Byte locks are one-byte LockFileEx ranges on the same handle.
class Win32File final : public RawFile {
 public:
  explicit Win32File(HANDLE handle) : handle_(handle) {}
  // Closing here means a handle is never leaked when the owner drops the object without calling
  // Close(). Any error from CloseHandle is lost.
  ~Win32File() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);  // owner skipped Close()
  }

  Status Size(uint64_t* size) override {
    if (handle_ == INVALID_HANDLE_VALUE) return Status::Failure(StatusCode::kClosed);
    LARGE_INTEGER length;
    if (!GetFileSizeEx(handle_, &length)) return LastSystemError();
    *size = static_cast<uint64_t>(length.QuadPart);
    return Status::Ok();
  }

  Status Links(uint64_t* links) override {
    if (handle_ == INVALID_HANDLE_VALUE) return Status::Failure(StatusCode::kClosed);
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle_, &info)) return LastSystemError();
    *links = info.nNumberOfLinks;
    return Status::Ok();
  }

  Status ReadAt(uint64_t offset, void* buffer, size_t length, size_t* got) override {
    *got = 0;
    if (handle_ == INVALID_HANDLE_VALUE) return Status::Failure(StatusCode::kClosed);
    if (!FitsOffset(offset, length)) return Status::Failure(StatusCode::kOffsetTooLarge);
    auto* bytes = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < length) {
      auto want = static_cast<DWORD>(std::min(length - done, kMaxTransfer));
      // Each piece is read at its own position, offset+done. This is why a short read does not
      // need any seeking before the next call.
      OVERLAPPED at = At(offset + done);
      DWORD n = 0;
      if (!ReadFile(handle_, bytes + done, want, &n, &at)) {
        DWORD error = GetLastError();
        // Reading at or past the end can fail with ERROR_HANDLE_EOF. That is treated as end of
        // file, not as an error, so *got keeps what was read. For example, in a 100-byte file
        // ReadAt(90, buf, 20) gets 10 bytes, then hits the end at offset 100 and reports got=10.
        if (error == ERROR_HANDLE_EOF) break;
        return SystemError(error);
      }
      if (n == 0) break;  // end of file
      done += n;
    }
    *got = done;
    return Status::Ok();
  }

  Status WriteAt(uint64_t offset, const void* buffer, size_t length) override {
    if (handle_ == INVALID_HANDLE_VALUE) return Status::Failure(StatusCode::kClosed);
    if (!FitsOffset(offset, length)) return Status::Failure(StatusCode::kOffsetTooLarge);
    return WriteAll(handle_, buffer, length, offset);
  }

  // SetEndOfFile cuts or extends the file at the handle's current pointer, so the pointer has to
  // be moved to length first.
  Status Truncate(uint64_t length) override {
    if (handle_ == INVALID_HANDLE_VALUE) return Status::Failure(StatusCode::kClosed);
    // This check keeps the LONGLONG cast below non-negative.
    if (length > kMaxOffset) return Status::Failure(StatusCode::kOffsetTooLarge);
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(length);
    if (!SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN)) return LastSystemError();
    if (!SetEndOfFile(handle_)) return LastSystemError();
    return Status::Ok();
  }

  Status Sync() override {
    if (handle_ == INVALID_HANDLE_VALUE) return Status::Failure(StatusCode::kClosed);
    // FlushFileBuffers returns once the system has written this file's cached data to the device.
    if (!FlushFileBuffers(handle_)) return LastSystemError();
    return Status::Ok();
  }

  // LOCKFILE_FAIL_IMMEDIATELY means the call never waits. Without LOCKFILE_EXCLUSIVE_LOCK the lock
  // is shared. A byte held by someone else yields Ok with *taken false, so callers can tell "busy"
  // from a real failure.
  Status TryLockByte(uint64_t offset, bool exclusive, bool* taken) override {
    *taken = false;
    if (handle_ == INVALID_HANDLE_VALUE) return Status::Failure(StatusCode::kClosed);
    if (!FitsOffset(offset, 1)) return Status::Failure(StatusCode::kOffsetTooLarge);
    OVERLAPPED at = At(offset);
    DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (!LockFileEx(handle_, flags, 0, 1, 0, &at)) {
      DWORD error = GetLastError();
      // Both of these errors are reported as "not taken" rather than as failures.
      if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return Status::Ok();
      return SystemError(error);
    }
    *taken = true;
    return Status::Ok();
  }

  Status UnlockByte(uint64_t offset) override {
    if (handle_ == INVALID_HANDLE_VALUE) return Status::Failure(StatusCode::kClosed);
    OVERLAPPED at = At(offset);
    // UnlockFileEx releases the one-byte range that TryLockByte took at the same offset. The range
    // has to match the locked one exactly.
    if (!UnlockFileEx(handle_, 0, 1, 0, &at)) return LastSystemError();
    return Status::Ok();
  }

  Status Close() override { return CloseOnce(&handle_); }

  Status CopyTo(uint64_t from, RawFile& target, uint64_t to, uint64_t length) override {
    // Copies through a buffer for every target, so the target can be any kind of RawFile.
    return CopyThroughBuffer(*this, from, target, to, length);
  }

 private:
  HANDLE handle_;
};

// What is no regular file (or whatever a device name leads to), written as
// a stream of bytes (Env::OpenStream): each write goes after the one before.
class Win32Stream final : public RawFile {
 public:
  explicit Win32Stream(HANDLE handle) : handle_(handle) {}
  ~Win32Stream() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }

  Status Size(uint64_t* size) override {
    if (handle_ == INVALID_HANDLE_VALUE) return Status::Failure(StatusCode::kClosed);
    LARGE_INTEGER length;
    *size = GetFileSizeEx(handle_, &length) ? static_cast<uint64_t>(length.QuadPart) : 0;
    return Status::Ok();
  }

  Status Links(uint64_t*) override { return Refused(); }

  Status ReadAt(uint64_t, void*, size_t, size_t* got) override {
    *got = 0;
    return Refused();
  }

  // The offset is ignored: stream bytes always follow the ones written before them.
  Status WriteAt(uint64_t, const void* buffer, size_t length) override {
    if (handle_ == INVALID_HANDLE_VALUE) return Status::Failure(StatusCode::kClosed);
    return WriteAll(handle_, buffer, length, std::nullopt);
  }

  Status Truncate(uint64_t) override { return Refused(); }

  Status Sync() override {
    if (handle_ == INVALID_HANDLE_VALUE) return Status::Failure(StatusCode::kClosed);
    // Only a file on a disk keeps bytes to flush; flushing a pipe would
    // wait for its reader.
    if (GetFileType(handle_) != FILE_TYPE_DISK) return Status::Ok();
    if (!FlushFileBuffers(handle_)) return LastSystemError();
    return Status::Ok();
  }

  Status TryLockByte(uint64_t, bool, bool* taken) override {
    *taken = false;
    return Refused();
  }

  Status UnlockByte(uint64_t) override { return Refused(); }

  Status Close() override { return CloseOnce(&handle_); }

  Status CopyTo(uint64_t, RawFile&, uint64_t, uint64_t) override { return Refused(); }

 private:
  // All the operations a stream cannot do share this answer. It is kClosed after Close(), and
  // otherwise kNotRegular.
  Status Refused() const {
    return Status::Failure(handle_ == INVALID_HANDLE_VALUE ? StatusCode::kClosed
                                                           : StatusCode::kNotRegular);
  }

  HANDLE handle_;
};

// Converts the UTF-8 path to UTF-16 and opens it with the given access, sharing and disposition.
// The share mode is what acts as the writer lock: while one handle is open, another open whose
// access or sharing clashes with it fails with the system error.
Status OpenHandle(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                  std::unique_ptr<RawFile>* file) {
  std::wstring wide;
  if (Status converted = WidePath(path, &wide); !converted.ok()) return converted;
  HANDLE handle = CreateFileW(wide.c_str(), access, share, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastSystemError();
  // Devices, pipes and consoles are no table files.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    // The handle is closed before returning, so a refused device or pipe does not stay open.
    CloseHandle(handle);
    return Status::Failure(StatusCode::kNotRegular);
  }
  *file = std::make_unique<Win32File>(handle);
  return Status::Ok();
}

}  // namespace

// A ReadWrite open shares only reading, so no second writer and no delete or rename gets in while
// it is held. A read-only open shares reading, writing and deleting, so it never keeps a writer
// out or blocks a rename over the file.
Status OpenRawFile(const std::string& path, Access access, std::unique_ptr<RawFile>* file) {
  if (access == Access::ReadWrite) {
    return OpenHandle(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, file);
  }
  return OpenHandle(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    OPEN_EXISTING, file);
}

// CREATE_NEW fails when the name already exists, which makes the creation exclusive.
Status CreateNewRawFile(const std::string& path, std::unique_ptr<RawFile>* file) {
  // Delete sharing lets a finished file be renamed while it is still open.
  return OpenHandle(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    CREATE_NEW, file);
}

// Folders are refused up front with kNotRegular. A path that cannot be looked up passes this
// check, and CreateFileW with OPEN_EXISTING then fails with the system's own error. Read and write
// sharing leave other writers of the same pipe or device room. Whatever opens becomes a
// Win32Stream, with no check of its type.
Status OpenRawStream(const std::string& path, std::unique_ptr<RawFile>* file) {
  std::wstring wide;
  if (Status converted = WidePath(path, &wide); !converted.ok()) return converted;
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return Status::Failure(StatusCode::kNotRegular);
  }
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastSystemError();
  *file = std::make_unique<Win32Stream>(handle);
  return Status::Ok();
}

}  // namespace tbl
