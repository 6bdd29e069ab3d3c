// Outcome of an operation that can fail: success, or a failure with a code
// that says what kind of failure it is and the facts that go with it (the
// system's own error number and message, a file name, a field, a row, a
// value, a limit), each as the code's comment lists them. The sentences
// people read are made from the code and its facts at the edges (the
// window, tbltool) by Describe() in tablefile/Reasons.h; below the edges no
// sentence is made.
//
// Every function that can fail returns a Status; a result travels through
// an out-parameter that is set only on success unless its header says
// otherwise. No other way of failing is used: no bool beside a Status, no
// error text, no exit code from below the edges.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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
  kReadOnly,         // a change asked of a table opened only for reading
  kStillReading,     // a table reopened while a read holds it, or not opened for reading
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
  kLeftJournal,      // a writer that died left a change unfinished; cause = why it
                     // could not be rolled back here, if that was tried
  kNeedsRecovery,    // a change failed and could not be rolled back; causes = the
                     // change's failure (none for a rollback alone), the rollback's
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
  kUnknownTable,         // a table name that names no table nor a user's layout;
                         // detail = the name
  kUnknownFileName,      // a table file whose name names no table; detail = the path
  kWrongUsage,           // a command given wrongly, nothing tried; detail = the line
  kOutOfMemory,          // memory ran out part way
  kImportProblems,       // records to import have problems, listed apart (exchange/Importer.h)
  // The editing core: text in code page 936, a record's fields, the
  // session's changes. A field is named by its facts 0-2: its label (empty
  // when it has none), its offset, "fixed" for a fixed field (else empty).
  kNotGbk,             // a character code page 936 lacks; facts: the character,
                       // its code point (decimal)
  kBadUtf8,            // text that is not UTF-8; facts: the byte (decimal), its
                       // place counting from 1
  kNoGbkConverter,     // the system cannot convert to code page 936
  kFieldNotEncodable,  // a field's text; facts: the field; cause = why
  kFieldHasZero,       // a field's text holds U+0000; facts: the field
  kFieldTooLong,       // facts: the field, the text's bytes, the most it holds
  kFieldKindUnknown,   // facts: the field
  kFixedNotHex,        // a fixed field's constant; facts: the field, the
                       // constant, the field's width in bytes
  kFixedOutOfRange,    // facts: the field, the constant, its kind's name
  kRangesOutOfOrder,   // a change's byte ranges out of order, or its tail at odds
  kRowsOutOfStep,      // the file's records no longer the listed ones
  kNoSuchRow,          // facts: the row asked for, counting from 0
  kNoRecordSelected,   // save, delete or duplicate with no record selected
  kNothingToUndo,      // no change left to undo
  kNothingToRedo,      // no change left to redo
  kChangeMoved,        // a change to many records whose records are not where they were
  kRecordGone,         // facts: the record, counting from 1
  kRecordMoved,        // facts: the record, counting from 1
  kRecordNoPlace,      // facts: the record, counting from 1
  kNoFreeId,           // no ID above the largest is left
  // A box's text that add and save refuse or store as the field's default
  // (editor/BoxCheck.h):
  kBoxNotEncodable,  // cause = why
  kBoxHasZero,       // U+0000 in it
  kBoxTooLong,       // facts: the text's bytes, the most the field holds
  kBoxOutOfRange,    // facts: the kind's name, its least and largest value,
                     // the default stored
  kBoxNotNumber,     // facts: the default stored
  kBoxNotHex,        // facts: the default stored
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
  kReadInput,    // reading the file `path` that is imported
};

// One pointer: null for success, so that returning success costs what
// returning a pointer does and a fast path may return a Status for every
// record; a failure holds its facts in one allocation. Copying a failure
// copies its facts; moving it moves the pointer.
class Status {
 public:
  Status() noexcept = default;  // success
  Status(const Status& other) : rep_(other.rep_ ? new Rep(*other.rep_) : nullptr) {}
  Status(Status&& other) noexcept = default;
  Status& operator=(const Status& other) {
    if (this != &other) rep_.reset(other.rep_ ? new Rep(*other.rep_) : nullptr);
    return *this;
  }
  Status& operator=(Status&& other) noexcept = default;
  ~Status() = default;

