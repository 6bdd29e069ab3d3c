// Outcome of an operation that can fail: success, or a failure with a code
// that says what kind of failure it is and the detail that goes with it (the
// system's own error number and message, a file name, or the sentence of a
// failure that has no code of its own). The sentences people read are made
// from the code at the edges (the window, tbltool) by Describe() in
// tablefile/Reasons.h.
//
// Every function that can fail returns a Status; a result travels through
// an out-parameter that is set only on success unless its header says
// otherwise.
#pragma once

#include <string>
#include <utility>

namespace tbl {

enum class StatusCode {
  kOk,
  kNotFound,         // no file or folder of that name
  kNoAccess,         // the system refuses access (permissions, read-only medium)
  kLocked,           // another program holds the file
  kNoSpace,          // the disk or the user's quota is full
  kIoError,          // any other system error; detail = system message, errorNumber set
  kNotRegular,       // a folder, device or pipe where a file is expected
  kClosed,           // the file was closed already
  kOffsetTooLarge,   // a position beyond what the system can address
  kWriteStalled,     // the system accepted none of the bytes of a write
  kShortRead,        // the file ended before the bytes expected
  kBadRecordSize,    // a record size of 0
  kNoSuchRecord,     // the record is not whole in the file
  kTableFull,        // an append to a table of 2147483647 records
  kTooManyRecords,   // a count beyond the count field's range
  kLengthChanged,    // the file's length no longer fits the listed count
  kDanglingLink,     // a symbolic link that leads nowhere; detail = the link
  kNoTemporaryName,  // every temporary name tried was taken
  kPathNotUtf8,      // a path that is not valid UTF-8
  kBadPath,          // a path the system cannot take (a zero byte in it)
  kPathTooLong,      // a path too long for the system
  kEmptyPath,        // no path at all
  kWriteInProgress,  // a reader waited too long for a change of the table to end
  kReadersBusy,      // a change waited too long for the table's readers to finish
  kLeftJournal,      // a writer that died left a change unfinished; detail = why it
                     // could not be rolled back here, if that was tried
  kNeedsRecovery,    // a change failed and could not be rolled back; detail = both failures
  // A journal beside the table that is kept, neither applied nor removed
  // (step kUseJournal, path = the journal):
  kJournalDamaged,       // sealed, but its checksum or layout is wrong
  kJournalOldFormat,     // written by an older build: it cannot be shown to belong
  kNotAJournal,          // no journal of this program (or no regular file)
  kJournalRecordSize,    // made for a table of another record size; detail = that size
  kJournalLength,        // the table's length is neither the one before the change nor after
  kJournalContent,       // a byte is neither the old nor the new one; detail = its offset
  kJournalWithoutTable,  // a journal beside no table, where a new table is to be made
  kBadTableLength,       // a writer's table whose length is not 4 + n × record size;
                         // detail = the length
  kBadCountField,        // a writer's table whose count field is not its n; detail = the field
  kInvalidInput,         // anything else; detail = the whole sentence
};

// The step of a larger operation a failure happened in, for the sentence
// that names the file ("无法打开文件“…”：<reason>").
enum class StatusStep {
  kNone,
  kOpenFile,     // opening the file `path`
  kReadFile,     // reading the file `path`
  kCreateFile,   // creating the file `path`
  kWriteFile,    // writing the file `path`
  kWriteStdout,  // writing standard output
  kUseJournal,   // using the journal `path` left beside a table
};

class Status {
 public:
  Status() = default;  // success

  static Status Ok() { return Status(); }
  // A failure of kind `code`; `detail` as the code's comment says.
  static Status Failure(StatusCode code, std::string detail = {}) {
    Status s;
    s.code_ = code;
    s.detail_ = std::move(detail);
    return s;
  }
  // A failure of the system call that reported `errorNumber` (errno on
  // POSIX, GetLastError() on Windows) with the system's `message`.
  static Status System(StatusCode code, long errorNumber, std::string message) {
    Status s = Failure(code, std::move(message));
    s.errorNumber_ = errorNumber;
    return s;
  }
  // A failure that is described by `sentence` alone.
  static Status Invalid(std::string sentence) {
    return Failure(StatusCode::kInvalidInput, std::move(sentence));
  }

  // This failure as it happened in `step` on the file `path`; the code and
  // detail stay. Success stays success, and a failure that names its step
  // and file already keeps them (the journal or temporary file it was about).
  Status In(StatusStep step, std::string path = {}) const {
    Status s = *this;
    if (!s.ok() && s.step_ == StatusStep::kNone) {
      s.step_ = step;
      s.path_ = std::move(path);
    }
    return s;
  }

  bool ok() const { return code_ == StatusCode::kOk; }
  StatusCode code() const { return code_; }
  const std::string& detail() const { return detail_; }
  // The system's error number; 0 if the failure did not come from the system.
  long errorNumber() const { return errorNumber_; }
  StatusStep step() const { return step_; }
  const std::string& path() const { return path_; }

 private:
  StatusCode code_ = StatusCode::kOk;
  std::string detail_;
  long errorNumber_ = 0;
  StatusStep step_ = StatusStep::kNone;
  std::string path_;
};

}  // namespace tbl
