// RawFile on POSIX: a file descriptor, with flock() as the writer lock.
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#endif

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <optional>

#include "tablefile/RawFile.h"
#include "tablefile/RawFileOpen.h"
#include "tablefile/SystemError.h"

namespace tbl {
namespace {

static_assert(sizeof(off_t) >= 8, "table files of 2 GiB and more need a 64-bit off_t");

// Largest amount handed to one read or write call (Linux moves at most
// about 2 GiB per call anyway).
constexpr size_t kMaxTransfer = size_t{1} << 30;

// A copy between files goes in pieces of this size.
constexpr size_t kCopyPiece = size_t{32} << 20;

bool FitsOffset(uint64_t offset, size_t length) {
  constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<off_t>::max());
  return offset <= kMax && length <= kMax - offset;
}

// Writes all `length` bytes to `fd`: at `offset` when there is one, else
// after what was written before (a stream). Interrupted calls are retried;
// a call that writes nothing fails rather than loop for ever.
Status WriteAll(int fd, const void* buffer, size_t length, std::optional<uint64_t> offset) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  size_t done = 0;
  while (done < length) {
    size_t want = std::min(length - done, kMaxTransfer);
    ssize_t n = offset ? ::pwrite(fd, bytes + done, want, static_cast<off_t>(*offset + done))
                       : ::write(fd, bytes + done, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastSystemError();
    }
    if (n == 0) return Status::Failure(StatusCode::kWriteStalled);
    done += static_cast<size_t>(n);
  }
  return Status::Ok();
}

// Closes `*fd` once: a second Close() reports the file closed. The
// descriptor is gone even when close() reports an error.
Status CloseOnce(int* fd) {
  if (*fd < 0) return Status::Failure(StatusCode::kClosed);
  int closing = *fd;
  *fd = -1;
  if (::close(closing) != 0) return LastSystemError();
  return Status::Ok();
}

// The open flag of writes past the cache, where the system has one.
#ifdef O_DIRECT
constexpr int kUncachedFlag = O_DIRECT;
#else
constexpr int kUncachedFlag = 0;
#endif

class PosixFile final : public RawFile {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);  // the owner did not call Close(); nothing left to report to
  }

  Status Size(uint64_t* size) override {
    if (fd_ < 0) return Status::Failure(StatusCode::kClosed);
    struct stat st;
    if (::fstat(fd_, &st) != 0) return LastSystemError();
    *size = static_cast<uint64_t>(st.st_size);
    return Status::Ok();
  }

  Status Links(uint64_t* links) override {
    if (fd_ < 0) return Status::Failure(StatusCode::kClosed);
    struct stat st;
    if (::fstat(fd_, &st) != 0) return LastSystemError();
    *links = static_cast<uint64_t>(st.st_nlink);
    return Status::Ok();
  }

  Status ReadAt(uint64_t offset, void* buffer, size_t length, size_t* got) override {
    *got = 0;
    if (fd_ < 0) return Status::Failure(StatusCode::kClosed);
    if (!FitsOffset(offset, length)) return Status::Failure(StatusCode::kOffsetTooLarge);
    auto* bytes = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < length) {
      size_t want = std::min(length - done, kMaxTransfer);
      ssize_t n = ::pread(fd_, bytes + done, want, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return LastSystemError();
      }
      if (n == 0) break;  // end of file
      done += static_cast<size_t>(n);
    }
    *got = done;
    return Status::Ok();
  }

  Status WriteAt(uint64_t offset, const void* buffer, size_t length) override {
    if (fd_ < 0) return Status::Failure(StatusCode::kClosed);
    if (!FitsOffset(offset, length)) return Status::Failure(StatusCode::kOffsetTooLarge);
    Status written = WriteAll(fd_, buffer, length, offset);
    if (uncached_ && written.errorNumber() == EINVAL) {
      // The file system wants other blocks than the caller kept to (or a
      // short write left the rest unaligned): from now on through the cache.
      int flags = ::fcntl(fd_, F_GETFL);
      if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~kUncachedFlag) != 0) {
        return LastSystemError();
      }
      uncached_ = false;
      written = WriteAll(fd_, buffer, length, offset);
    }
    return written;
  }

  Status WriteUncached(bool* uncached) override {
    *uncached = false;
    if (fd_ < 0) return Status::Failure(StatusCode::kClosed);
    if (kUncachedFlag == 0) return Status::Ok();
    int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0) return LastSystemError();
    if (::fcntl(fd_, F_SETFL, flags | kUncachedFlag) != 0) {
      // A file system that only writes through the cache says so here.
      if (errno == EINVAL) return Status::Ok();
      return LastSystemError();
    }
    uncached_ = true;
    *uncached = true;
    return Status::Ok();
  }

  Status Truncate(uint64_t length) override {
    if (fd_ < 0) return Status::Failure(StatusCode::kClosed);
    if (!FitsOffset(length, 0)) return Status::Failure(StatusCode::kOffsetTooLarge);
    while (::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
      if (errno != EINTR) return LastSystemError();
    }
    return Status::Ok();
  }

  Status Sync() override {
    if (fd_ < 0) return Status::Failure(StatusCode::kClosed);
    while (::fsync(fd_) != 0) {
      if (errno != EINTR) return LastSystemError();
    }
    return Status::Ok();
  }

  Status CopyTo(uint64_t from, RawFile& target, uint64_t to, uint64_t length) override {
    if (fd_ < 0) return Status::Failure(StatusCode::kClosed);
    if (!FitsOffset(from, length)) return Status::Failure(StatusCode::kOffsetTooLarge);
#ifdef __linux__
    // The kernel copies between two files of ours page by page, without a
    // round trip through this program's memory.
    auto* other = dynamic_cast<PosixFile*>(&target);
    if (other != nullptr && other != this && other->fd_ >= 0 && FitsOffset(to, length)) {
      auto in = static_cast<off_t>(from);
      auto out = static_cast<off_t>(to);
      uint64_t done = 0;
      uint64_t handedOn = 0;  // bytes whose writing to the device has been started
      while (done < length) {
        // The device starts writing each piece while the next is copied, so
        // that the flush afterwards has little left to wait for.
        if (done - handedOn >= kCopyPiece) {
          ::sync_file_range(other->fd_, static_cast<off_t>(to + handedOn),
                            static_cast<off_t>(done - handedOn), SYNC_FILE_RANGE_WRITE);
          handedOn = done;
        }
        size_t want = static_cast<size_t>(std::min<uint64_t>(length - done, kCopyPiece));
        ssize_t n = ::copy_file_range(fd_, &in, other->fd_, &out, want, 0);
        if (n < 0) {
          if (errno == EINTR) continue;
          // Not between these files (other file systems, old kernels): copy
          // the rest through a buffer.
          if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL) break;
          return LastSystemError();
        }
        if (n == 0) return Status::Failure(StatusCode::kShortRead);
        done += static_cast<uint64_t>(n);
      }
      if (done == length) return Status::Ok();
      return CopyThroughBuffer(*this, from + done, target, to + done, length - done);
    }