  static Status Ok() noexcept { return Status(); }
  // A failure of kind `code`; `detail` as the code's comment says.
  static Status Failure(StatusCode code, std::string detail = {}) {
    Status s;
    std::vector<std::string> facts;
    if (!detail.empty()) facts.push_back(std::move(detail));
    s.rep_.reset(new Rep{code, std::move(facts), 0, StatusStep::kNone, {}, nullptr});
    return s;
  }
  // A failure of kind `code` with its facts in the order the code's comment
  // lists them (numbers written in decimal).
  static Status Of(StatusCode code, std::initializer_list<std::string> facts) {
    Status s;
    s.rep_.reset(new Rep{code, std::vector<std::string>(facts), 0, StatusStep::kNone, {},
                         nullptr});
    return s;
  }
  // A failure of the system call that reported `errorNumber` (errno on
  // POSIX, GetLastError() on Windows) with the system's `message`.
  static Status System(StatusCode code, long errorNumber, std::string message) {
    Status s = Failure(code, std::move(message));
    s.rep_->errorNumber = errorNumber;
    return s;
  }
  // A failure that is described by `sentence` alone.
  static Status Invalid(std::string sentence) {
    return Failure(StatusCode::kInvalidInput, std::move(sentence));
  }

  // This failure as it happened in `step` on the file `path`; the code and
  // detail stay. Success stays success, and a failure that names its step
  // and file already keeps them (the journal or temporary file it was about).
  Status In(StatusStep step, std::string path = {}) const& {
    Status s = *this;
    return std::move(s).In(step, std::move(path));
  }
  Status In(StatusStep step, std::string path = {}) && {
    if (rep_ && rep_->step == StatusStep::kNone) {
      rep_->step = step;
      rep_->path = std::move(path);
    }
    return std::move(*this);
  }

  // This failure with `cause` kept beside it, after the causes it has
  // already: the failures that led to it, in the order they happened (a
  // change that failed, then its rollback). Success stays success.
  Status Because(Status cause) && {
    if (rep_ && !cause.ok()) {
      std::unique_ptr<Status>* last = &rep_->cause;
      while (*last) last = &(*last)->rep_->cause;
      *last = std::make_unique<Status>(std::move(cause));
    }
    return std::move(*this);
  }

  bool ok() const noexcept { return rep_ == nullptr; }
  StatusCode code() const noexcept { return rep_ ? rep_->code : StatusCode::kOk; }
  // The first fact; fact(i) the i-th, empty where there is none.
  const std::string& detail() const noexcept { return fact(0); }
  const std::string& fact(std::size_t i) const noexcept {
    return rep_ && i < rep_->facts.size() ? rep_->facts[i] : Empty();
  }
  // The system's error number; 0 if the failure did not come from the system.
  long errorNumber() const noexcept { return rep_ ? rep_->errorNumber : 0; }
  StatusStep step() const noexcept { return rep_ ? rep_->step : StatusStep::kNone; }
  const std::string& path() const noexcept { return rep_ ? rep_->path : Empty(); }
  // The first failure that led to this one, or null; its cause() is the
  // next.
  const Status* cause() const noexcept { return rep_ ? rep_->cause.get() : nullptr; }

 private:
  struct Rep {
    StatusCode code;
    std::vector<std::string> facts;
    long errorNumber;
    StatusStep step;
    std::string path;
    std::unique_ptr<Status> cause;

    Rep(StatusCode c, std::vector<std::string> f, long e, StatusStep s, std::string p,
        std::unique_ptr<Status> why)
        : code(c),
          facts(std::move(f)),
          errorNumber(e),
          step(s),
          path(std::move(p)),
          cause(std::move(why)) {}
    Rep(const Rep& other)
        : code(other.code),
          facts(other.facts),
          errorNumber(other.errorNumber),
          step(other.step),
          path(other.path),
          cause(other.cause ? std::make_unique<Status>(*other.cause) : nullptr) {}
  };

  static const std::string& Empty() noexcept {
    static const std::string empty;
    return empty;
  }

  std::unique_ptr<Rep> rep_;
};

static_assert(sizeof(Status) == sizeof(void*), "a Status is one pointer");

}  // namespace tbl
