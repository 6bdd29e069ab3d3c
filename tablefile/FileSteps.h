// Steps built on Env that more than one part of the project takes: a new
// file beside another (for writing a whole file and renaming it over the
// old one), reading a whole file, and the parts of a path's name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tablefile/Env.h"
#include "tablefile/Status.h"

namespace tbl {

// Creates a new, empty file beside `path`, named `path` + "." + 16 random
// hexadecimal digits + `suffix`, and opens it for reading and writing;
// *temporary receives its name. Beside the target, so that the rename stays
// in one folder.
Status CreateFileBeside(Env* env, const std::string& path, const std::string& suffix,
                        std::string* temporary, std::unique_ptr<RawFile>* file);

// Flushes `file`, closes it, renames `temporary` over `target` (closing
// `heldTarget`, see Env::RenameOver) and makes the rename durable. On
// failure `temporary` is removed and `target` is as it was (unless only
// the last flush of the folder failed).
Status PutInPlace(Env* env, std::unique_ptr<RawFile> file, const std::string& temporary,
                  const std::string& target, std::unique_ptr<RawFile> heldTarget);

// Reads the whole regular file at `path` into *bytes.
Status ReadWholeFile(Env* env, const std::string& path, std::string* bytes);

// The last part of `path` (after the last '/', and on Windows '\' too).
std::string FileNameOf(const std::string& path);

// `path` without its last part and the separator before it ("" when it has
// no folder part; "/" for a file in the root).
std::string FolderOfPath(const std::string& path);

// The extension of `path`'s last part, with its dot (".csv"); empty when
// the name has none or is a dot-file name such as ".csv".
std::string ExtensionOf(const std::string& path);

}  // namespace tbl
