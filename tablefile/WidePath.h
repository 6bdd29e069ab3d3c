// UTF-8 paths to the UTF-16 paths the Windows file calls take, and back:
// the Win32 backend converts once, here.
#pragma once

#ifdef _WIN32

#include <string>

#include "tablefile/Status.h"

namespace tbl {

// Converts `path` (UTF-8) to UTF-16. Fails if it is not valid UTF-8.
Status WidePath(const std::string& path, std::wstring* wide);

// Converts `wide` (UTF-16, as the system returns paths) to UTF-8.
Status Utf8Path(const std::wstring& wide, std::string* path);

}  // namespace tbl

#endif
