#include <windows.h>

#include <climits>

#include "tablefile/SystemError.h"
#include "tablefile/WidePath.h"

namespace tbl {

Status WidePath(const std::string& path, std::wstring* wide) {
  wide->clear();
  if (path.empty()) return Status::Error(kReasonMissing);
  if (path.size() > static_cast<size_t>(INT_MAX)) return Status::Error("文件名过长");
  int length = static_cast<int>(path.size());
  int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), length, nullptr, 0);
  if (units <= 0) return Status::Error("文件名不是有效的 UTF-8 文本");
  wide->resize(static_cast<size_t>(units));
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), length, wide->data(),
                          units) != units) {
    return LastSystemError();
  }
  if (wide->find(L'\0') != std::wstring::npos) return Status::Error("文件名无效");
  return Status::Ok();
}

}  // namespace tbl
