// The door to the system on POSIX: files are descriptors (RawFilePosix.cpp),
// rename() is atomic and an fsync() of the folder makes a new name survive
// a crash. Paths are UTF-8 already and pass as they are.
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#endif

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tablefile/Env.h"
#include "tablefile/RawFileOpen.h"
#include "tablefile/SystemError.h"

namespace tbl {
namespace {

// The folder that holds `path`, used by SyncFolder: "a/b/t.tbl" gives "a/b", a bare "t.tbl" gives
// ".", and "/t.tbl" gives "/" rather than an empty string.
std::string FolderOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The three opens hand off to the shared RawFile helpers; every other call works on paths through
// stat, lstat and the standard folder and rename calls.
class PosixEnv final : public Env {
 public:
  Status OpenFile(const std::string& path, Access access, std::unique_ptr<RawFile>* file) override {
    return OpenRawFile(path, access, file);
  }

  Status CreateNewFile(const std::string& path, std::unique_ptr<RawFile>* file) override {
    return CreateNewRawFile(path, file);
  }

  Status OpenStream(const std::string& path, std::unique_ptr<RawFile>* file) override {
    return OpenRawStream(path, file);
  }

  Status KindOf(const std::string& path, PathKind* kind) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
      // ENOTDIR means some part of the path is not a folder, so nothing of that name can exist and
      // it counts as missing; any other failure, such as EACCES, is passed on.
      if (errno != ENOENT && errno != ENOTDIR) return LastSystemError();
      *kind = PathKind::kMissing;
      return Status::Ok();
    }
    *kind = S_ISREG(st.st_mode) ? PathKind::kRegular : PathKind::kOther;
    return Status::Ok();
  }

  Status FileSize(const std::string& path, uint64_t* size) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return LastSystemError();
    if (!S_ISREG(st.st_mode)) return Status::Failure(StatusCode::kNotRegular);
    *size = static_cast<uint64_t>(st.st_size);
    return Status::Ok();
  }

  Status StampOf(const std::string& path, FileStamp* stamp) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return LastSystemError();
    if (!S_ISREG(st.st_mode)) return Status::Failure(StatusCode::kNotRegular);
    stamp->size = static_cast<uint64_t>(st.st_size);
#if defined(__APPLE__)
    const struct timespec& changed = st.st_mtimespec;
#else
    const struct timespec& changed = st.st_mtim;
