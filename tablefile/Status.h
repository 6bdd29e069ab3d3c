// Outcome of an operation that can fail: success, or a failure with a code
// that says what kind of failure it is and the facts that go with it (the
// system's own error number and message, a file name, a field, a row, a
// value, a limit), each as the code's comment lists them. The sentences
// people read are made from the code and its facts at the edges (the
// window, tbltool) by Describe() in words/Reasons.h; below the edges no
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
  // Comparing, patching, merging and checking tables; the command line's words:
  kFileMissing,         // no file at a path given; facts: the path
  kNotAFile,            // a folder or device where a file is expected; facts: the path
  kLengthNotOfTable,    // a length that is no count field and whole records of the table;
                        // facts: the path, its length, the table, its record size
  kTwoTables,           // two versions whose file names tell two tables;
                        // facts: the first path, its table, the second path, its table
  kTableNotNamed,       // file names that tell no table, and no table given
  kTooManyToCompare,    // more records than a comparison can keep apart
  kBytesOutsideRecord,  // bytes that reach past the record; facts: their offset, how many,
                        // the record size
  kInRecord,            // facts: the record's index; cause = what failed there
  kInAddedRecord,       // facts: the added record's number, from 1; cause = what failed there
  kStopped,             // a change its caller stopped, saying why itself (conflicts or
                        // problems listed apart, nothing to change)
  kUndecidedConflict,   // a merge written before a conflict has a choice;
                        // facts: the conflict's number, from 1
  kChoiceWidth,         // a choice of bytes of another width than its conflict's;
                        // facts: the conflict's number from 1, the width, the bytes chosen
  kCountShrank,         // the file became shorter than its count field while it was read
  kNotAnIndex,          // a record index that is no decimal number; facts: the text
  kUnknownFormat,       // a format that is neither csv nor json; facts: the name
  kUnknownEncoding,     // an encoding that is none of utf-8-bom, utf-8, gbk; facts: the name
  // Layout files and rules files (exchange/LayoutFile.h, exchange/RulesFile.h),
  // in step kLayoutFile or kRulesFile. Fact 0 is the JSON pointer of the fault
  // ("/fields/3/width"), empty for the whole file, except where a line and
  // column are listed instead:
  kNotJson,                // text that is not JSON; facts: line, column (both empty when unknown)
  kJsonTooDeep,            // facts: line, column, the most levels allowed
  kLayoutTooLarge,         // facts: -, the file's size in bytes
  kLayoutUnreadable,       // facts: -; cause = why the file could not be read
  kLayoutUnknownKey,       // facts: pointer, the key
  kLayoutMissingKey,       // facts: pointer, the key
  kLayoutNotObject,        // facts: pointer
  kLayoutNotUnsigned,      // facts: pointer
  kLayoutNotInteger,       // facts: pointer
  kLayoutNotString,        // facts: pointer
  kLayoutNotBool,          // facts: pointer
  kLayoutNotArray,         // facts: pointer
  kLayoutNotLines,         // not an array of strings; facts: pointer
  kLayoutNotKindName,      // facts: pointer
  kLayoutNumberTooLarge,   // facts: pointer, the number, the most allowed
  kLayoutUnknownKind,      // facts: pointer, the name
  kLayoutWidthOfKind,      // facts: pointer, the width, the kind's name, the kind's width
  kLayoutZeroWidth,        // facts: pointer
  kLayoutNotHex,           // facts: pointer, the width in bytes
  kLayoutOutOfRange,       // facts: pointer, the kind's name, the number (empty for a real one)
  kLayoutNotReal,          // facts: pointer
  kLayoutPastRecord,       // facts: pointer, offset, width, record size
  kLayoutNotBox,           // not "edit" nor "memo"; facts: pointer
  kLayoutMemoNotText,      // facts: pointer
  kLayoutEmptyControl,     // facts: pointer
  kLayoutBytesDefault,     // a bytes field's default other than 0; facts: pointer
  kLayoutOffScreen,        // facts: pointer
  kLayoutHalfSize,         // a window width without a height or the reverse; facts: pointer
  kLayoutNotTwoColumns,    // facts: pointer
  kLayoutNoColumnField,    // facts: pointer, offset, the kind's name
  kLayoutZeroRecordSize,   // facts: pointer
  kLayoutEmptyTable,       // facts: pointer
  kLayoutNoFields,         // facts: pointer
  kLayoutSameLabel,        // facts: pointer, the label, the index of the field that has it first
  kLayoutSameControl,      // facts: pointer, the control, the index of the field that has it first
  kLayoutOverlap,          // facts: pointer, the other's pointer, its offset, its width
  kRulesUnknownKey,        // facts: pointer
  kRulesWrongType,         // facts: pointer, what was expected: "object", "text", "number"
                           // or "boolean"
  kRulesUnknownTable,      // facts: pointer, the table
  kRulesUnknownField,      // facts: pointer, the field, its table
  kRulesNotNumeric,        // a range, enum or flags on a field that holds no number;
                           // facts: pointer, the field
  kRulesRefToText,         // a reference from a field that is neither an integer nor a text;
                           // facts: pointer, the field
  kRulesSeparatorNotText,  // facts: pointer, the field
  kRulesBadValue,          // an enum value or flag bit that is no whole number in range;
                           // facts: pointer, the text
  kRulesRepeatedValue,     // facts: pointer, the value
  kRulesLoop,              // references that lead round; facts: pointer, then each field on
                           // the way as "Table.field", the first again at the end
  // Importing and exporting (exchange/Importer.h, exchange/ImportSource.h,
  // exchange/ImportCheck.h, exchange/ExportWriter.h):
  kWideText,           // a UTF-16 or UTF-32 byte order mark; facts: "UTF-16" or "UTF-32"
  kJsonSyntax,         // facts: line, column (both empty when unknown), the parser's message
  kJsonNumberRange,    // facts: line, column (both empty when unknown), the parser's message
  kImportShape,        // JSON that is not {"table": …, "records": [{…}, …]}
  kInputChanged,       // the file changed while it was read
  kCsvEmpty,           // no header row
  kCsvOpenQuote,       // a quotation mark never closed
  kCsvAfterQuote,      // characters after a closing quotation mark
  kCsvStrayQuote,      // a quotation mark inside a cell without them
  kCsvCellCount,       // facts: the row's cells, the header's
  kCsvHeaderNotUtf8,   // a header that is not UTF-8
  kImportNoField,      // a column or key that names no field; facts: the table
  kImportSameKey,      // facts: the key naming the field before, the field
  kImportSameColumn,   // facts: the column naming the field before, the field
  kImportRepeatedKey,  // a key twice in one record
  kImportNotObject,    // a record that is no JSON object
  kImportNotText,      // facts: the JSON type of the value
  kImportOtherTable,   // facts: the table named, this table, "1" when the name is no text
  kImportNotOfKind,    // facts: the text (its first 64 characters), "1" when it was cut,
                       // the kind's name, the field's width
  kRecordNotJson,      // facts: the record's index, the JSON library's message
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
  kInvalidInput,     // a failure an edge (tbltool, the window) words itself, never one of
                     // the core; detail = the whole sentence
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
  kLayoutFile,   // reading the layout file `path`
  kRulesFile,    // reading the rules file `path`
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
    s.rep_.reset(new Rep{code, std::vector<std::string>(facts), 0, StatusStep::kNone, {}, nullptr});
    return s;
  }
  // As above, with facts whose number is known only when the failure is made.
  static Status Of(StatusCode code, std::vector<std::string> facts) {
    Status s;
    s.rep_.reset(new Rep{code, std::move(facts), 0, StatusStep::kNone, {}, nullptr});
    return s;
  }
  // A failure of the system call that reported `errorNumber` (errno on
  // POSIX, GetLastError() on Windows) with the system's `message`.
  static Status System(StatusCode code, long errorNumber, std::string message) {
    Status s = Failure(code, std::move(message));
    s.rep_->errorNumber = errorNumber;
    return s;
  }
  // A failure that is described by `sentence` alone: only for the edges,
  // which make their own sentences; below them a failure has a code.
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
