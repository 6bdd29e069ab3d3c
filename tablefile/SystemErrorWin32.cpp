#include <windows.h>

#include <string>

#include "tablefile/SystemError.h"

namespace tbl {
namespace {

// The system's own description of `code`, in the user's language, as UTF-8;
// empty when it has none (the catalogue then says the error is unknown).
std::string SystemMessage(DWORD code) {
  wchar_t* wide = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&wide), 0, nullptr);
  if (length == 0 || wide == nullptr) return {};
  // Drop the line break and full stop the system appends.
  while (length > 0 && (wide[length - 1] == L'\r' || wide[length - 1] == L'\n' ||
                        wide[length - 1] == L'.' || wide[length - 1] == L'\x3002')) {
    --length;
  }
  std::string text;
  int bytes =
      WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  if (bytes > 0) {
    text.resize(static_cast<size_t>(bytes));
    WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), text.data(), bytes, nullptr,
                        nullptr);
  }
  LocalFree(wide);
  return text;
}

}  // namespace

Status SystemError(SystemErrorCode code) {
  StatusCode kind = StatusCode::kIoError;
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      kind = StatusCode::kNotFound;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      kind = StatusCode::kNoAccess;
      break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      kind = StatusCode::kLocked;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      kind = StatusCode::kNoSpace;
      break;
    default:
      break;
  }
  return Status::System(kind, static_cast<long>(code), SystemMessage(code));
}

Status LastSystemError() { return SystemError(GetLastError()); }

}  // namespace tbl
