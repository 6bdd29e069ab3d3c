// What writing a whole new file in place of an old one needs from the
// system: find the file to replace, create a new file beside it, rename it
// over the old one durably, remove it again. Used by TableWriter and by the
// command-line tool's output files.
#pragma once

#include <memory>
#include <string>

#include "tablefile/RawFile.h"
#include "tablefile/Status.h"

namespace tbl {

// *exists tells whether something is at `path` (UTF-8); fails only when
// that cannot be found out (no access to the folder, ...).
Status PathExists(const std::string& path, bool* exists);

// Creates the file at `path` (UTF-8) and opens it for reading and writing.
// Fails if a file of that name already exists.
Status CreateNewRawFile(const std::string& path, std::unique_ptr<RawFile>* file);

// Renames `from` over `to` (both UTF-8, in the same folder) and makes the
// rename durable. `heldTarget` is the caller's ReadWrite open of `to`, or
// null if `to` does not exist; it is closed by this call. POSIX renames while
// still holding it. Windows cannot replace a file that is open without
// delete sharing, so it is closed just before the rename; should another
// program open `to` in that moment, the rename fails and nothing is replaced.
// When `to` exists, `from` first takes its owner, group and permission bits
// (POSIX); failing that, nothing is replaced. Once the rename has happened
// the call succeeds: should flushing the folder or closing `heldTarget`
// then fail, *warning (if given) says so.
Status RenameFileOver(const std::string& from, const std::string& to,
                      std::unique_ptr<RawFile> heldTarget, std::string* warning = nullptr);

// Deletes the file at `path`.
Status RemoveFile(const std::string& path);

// Makes the creation, renaming or removal of files in the folder that holds
// `path` durable (an fsync() of the folder on POSIX; Windows keeps names
// durable by itself).
Status SyncFolderOf(const std::string& path);

// The file that writing `path` whole (a new file renamed over it) must
// replace: the file a symbolic link at `path` leads to, so that the link
// stays and its file gets the new content; otherwise `path` itself. Fails
// for a link that leads nowhere.
Status ReplacementTarget(const std::string& path, std::string* target);

// Creates a new, empty file beside `path`, named "." + the file name of
// `path` + ".tbltmp-" + 16 random hexadecimal digits, opens it for reading
// and writing and locks it as in use (its lock goes with the open file, so
// also with a process that dies); *temporary receives its name. Beside the
// target, so that the rename stays in one folder. Keep it open until it has
// been renamed or removed.
Status CreateFileBeside(const std::string& path, std::string* temporary,
                        std::unique_ptr<RawFile>* file);

// Removes the temporary files of `path` (named as CreateFileBeside names
// them) that no open file holds in use any more: what a writer that died
// left behind. Best effort; returns how many it removed.
int RemoveStaleTemporaries(const std::string& path);

}  // namespace tbl
