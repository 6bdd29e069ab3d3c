/*
 * Turns a POSIX errno value into a Status: common failures get their own code, any other becomes
 * kIoError, and each keeps the number and the standard library's message.
 */
#include <cerrno>
#include <string>
#include <system_error>

#include "tablefile/SystemError.h"

namespace tbl {

Status SystemError(SystemErrorCode code) {
  StatusCode kind = StatusCode::kIoError;
  switch (code) {
    case ENOENT:
    case ENOTDIR:
      kind = StatusCode::kNotFound;
      break;
    case EACCES:
    case EPERM:
    case EROFS:
      kind = StatusCode::kNoAccess;
      break;
    // Where EAGAIN equals EWOULDBLOCK, a second case label would not compile, so it is added only
    // when they differ.
    case EWOULDBLOCK:
#if EAGAIN != EWOULDBLOCK
    case EAGAIN:
#endif
      kind = StatusCode::kLocked;
      break;
    case ENOSPC:
    case EDQUOT:
      kind = StatusCode::kNoSpace;
      break;
    default:
      break;
  }
  return Status::System(kind, code, std::generic_category().message(code));
}

// Call it right after the failed call, before anything else can change errno.
Status LastSystemError() { return SystemError(errno); }

}  // namespace tbl
