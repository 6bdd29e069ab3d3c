// Failed system calls turned into reasons the operator can read: short
// Chinese sentences fit for the second line of a message box.
#pragma once

#include "tablefile/Status.h"

namespace tbl {

// The reasons given for the common failures of the file layer.
inline constexpr char kReasonMissing[] = "文件不存在";
inline constexpr char kReasonNoAccess[] = "没有访问权限";
inline constexpr char kReasonLocked[] = "文件正被其他程序写入";
inline constexpr char kReasonDiskFull[] = "磁盘已满";

// errno on POSIX, GetLastError() on Windows.
#ifdef _WIN32
using SystemErrorCode = unsigned long;
#else
using SystemErrorCode = int;
#endif

// A failure naming the system error `code`. Missing file, no permission,
// a file held by another writer and a full disk get the reasons above;
// any other code gives "系统错误：<the system's own message>（错误码 <code>）".
Status SystemError(SystemErrorCode code);

// SystemError() of the calling thread's last error (errno / GetLastError()).
Status LastSystemError();

}  // namespace tbl
