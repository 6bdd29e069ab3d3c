// The editing session of one table file: what the editor window does,
// without the window. It opens and lists the file, selects a row (reading
// its record into the boxes), and adds, saves and deletes records straight
// in the file, keeping the list rows in step with the file's records.
// Box texts are UTF-8; a memo's line breaks are "\r\n".
//
// The window and the command-line tool both drive this class; every
// editing rule lives here or below it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/EditHistory.h"
#include "editor/IdIndex.h"
#include "editor/RowList.h"
#include "schemas/TableSchema.h"
#include "tablefile/Env.h"
#include "tablefile/Status.h"
#include "tablefile/TableFile.h"

namespace tbl {

// Which change an outcome is of.
enum class EditChange { kAdd, kSave, kDelete, kUndo, kRedo, kBulk };

// What add, save, delete, duplicate (an add), undo, redo and a change to
// many records report; the edges word it (words/OutcomeWords.h).
struct Outcome {
  EditChange change = EditChange::kAdd;
  // Success, or why the change failed. kNeedsRecovery: the change could not
  // be rolled back either, so the file may be part way through it until it
  // is recovered.
  Status status;
  // After a write that failed: listing the file's records again failed too
  // (the rows may not match the file); success otherwise.
  Status relisted;
  // Fields (indices into schema.fields) whose text was not an accepted
  // number and were stored as their parse default (add and save only).
  std::vector<size_t> defaulted;
  // A change to many records, or the undo or redo of one: what it touched;
  // absent for a change of one record.
  std::optional<BulkCounts> bulk;
  // On success: the change is in the file, but a step after it failed
  // (flushing the folder); success otherwise.
  Status warning;
};

// How the list rows change, for a view that mirrors them. Begin events come
// before the rows change, End events after.
enum class RowEvent {
  BeginReset,
  EndReset,  // every row replaced (row is -1)
  BeginAppend,
  EndAppend,  // row `row` added at the end
  BeginRemove,
  EndRemove,  // row `row` removed
  Changed,    // row `row` shows new values
  BeginInsert,
  EndInsert,      // row `row` added, the later rows moved down
  ValuesChanged,  // any row may show new values, none came or went (row is -1)
};

// A record that already has the ID that add would write.
struct UsedId {
  int64_t id = 0;
  int64_t row = 0;  // the first row holding it
};

class EditSession {
 public:
  // Opens the file at `path` for `schema`, counts its whole records and
  // selects row 0 if there is one. ReadWrite holds the file against other
  // writers until Close (and first rolls back a change a writer that died
  // left unfinished); ReadOnly (for readers) lists and selects row 0 as one
  // read, never part way through a change, and refuses add, save and delete. The file is reached
  // through `env`. A failure to open or read the file carries that step and the file's name.
  static Status Open(Env* env, const TableSchema& schema, const std::string& path, Access access,
                     std::unique_ptr<EditSession>* session);

  // Same, over an already open table file (tests inject failures this way).
  static Status Open(const TableSchema& schema, std::unique_ptr<TableFile> file,
                     std::unique_ptr<EditSession>* session);

  ~EditSession();

  const TableSchema& schema() const { return schema_; }

  // Opened ReadOnly: add, save and delete are refused.
  bool readOnly() const { return readOnly_; }

  // The path the session was opened with; empty when opened over a table file.
  const std::string& path() const { return path_; }

  // Copies `count` records from record `first` on (count * recordSize
  // bytes) into `buffer`, as one read of the file (a find or a copy reads
  // records this way without disturbing the list's pages).
  Status ReadRecords(int64_t first, int64_t count, uint8_t* buffer) const;

  // Called on every change of the rows (see RowEvent).
  void SetRowObserver(std::function<void(RowEvent, int64_t row)> observer);
  // Further observers beside that one (a second view of the rows), each
  // called after it; the number returned takes it away again.
  int AddRowObserver(std::function<void(RowEvent, int64_t row)> observer);
  void RemoveRowObserver(int id);

  // The listed rows: row i is record i of the file.
  const RowList& rows() const { return rows_; }
  int64_t rowCount() const { return rows_.size(); }

  // The selected row, if any.
  std::optional<int64_t> selectedRow() const { return selected_; }

  // Selects `row` and shows its record: the boxes take the record's texts,
  // discarding anything typed. On failure the selection and boxes stay.
  Status Select(int64_t row);
  // Leaves no row selected; the boxes keep their texts.
  void ClearSelection() { selected_.reset(); }

  // The texts of the boxes, one per schema field, as the user sees them.
  const std::vector<std::string>& boxes() const { return boxes_; }
  void SetBox(size_t field, std::string text);
  // Every box empty (the command-line add starts from this).
  void ClearBoxes();
  // Whether the boxes differ from what the last select, add, save, undo or
  // redo put there (or, before any, from their texts at opening).
  bool modified() const { return boxes_ != shown_; }
  // A selected record whose boxes were changed and not saved: leaving it
  // (another row, closing) asks first whether to save. Never in a read-only
  // session, which has nothing it could save.
  bool recordModified() const { return !readOnly_ && selected_.has_value() && modified(); }

