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

// Creates a new, empty file beside `path`, named "." + the file name of
// `path` + ".tbltmp-" + 16 random hexadecimal digits, opens it for reading
// and writing and marks it in use with a lock that goes with the open file
// (so also with a process that dies); *temporary receives its name. Beside
// the target, so that the rename stays in one folder. Keep it open until it
// has been renamed or removed.
Status CreateFileBeside(Env* env, const std::string& path, std::string* temporary,
                        std::unique_ptr<RawFile>* file);

// Removes the temporary files of `path` (named as CreateFileBeside names
// them) that no open file marks in use any more: what a writer that died
// left behind. Best effort; returns how many it removed.
int RemoveStaleTemporaries(Env* env, const std::string& path);

// Flushes `file`, renames `temporary` over `target` (closing `heldTarget`,
// see Env::RenameOver), closes `file` and makes the rename durable. On
// failure `temporary` is removed and `target` is as it was. Once the rename
// has happened the call succeeds: a later step that fails (flushing the
// folder, closing the new file) is put in *warning, if given.
// With `kept` given, `file` is not closed but handed back there once it has
// replaced `target`, still holding the writer lock: the new table's open.
Status PutInPlace(Env* env, std::unique_ptr<RawFile> file, const std::string& temporary,
                  const std::string& target, std::unique_ptr<RawFile> heldTarget,
                  Status* warning = nullptr, std::unique_ptr<RawFile>* kept = nullptr);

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
