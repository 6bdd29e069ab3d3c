// Opening the platform's own files, for the Env backends only (everything
// else opens files through Env). One implementation per platform:
// RawFilePosix.cpp, RawFileWin32.cpp.
#pragma once

#include <memory>
#include <string>

#include "tablefile/RawFile.h"
#include "tablefile/Status.h"

namespace tbl {

// Opens the existing regular file at `path` (UTF-8); see Env::OpenFile.
Status OpenRawFile(const std::string& path, Access access, std::unique_ptr<RawFile>* file);

// Creates the file at `path` (UTF-8) exclusively; see Env::CreateNewFile.
Status CreateNewRawFile(const std::string& path, std::unique_ptr<RawFile>* file);

// Opens what exists at `path` (UTF-8) for writing a stream; see Env::OpenStream.
Status OpenRawStream(const std::string& path, std::unique_ptr<RawFile>* file);

}  // namespace tbl
