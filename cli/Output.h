// Where a command's result goes: stdout, or a file given with -o. A file is
// written under a new temporary name beside it (created exclusively, so no
// file or link already there is written through) and renamed over it only
// when everything was written and flushed, so a failed export never leaves
// half a file in place of an old one; the new file keeps the old one's
// owner, group and permissions, and must be one this user may write, as a
// redirect must (unless forced). Something at the path that is no regular
// file (a device, a named pipe, a terminal), by the type the system reports,
// is written into directly and never replaced; so is the file standard
// output already writes to (-o /dev/stdout), from where it stands.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "tablefile/Env.h"
#include "tablefile/RawFile.h"
#include "tablefile/Status.h"

namespace tbl::cli {

class Output {
 public:
  // Writes files through `env`.
  explicit Output(Env* env) : env_(env) {}
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Starts writing to `path` (UTF-8), or to stdout when `path` is empty or
  // "-". With `force`, a regular file this user may not write is replaced
  // all the same.
  Status Open(const std::string& path, bool force = false);

  // Appends bytes; they are written in large blocks. An error is kept and
  // reported by Finish.
  void Write(std::string_view bytes);

  // Writes what is buffered and, for a file, puts it in place. On failure
  // the temporary file is removed and any old file at the path is left as it was.
  Status Finish();

 private:
  void Flush();
  void WriteOut(std::string_view bytes);  // straight to the file or stdout
  void Fail(const Status& error);         // keeps the first error
  void Discard();                         // closes and removes the temporary file

  Env* env_;
  std::unique_ptr<RawFile> file_;    // the temporary file; null for stdout
  std::unique_ptr<RawFile> direct_;  // a device or pipe written in place
  uint64_t written_ = 0;             // bytes written to it so far
  std::string path_;
  std::string tempPath_;
  std::string buffer_;
  Status error_;
  bool finished_ = false;
};

// Writes `bytes` to stdout at once; fails with the system's reason.
Status WriteStdout(std::string_view bytes);

// Writes a command's whole result to stdout: kExitDone, or kExitFailed with
// a line on stderr if it could not be written.
int PrintResult(std::string_view bytes);

// Prints the success line of a command that has changed a file. The change
// is made, so this returns kExitDone even when stdout cannot take the line;
// that failure is told on stderr instead.
int PrintDone(std::string_view line);

}  // namespace tbl::cli