#endif
    return CopyThroughBuffer(*this, from, target, to, length);
  }

  Status TryLockByte(uint64_t offset, bool exclusive, bool* taken) override {
    return SetByteLock(offset, exclusive ? F_WRLCK : F_RDLCK, taken);
  }

  Status UnlockByte(uint64_t offset) override {
    bool taken = false;
    return SetByteLock(offset, F_UNLCK, &taken);
  }

  Status Close() override { return CloseOnce(&fd_); }

 private:
  // Open-file-description locks where the system has them (Linux): they
  // belong to this open file, as the writer lock does, and are not lost
  // when another descriptor of the same file in this process is closed.
  Status SetByteLock(uint64_t offset, short type, bool* taken) {
    *taken = false;
    if (fd_ < 0) return Status::Failure(StatusCode::kClosed);
    if (!FitsOffset(offset, 1)) return Status::Failure(StatusCode::kOffsetTooLarge);
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(offset);
    lock.l_len = 1;
#ifdef F_OFD_SETLK
    constexpr int kSetLock = F_OFD_SETLK;
#else
    constexpr int kSetLock = F_SETLK;
#endif
    while (::fcntl(fd_, kSetLock, &lock) != 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EACCES) return Status::Ok();  // held by another
      // A file system without such locks: go on without them.
      if (errno == EINVAL || errno == ENOLCK || errno == EOPNOTSUPP) break;
      return LastSystemError();
    }
    *taken = true;
    return Status::Ok();
  }

  int fd_;
  bool uncached_ = false;  // writes go past the cache
};

// What is no regular file, written as a stream of bytes (Env::OpenStream).
class PosixStream final : public RawFile {
 public:
  explicit PosixStream(int fd) : fd_(fd) {}
  ~PosixStream() override {
    if (fd_ >= 0) ::close(fd_);
  }

  Status Size(uint64_t* size) override {
    if (fd_ < 0) return Status::Failure(StatusCode::kClosed);
    struct stat st;
    if (::fstat(fd_, &st) != 0) return LastSystemError();
    *size = static_cast<uint64_t>(st.st_size);
    return Status::Ok();
  }

  Status Links(uint64_t* links) override {
    if (fd_ < 0) return Status::Failure(StatusCode::kClosed);
    struct stat st;
    if (::fstat(fd_, &st) != 0) return LastSystemError();
    *links = static_cast<uint64_t>(st.st_nlink);
    return Status::Ok();
  }

  Status ReadAt(uint64_t, void*, size_t, size_t* got) override {
    *got = 0;
    return Status::Failure(fd_ < 0 ? StatusCode::kClosed : StatusCode::kNotRegular);
  }