  // Appends a record built from the boxes (zero where no field covers the
  // record); needs no selection. The new row is selected and its record
  // shown as read back from the file.
  Outcome Add();
  // Writes a record built from the boxes over the selected one; bytes that
  // no field covers keep the values the file holds. Without a selected row
  // nothing happens and it fails with kNoRecordSelected. Afterwards the
  // boxes show the record as read back from the file (a text stored as its
  // parse default shows that default).
  Outcome Save();
  // Deletes the selected record. Without a selected row nothing happens and
  // it fails with kNoRecordSelected. Afterwards the record that took its
  // row is selected and shown, or the new last one when it was the last;
  // with no record left none is selected and the boxes stay.
  Outcome Delete();
  // Large deletes from now on replace the file whole (see
  // TableFile::ReplaceOnLargeDeletes); for a session that closes soon after.
  void ReplaceOnLargeDeletes(uint64_t movedBytes) { file_->ReplaceOnLargeDeletes(movedBytes); }

  // Undo takes back the newest change not yet undone, redo makes again the
  // newest change undone, each with the exact bytes the change replaced or
  // wrote: an add is undone by deleting that last record, a save by
  // writing the record's previous bytes back, a delete by inserting the
  // record at its old row. Nothing to undo or redo: nothing happens and it
  // fails with kNothingToUndo or kNothingToRedo. Afterwards the
  // changed row is selected and shown (none after taking a record away).
  // A failure is reported like any failed write, the rows follow the file,
  // and the change stays where it was, to be tried again. Undoing an add
  // or delete writes the count field from the listed count, as add and
  // delete do, so a count field that disagreed with the file's length
  // before is not brought back.
  bool canUndo() const { return history_.ToUndo() != nullptr; }
  bool canRedo() const { return history_.ToRedo() != nullptr; }
  Outcome Undo();
  Outcome Redo();

  // Writes `edit` to the file as one change, all of its records or none,
  // and makes it one step of undo and redo. The rows show the new values
  // (ValuesChanged) and the records it appends (appended rows, taken away
  // again by its undo); the selected record, when the change touched it,
  // shows the file again. The outcome counts the records and cells. An
  // edit that changes nothing writes nothing and is no step.
  Outcome ApplyBulk(BulkEdit edit);

  // Another record that has the ID of the record add would build from the
  // boxes (list column 0), in *used; nullopt when none has, when the boxes
  // cannot make a record or the ID column is not an integer. The first
  // question reads every ID once; later ones take no file access.
  Status FindUsedId(std::optional<UsedId>* used);
  // Appends a copy of the selected record, byte for byte, but with the next
  // free ID (the largest ID + 1) as one add (undone like any add), then
  // selects and shows it. Without a selected row it fails with
  // kNoRecordSelected.
  Outcome Duplicate();

  // Lists the records again from the file, as another program left it, and
  // keeps the selected record by its ID: the row holding that ID now (the
  // same row if it still does, else the first with it) is selected and
  // shown as the file holds it; none when no record has it any more. The
  // boxes then show the file, discarding what was typed. The undo history
  // no longer fits the file and is forgotten. One read, as at opening; a
  // read-only session opens the file's name again first, in case a writer
  // replaced the file whole.
  Status Reread();

  // Releases the file. Add, save and delete then fail.
  Status Close();

 private:
  EditSession(const TableSchema& schema, std::unique_ptr<TableFile> file);
  Status Relist();
  // Why add, save and delete cannot write now (closed or read only); Ok if they can.
  Status WriteRefusal() const;
  // A failed outcome; after a failed write the rows are listed again from the
  // file so that they keep matching its records.
  Outcome Fail(EditChange change, Status failure, bool wroteToFile);
  // A successful outcome, with what failed after the change committed.
  Outcome Done(EditChange change, Status later);
  void Notify(RowEvent event, int64_t row);
  // Runs `step` forward (redo) or backward (undo) in the file and the rows.
  // *later as TableFile's changes give it.
  Status Apply(const EditStep& step, bool forward, bool* wroteToFile, Status* later);
  // Undo (forward false) or redo (forward true) of the next step.
  Outcome Replay(bool forward);
  // Appends `record` as one add: file, rows, ID index and history.
  Status Append(std::vector<uint8_t> record, Status* later);
  // Builds the ID index if it is not yet.
  Status NeedIds();
  std::optional<int64_t> IdOf(const std::vector<uint8_t>& record) const;
  // Selects and shows `row` (without one, the row still selected, if any)
  // and takes the boxes as shown.
  void ShowRow(std::optional<int64_t> row);

  const TableSchema& schema_;
  std::unique_ptr<TableFile> file_;
  RowList rows_;
  std::optional<int64_t> selected_;
  std::vector<std::string> boxes_;
  std::vector<std::string> shown_;  // what the last select, add, save, undo or redo put there
  EditHistory history_;
  IdIndex ids_;
  std::vector<uint8_t> buffer_;  // the record buffer
  std::function<void(RowEvent, int64_t)> observer_;
  std::vector<std::pair<int, std::function<void(RowEvent, int64_t)>>> observers_;
  int nextObserver_ = 1;
  std::string path_;
  bool readOnly_ = false;
  bool closed_ = false;
};

}  // namespace tbl
