// Renaming a finished file over an old one on POSIX: rename() is atomic, and
// an fsync() of the folder makes the new name survive a crash. A hard link
// to the old file keeps the old content: the name is given a new file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "tablefile/FileReplace.h"
#include "tablefile/SystemError.h"

namespace tbl {
namespace {

std::string FolderOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

Status SyncFolder(const std::string& folder) {
  int fd;
  do {
    fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return LastSystemError();
  Status synced;
  while (::fsync(fd) != 0) {
    if (errno != EINTR) {
      synced = LastSystemError();
      break;
    }
  }
  if (::close(fd) != 0 && synced.ok()) synced = LastSystemError();
  return synced;
}

}  // namespace

Status RenameFileOver(const std::string& from, const std::string& to,
                      std::unique_ptr<RawFile> heldTarget, std::string* warning) {
  Status result;
  struct stat st;
  if (::stat(to.c_str(), &st) == 0) {
    // The new file takes over the old one's owner, group and permissions
    // (the owner first: changing it may clear set-id bits).
    if (::chown(from.c_str(), st.st_uid, st.st_gid) != 0 ||
        ::chmod(from.c_str(), st.st_mode & 07777) != 0) {
      result = Status::Error("无法让新文件保留原文件的所有者和权限：" + LastSystemError().reason());
    }
  } else if (errno != ENOENT) {
    result = LastSystemError();
  }
  if (result.ok() && ::rename(from.c_str(), to.c_str()) != 0) result = LastSystemError();
  if (!result.ok()) {
    if (heldTarget) heldTarget->Close();
    return result;
  }
  // Replaced: what follows can only be warned about.
  std::string trouble;
  if (Status synced = SyncFolder(FolderOf(to)); !synced.ok()) {
    trouble = "刷新文件夹失败：" + synced.reason();
  }
  if (heldTarget) {
    if (Status closed = heldTarget->Close(); !closed.ok() && trouble.empty()) {
      trouble = "关闭原文件失败：" + closed.reason();
    }
  }
  if (warning && !trouble.empty()) *warning = "文件已替换，但之后" + trouble;
  return Status::Ok();
}

Status PathExists(const std::string& path, bool* exists) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    *exists = true;
    return Status::Ok();
  }
  if (errno == ENOENT) {
    *exists = false;
    return Status::Ok();
  }
  return LastSystemError();
}

Status SyncFolderOf(const std::string& path) { return SyncFolder(FolderOf(path)); }

Status RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return LastSystemError();
  return Status::Ok();
}

}  // namespace tbl
