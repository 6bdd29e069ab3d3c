#include <cerrno>
#include <string>
#include <system_error>

#include "tablefile/SystemError.h"

namespace tbl {

Status SystemError(SystemErrorCode code) {
  switch (code) {
    case ENOENT:
    case ENOTDIR:
      return Status::Error(kReasonMissing);
    case EACCES:
    case EPERM:
    case EROFS:
      return Status::Error(kReasonNoAccess);
    case EWOULDBLOCK:
#if EAGAIN != EWOULDBLOCK
    case EAGAIN:
#endif
      return Status::Error(kReasonLocked);
    case ENOSPC:
    case EDQUOT:
      return Status::Error(kReasonDiskFull);
    default:
      return Status::Error("系统错误：" + std::generic_category().message(code) + "（错误码 " +
                           std::to_string(code) + "）");
  }
}

Status LastSystemError() { return SystemError(errno); }

}  // namespace tbl
