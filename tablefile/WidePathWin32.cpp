/*
 * Converts paths between UTF-8 and UTF-16 with two-pass Win32 calls. The first call, given no
 * buffer, returns the length needed, and the string is sized to it. The second call fills the
 * string, and any count other than the first call's is reported as the system's last error.
 */
#include <windows.h>

#include <climits>

#include "tablefile/SystemError.h"
#include "tablefile/WidePath.h"

namespace tbl {

Status WidePath(const std::string& path, std::wstring* wide) {
  wide->clear();
  if (path.empty()) return Status::Failure(StatusCode::kEmptyPath);
  // The Win32 calls take an int length, so longer input is refused before the cast.
  if (path.size() > static_cast<size_t>(INT_MAX)) return Status::Failure(StatusCode::kPathTooLong);
  int length = static_cast<int>(path.size());
  int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), length, nullptr, 0);
  if (units <= 0) return Status::Failure(StatusCode::kPathNotUtf8);
  wide->resize(static_cast<size_t>(units));
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), length, wide->data(),
                          units) != units) {
    return LastSystemError();
  }
  // An embedded NUL is valid UTF-8 but would cut the path short at a system call, so it is
  // refused.
  if (wide->find(L'\0') != std::wstring::npos) return Status::Failure(StatusCode::kBadPath);
  return Status::Ok();
}

Status Utf8Path(const std::wstring& wide, std::string* path) {
  path->clear();
  // Unlike WidePath, an empty input is no error and gives an empty result.
  if (wide.empty()) return Status::Ok();
  if (wide.size() > static_cast<size_t>(INT_MAX)) return Status::Failure(StatusCode::kPathTooLong);
  int length = static_cast<int>(wide.size());
  int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), length, nullptr, 0,
                                  nullptr, nullptr);
  if (bytes <= 0) return Status::Failure(StatusCode::kBadPath);
  path->resize(static_cast<size_t>(bytes));
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), length, path->data(), bytes,
                          nullptr, nullptr) != bytes) {
    return LastSystemError();
  }
  return Status::Ok();
}

}  // namespace tbl