  Status WriteAt(uint64_t, const void* buffer, size_t length) override {
    if (fd_ < 0) return Status::Failure(StatusCode::kClosed);
    return WriteAll(fd_, buffer, length, std::nullopt);
  }

  Status Truncate(uint64_t) override {
    return Status::Failure(fd_ < 0 ? StatusCode::kClosed : StatusCode::kNotRegular);
  }

  Status CopyTo(uint64_t, RawFile&, uint64_t, uint64_t) override {
    return Status::Failure(fd_ < 0 ? StatusCode::kClosed : StatusCode::kNotRegular);
  }

  Status Sync() override {
    if (fd_ < 0) return Status::Failure(StatusCode::kClosed);
    while (::fsync(fd_) != 0) {
      if (errno == EINTR) continue;
      // Pipes, terminals and most devices keep nothing to flush.
      if (errno == EINVAL || errno == EROFS || errno == ENOTSUP) break;
      return LastSystemError();
    }
    return Status::Ok();
  }

  Status TryLockByte(uint64_t, bool, bool* taken) override {
    *taken = false;
    return Status::Failure(fd_ < 0 ? StatusCode::kClosed : StatusCode::kNotRegular);
  }

  Status UnlockByte(uint64_t) override {
    return Status::Failure(fd_ < 0 ? StatusCode::kClosed : StatusCode::kNotRegular);
  }

  Status Close() override { return CloseOnce(&fd_); }

 private:
  int fd_;
};

// Closes `fd` after a failed step of opening it, keeping the step's error.
Status Abandon(int fd, Status failure) {
  ::close(fd);
  return failure;
}

// Refuses descriptors that do not name a regular file (folders, devices,
// pipes): a table file is always a regular file.
Status CheckRegular(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return LastSystemError();
  if (!S_ISREG(st.st_mode)) return Status::Failure(StatusCode::kNotRegular);
  return Status::Ok();
}

// The writer lock, on the whole open file: it belongs to this open file
// and goes with its close(). Never waits.
Status TakeWriterLock(int fd) {
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) return LastSystemError();
  return Status::Ok();
}

// How often opening for writing starts again when the file was replaced
// under it, before it gives up as if another writer held it.
constexpr int kReplacedAttempts = 8;

Status OpenRawFileOnce(const std::string& path, Access access, std::unique_ptr<RawFile>* file,
                       bool* replaced) {
  // O_NONBLOCK keeps open() from waiting on a named pipe; CheckRegular then refuses it.
  int flags = (access == Access::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd;
  do {
    fd = ::open(path.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return LastSystemError();
  if (Status regular = CheckRegular(fd); !regular.ok()) return Abandon(fd, regular);
  int plain = ::fcntl(fd, F_GETFL);
  if (plain < 0 || ::fcntl(fd, F_SETFL, plain & ~O_NONBLOCK) != 0) {
    return Abandon(fd, LastSystemError());
  }
  if (access == Access::ReadWrite) {
    if (Status locked = TakeWriterLock(fd); !locked.ok()) return Abandon(fd, locked);
    // A writer that replaced the file by renaming a new one over it between
    // our open() and our lock let go of the old file, which no name leads
    // to any more: writing there would be lost. Open the new one instead.
    struct stat held;
    struct stat named;
    if (::fstat(fd, &held) != 0) return Abandon(fd, LastSystemError());
    if (::stat(path.c_str(), &named) != 0 || named.st_dev != held.st_dev ||
        named.st_ino != held.st_ino) {
      ::close(fd);
      *replaced = true;
      return Status::Ok();
    }
  }
  *file = std::make_unique<PosixFile>(fd);
  return Status::Ok();
}

}  // namespace

Status OpenRawFile(const std::string& path, Access access, std::unique_ptr<RawFile>* file) {
  for (int attempt = 0;; ++attempt) {
    bool replaced = false;
    Status opened = OpenRawFileOnce(path, access, file, &replaced);
    if (!replaced) return opened;
    // Given up as if another writer held it.
    if (attempt == kReplacedAttempts) return Status::Failure(StatusCode::kLocked);
  }
}

Status CreateNewRawFile(const std::string& path, std::unique_ptr<RawFile>* file) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return LastSystemError();
  // Nobody else knows the file yet, so the writer lock is there at once: it
  // keeps other writers out once the file is renamed into its place. A file
  // system without such locks still gets its new file.
  (void)TakeWriterLock(fd);
  *file = std::make_unique<PosixFile>(fd);
  return Status::Ok();
}

Status OpenRawStream(const std::string& path, std::unique_ptr<RawFile>* file) {
  // Neither created nor cut: a named pipe waits here for its reader, as
  // any program writing into it does.
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == EISDIR) return Status::Failure(StatusCode::kNotRegular);
    return LastSystemError();
  }
  *file = std::make_unique<PosixStream>(fd);
  return Status::Ok();
}

}  // namespace tbl
