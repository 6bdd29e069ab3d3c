// Failed system calls turned into Status values: the common failures get
// their own code (missing file, no permission, a file held by another
// program, a full disk); any other error is kIoError with the system's own
// message and error number. Used by the platform backends, and by tbltool
// for its standard streams.
#pragma once

#include "tablefile/Status.h"

namespace tbl {

// errno on POSIX, GetLastError() on Windows.
#ifdef _WIN32
using SystemErrorCode = unsigned long;
#else
using SystemErrorCode = int;
#endif

// The failure that the system error `code` stands for.
Status SystemError(SystemErrorCode code);

// SystemError() of the calling thread's last error (errno / GetLastError()).
Status LastSystemError();

}  // namespace tbl
