// The one door to the operating system. Every call the project makes to the
// system about files goes through an Env: the table file, the whole-file
// writer, tbltool's input and output files and the window's open checks.
// Paths cross it as UTF-8 strings; each backend (EnvPosix.cpp,
// EnvWin32.cpp) converts them once, at its edge. Tests wrap an Env to make
// one chosen call fail (tests/support/FaultyEnv.h).
//
// Every call returns a Status; out-parameters are set only on success.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tablefile/RawFile.h"
#include "tablefile/Status.h"

namespace tbl {

enum class PathKind {
  kMissing,  // nothing of that name
  kRegular,  // a regular file (or a link that leads to one)
  kOther,    // a folder, device, pipe, or a link that leads nowhere
};

// What tells one state of a file from another without reading it: its
// length and the time of its last change (in the system's own units, only
// ever compared).
struct FileStamp {
  uint64_t size = 0;
  int64_t modified = 0;
  bool operator==(const FileStamp&) const = default;
};

class Env {
 public:
  virtual ~Env() = default;

  // The platform's own backend; lives as long as the program.
  static Env* Default();

  // Opens the existing regular file at `path`. ReadWrite holds the writer
  // lock: it fails with kLocked while another program writes the file, and
  // keeps other writers out until the file is closed. ReadOnly takes no
  // lock. Folders, devices and pipes fail with kNotRegular.
  virtual Status OpenFile(const std::string& path, Access access,
                          std::unique_ptr<RawFile>* file) = 0;

  // Creates the file at `path` and opens it for reading and writing; fails
  // if anything of that name exists already (a link is not followed). The
  // open holds the writer lock as a ReadWrite open does, so a new file
  // renamed over a table keeps other writers out until it is closed.
  virtual Status CreateNewFile(const std::string& path, std::unique_ptr<RawFile>* file) = 0;

  // Opens what exists at `path` (a device, a named pipe, a terminal, or
  // whatever a name such as /dev/stdout leads to) for writing a stream of
  // bytes into it as it is: nothing is created, cut or replaced. WriteAt
  // ignores its offset and writes after the bytes written before; Sync
  // flushes where the file can be flushed; reads, Truncate and lock bytes
  // are refused. Fails with kNotRegular for a folder, and as opening does
  // for a missing file.
  virtual Status OpenStream(const std::string& path, std::unique_ptr<RawFile>* file) = 0;

  // What is at `path` (links followed). Fails only when that cannot be
  // found out (no access to the folder, ...).
  virtual Status KindOf(const std::string& path, PathKind* kind) = 0;

  // The length in bytes of the file at `path`.
  virtual Status FileSize(const std::string& path, uint64_t* size) = 0;

  // The length and last change time of the regular file at `path`: a
  // reader that keeps what it read from a file asks this to know when to
  // read it again.
  virtual Status StampOf(const std::string& path, FileStamp* stamp) = 0;

  // Renames `from` over `to` (both in the same folder): afterwards `to`
  // names the new file, or, on failure, still the old one. `heldTarget` is
  // the caller's ReadWrite open of `to` (the old file, kept from other
  // writers until it is replaced), or null; this call closes it, and with
  // it `from` takes over the old file's permissions (on Windows its
  // attributes and security descriptor) first. Only the rename is made:
  // SyncFolder makes it durable.
  virtual Status RenameOver(const std::string& from, const std::string& to,
                            std::unique_ptr<RawFile> heldTarget) = 0;

  // Deletes the file at `path`.
  virtual Status RemoveFile(const std::string& path) = 0;

  // The names in the folder at `path` (the current folder for ""), without
  // "." and "..", in no particular order.
  virtual Status ListFolder(const std::string& path, std::vector<std::string>* names) = 0;

  // The file a symbolic link at `path` leads to (through every link on the
  // way); `path` itself when it is no link or does not exist. Fails with
  // kDanglingLink for a link that leads nowhere.
  virtual Status ResolveLink(const std::string& path, std::string* target) = 0;

  // Whether `a` and `b` name the same existing file (through links and
  // different spellings). False when either is missing.
  virtual Status SameFile(const std::string& a, const std::string& b, bool* same) = 0;

  // Whether `path` names the open file that standard output writes to (a
  // redirect of this program's output to it, or a name such as
  // /dev/stdout). False when standard output is closed or `path` missing.
  virtual Status IsStandardOutput(const std::string& path, bool* same) = 0;

  // Checks that this user may write the existing file at `path` as a
  // redirect of output to it would: opens it for writing (through links,
  // where the system allows following them, and without creating or cutting
  // anything) and closes it again. Fails as that open fails, and with
  // kNoAccess for a file that grants writing to no one (which the system
  // lets an administrator write all the same).
  virtual Status CheckWritable(const std::string& path) = 0;

  // Creates the folder at `path` and every missing folder above it;
  // succeeds when it exists already.
  virtual Status MakeFolders(const std::string& path) = 0;

  // Makes the names in the folder that holds `path` durable: returns once
  // a rename into that folder has reached the storage device.
  virtual Status SyncFolder(const std::string& path) = 0;
};

}  // namespace tbl