#endif
    // Seconds and nanoseconds folded into one count of nanoseconds, so 2 s and 5 ns become
    // 2000000005; only equality between stamps matters.
    stamp->modified = static_cast<int64_t>(changed.tv_sec) * 1000000000 + changed.tv_nsec;
    return Status::Ok();
  }

  Status RenameOver(const std::string& from, const std::string& to,
                    std::unique_ptr<RawFile> heldTarget) override {
    Status result;
    struct stat st;
    // When `to` does not exist (ENOENT), nothing is taken over and the rename still goes ahead;
    // any other stat failure stops the call before the rename.
    if (::stat(to.c_str(), &st) == 0) {
      // The new file takes over the old one's owner, group and permissions
      // (the owner first: changing it may clear set-id bits).
      if (::chown(from.c_str(), st.st_uid, st.st_gid) != 0 ||
          ::chmod(from.c_str(), st.st_mode & 07777) != 0) {
        result = LastSystemError();
      }
    } else if (errno != ENOENT) {
      result = LastSystemError();
    }
    // The rename runs only when taking over the protection succeeded, so `result` keeps the first
    // failure.
    if (result.ok() && ::rename(from.c_str(), to.c_str()) != 0) result = LastSystemError();
    // Held until the rename, so no other writer got in before it. Once the
    // rename has happened, closing the old file can change nothing that
    // matters: this program wrote nothing to it.
    if (heldTarget) {
      Status closed = heldTarget->Close();
      (void)closed;
    }
    return result;
  }

  Status RemoveFile(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return LastSystemError();
    return Status::Ok();
  }

  Status ListFolder(const std::string& path, std::vector<std::string>* names) override {
    DIR* folder = ::opendir(path.empty() ? "." : path.c_str());
    if (folder == nullptr) return LastSystemError();
    std::vector<std::string> found;
    Status result;
    for (;;) {
      // readdir returns null both at the end and on an error; only errno, cleared before each
      // call, tells the two apart.
      errno = 0;
      const dirent* entry = ::readdir(folder);
      if (entry == nullptr) {
        if (errno != 0) result = LastSystemError();
        break;
      }
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
        found.emplace_back(entry->d_name);
      }
    }
    ::closedir(folder);
    // On failure `names` is left untouched and the partial list is dropped.
    if (result.ok()) *names = std::move(found);
    return result;
  }

  Status ResolveLink(const std::string& path, std::string* target) override {
    struct stat st;
    // A path that cannot be lstat'ed (missing, for one) or is no link comes back unchanged.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *target = path;
      return Status::Ok();
    }
    // realpath follows every link in the chain and returns an absolute path in memory it
    // allocates, freed below; any failure of it is reported as kDanglingLink.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return Status::Failure(StatusCode::kDanglingLink, path);
    *target = resolved;
    std::free(resolved);
    return Status::Ok();
  }

  Status SameFile(const std::string& a, const std::string& b, bool* same) override {
    struct stat first;
    struct stat second;
    *same = ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
            first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    return Status::Ok();
  }

  Status IsStandardOutput(const std::string& path, bool* same) override {
    struct stat out;
    struct stat named;
    *same = ::fstat(STDOUT_FILENO, &out) == 0 && ::stat(path.c_str(), &named) == 0 &&
            out.st_dev == named.st_dev && out.st_ino == named.st_ino;
    return Status::Ok();
  }

  Status CheckWritable(const std::string& path) override {
    int fd;
    do {
      // No O_CREAT or O_TRUNC, so nothing is made or cut; O_NONBLOCK keeps the open of a pipe with
      // no reader from waiting, and O_NOCTTY keeps a terminal from becoming this program's
      // controlling one.
      fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return LastSystemError();
    struct stat st;
    const bool stated = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!stated) return LastSystemError();
    // The open can succeed for root even when no write bit is set, so the mode is checked as well
    // and refused with EACCES.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return SystemError(EACCES);
    return Status::Ok();
  }

  Status MakeFolders(const std::string& path) override {
    // Each prefix ending before a '/' is made in turn, and then the whole path: "a/b/c" tries "a",
    // "a/b", "a/b/c". Starting the search at 1 keeps a leading '/' from giving an empty prefix.
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
      std::string part = path.substr(0, end);
      // EEXIST is let through even when the name is a regular file; the KindOf check afterwards
      // catches that case.
      if (!part.empty() && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
        return LastSystemError();
      }
      if (end == std::string::npos) break;
    }
    PathKind kind = PathKind::kMissing;
    if (Status known = KindOf(path, &kind); !known.ok()) return known;
    if (kind != PathKind::kOther) return SystemError(kind == PathKind::kMissing ? ENOENT : ENOTDIR);
    return Status::Ok();
  }

  Status SyncFolder(const std::string& path) override {
    int fd;
    do {
      // Opens the folder that holds `path`, not `path` itself; O_DIRECTORY makes the open fail for
      // anything that is not a folder.
      fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return LastSystemError();
    Status synced;
    while (::fsync(fd) != 0) {
      if (errno != EINTR) {
        synced = LastSystemError();
        break;
      }
    }
    // A close error is reported only when the fsync itself succeeded, so the first failure wins.
    if (::close(fd) != 0 && synced.ok()) synced = LastSystemError();
    return synced;
  }
};

}  // namespace

// Built on the first call and kept until the program ends; C++ makes that first construction
// thread-safe.
Env* Env::Default() {
  static PosixEnv env;
  return &env;
}

}  // namespace tbl
