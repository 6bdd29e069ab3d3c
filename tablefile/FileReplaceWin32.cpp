// Renaming a finished file over an old one on Windows: MoveFileExW with
// write-through returns once the rename is on disk.
#include <windows.h>

#include <string>

#include "tablefile/FileReplace.h"
#include "tablefile/SystemError.h"
#include "tablefile/WidePath.h"

namespace tbl {

Status RenameFileOver(const std::string& from, const std::string& to,
                      std::unique_ptr<RawFile> heldTarget, std::string*) {
  std::wstring wideFrom;
  std::wstring wideTo;
  Status result = WidePath(from, &wideFrom);
  if (result.ok()) result = WidePath(to, &wideTo);
  // Our own handle on `to` shares no deletion, so it has to go before the
  // rename can replace the file.
  if (heldTarget) {
    Status closed = heldTarget->Close();
    if (result.ok()) result = closed;
  }
  if (!result.ok()) return result;
  if (!MoveFileExW(wideFrom.c_str(), wideTo.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return LastSystemError();
  }
  return Status::Ok();
}

Status PathExists(const std::string& path, bool* exists) {
  std::wstring wide;
  if (Status converted = WidePath(path, &wide); !converted.ok()) return converted;
  if (GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) {
    *exists = true;
    return Status::Ok();
  }
  DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
    *exists = false;
    return Status::Ok();
  }
  return SystemError(error);
}

Status SyncFolderOf(const std::string&) { return Status::Ok(); }

Status RemoveFile(const std::string& path) {
  std::wstring wide;
  if (Status converted = WidePath(path, &wide); !converted.ok()) return converted;
  if (!DeleteFileW(wide.c_str())) return LastSystemError();
  return Status::Ok();
}

}  // namespace tbl
