/*
 * Carries out the editing session's work on the table file: opening and listing it, reading a
 * selected record into the boxes, and adding, saving, deleting, duplicating, bulk-editing, undoing
 * and redoing. Each write checks WriteRefusal, gets its bytes, writes through TableFile, then
 * updates the row list, the ID index and the observers, records an EditStep and reselects with
 * ShowRow. Failures pass through Fail, which relists the rows whenever the file may have been
 * written. Apply is shared by bulk edits, undo and redo, and first checks that the step still fits
 * the current row count. Opening and Reread hold one read of the file with BeginRead and EndRead.
 */
#include "editor/EditSession.h"

#include <cstdint>
#include <utility>

#include "editor/RecordBoxes.h"
#include "tablefile/FileSteps.h"

namespace tbl {

// rows_ is built from file_.get(), so file_ must be initialised first; the header declares file_
// before rows_. boxes_ and shown_ start equal, one empty text per field, so modified() is false
// before any select.
EditSession::EditSession(const TableSchema& schema, std::unique_ptr<TableFile> file)
    : schema_(schema),
      file_(std::move(file)),
      rows_(schema, file_.get()),
      boxes_(schema.fields.size()),
      shown_(schema.fields.size()),
      buffer_(schema.recordSize, 0) {}

// Closes the file unless Close already ran; the status of this close is dropped.
EditSession::~EditSession() {
  if (!closed_) file_->Close();
}

Status EditSession::Open(Env* env, const TableSchema& schema, const std::string& path,
                         Access access, std::unique_ptr<EditSession>* session) {
  std::unique_ptr<TableFile> file;
  Status opened = TableFile::Open(env, path, schema.recordSize, access, &file);
  // Failures are tagged with the step and the path; readOnly_ and path_ are set only once both
  // opens succeed.
  if (!opened.ok()) return opened.In(StatusStep::kOpenFile, path);
  if (access == Access::ReadWrite) {
    // What a whole-file writer of this table that died left beside it goes
    // now, while this open keeps every other writer out.
    std::string target;
    // When the path does not resolve, the cleanup is skipped and the open still goes on.
    if (env->ResolveLink(path, &target).ok()) RemoveStaleTemporaries(env, target);
  }
  Status listed = Open(schema, std::move(file), session);
  if (!listed.ok()) return listed.In(StatusStep::kReadFile, path);
  (*session)->readOnly_ = access == Access::ReadOnly;
  (*session)->path_ = path;
  return Status::Ok();
}

Status EditSession::Open(const TableSchema& schema, std::unique_ptr<TableFile> file,
                         std::unique_ptr<EditSession>* session) {
  // The session is built privately, so *session is left untouched on any failure.
  std::unique_ptr<EditSession> s(new EditSession(schema, std::move(file)));
  // The list and row 0 come from one state of the file.
  if (Status held = s->file_->BeginRead(); !held.ok()) return held;
  Status listed = s->Relist();
  if (listed.ok() && s->rowCount() > 0) listed = s->Select(0);
  // Reached whenever BeginRead succeeded, including after a failed relist or select. An empty file
  // selects nothing.
  s->file_->EndRead();
  if (!listed.ok()) return listed;
  *session = std::move(s);
  return Status::Ok();
}

Status EditSession::ReadRecords(int64_t first, int64_t count, uint8_t* buffer) const {
  // After Close the released file is not touched.
  if (closed_) return Status::Failure(StatusCode::kClosed);
  return file_->ReadRecords(first, count, buffer);
}

void EditSession::SetRowObserver(std::function<void(RowEvent, int64_t)> observer) {
  observer_ = std::move(observer);
}

int EditSession::AddRowObserver(std::function<void(RowEvent, int64_t)> observer) {
  observers_.emplace_back(nextObserver_, std::move(observer));
  // Ids start at 1 and only grow, so an id is never reused within a session; removing an unknown
  // id does nothing.
  return nextObserver_++;
}

void EditSession::RemoveRowObserver(int id) {
  std::erase_if(observers_, [id](const auto& o) { return o.first == id; });
}

void EditSession::Notify(RowEvent event, int64_t row) {
  // The single observer hears each event first, then the added ones in the order they were added.
  if (observer_) observer_(event, row);
  for (const auto& [id, observer] : observers_) observer(event, row);
}

Status EditSession::Relist() {
  // Rows may shift under a relist, so the ID index is dropped and rebuilt only when next needed.
  ids_.Forget();
  Notify(RowEvent::BeginReset, -1);
  Status listed = rows_.Reload();
  // A selection past the new count is dropped: with row 9 selected and 5 rows listed, nothing
  // stays selected. EndReset is sent even when the reload failed.
  if (selected_ && *selected_ >= rows_.size()) selected_.reset();
  Notify(RowEvent::EndReset, -1);
  return listed;
}

Status EditSession::Select(int64_t row) {
  if (row < 0 || row >= rows_.size()) {
    return Status::Of(StatusCode::kNoSuchRow, {std::to_string(row)});
  }
  // Read into a temporary so a failed read leaves buffer_, boxes_ and selected_ as they were.
  std::vector<uint8_t> record(schema_.recordSize);
  Status read = file_->ReadRecord(row, record.data());
  if (!read.ok()) return read;
  buffer_ = std::move(record);
  boxes_ = RecordToBoxes(schema_, buffer_.data());
  shown_ = boxes_;
  selected_ = row;
  return Status::Ok();
}

void EditSession::SetBox(size_t field, std::string text) {
  // A field index past the boxes is ignored.
  if (field < boxes_.size()) boxes_[field] = std::move(text);
}

void EditSession::ClearBoxes() { boxes_.assign(schema_.fields.size(), std::string()); }

Status EditSession::WriteRefusal() const {
  // Closed is checked first, so a closed read-only session reports kClosed.
  if (closed_) return Status::Failure(StatusCode::kClosed);
  if (readOnly_) return Status::Failure(StatusCode::kReadOnly);
  return Status::Ok();
}

Outcome EditSession::Fail(EditChange change, Status failure, bool wroteToFile) {
  Outcome outcome;
  outcome.change = change;
  outcome.status = std::move(failure);
  // Only a change that reached the file relists; a refusal or a build failure leaves the rows
  // alone.
  if (wroteToFile) outcome.relisted = Relist();
  return outcome;
}

Outcome EditSession::Done(EditChange change, Status later) {
  Outcome outcome;
  outcome.change = change;
  outcome.warning = std::move(later);
  return outcome;
}

Outcome EditSession::Add() {
  if (Status refusal = WriteRefusal(); !refusal.ok()) {
    return Fail(EditChange::kAdd, refusal, false);
  }
  std::vector<uint8_t> record(schema_.recordSize);
  std::vector<size_t> defaulted;
  Status built = BoxesToRecord(schema_, boxes_, record.data(), &defaulted);
  if (!built.ok()) return Fail(EditChange::kAdd, built, false);
  // The count before the append is the index the new record gets.
  const int64_t row = rows_.size();
  Status later;
  if (Status written = Append(record, &later); !written.ok()) {
    return Fail(EditChange::kAdd, written, true);
  }
  // The new record is selected and shown as the file holds it.
  ShowRow(row);
  Outcome done = Done(EditChange::kAdd, std::move(later));
  done.defaulted = std::move(defaulted);
  return done;
}

Status EditSession::Append(std::vector<uint8_t> record, Status* later) {
  int64_t n = rows_.size();
  // Rows, observers, the ID index and the history change only after the file took the record; Made
  // also clears the redo stack.
  Status written = file_->AppendRecord(n, record.data(), later);
  if (!written.ok()) return written;
  Notify(RowEvent::BeginAppend, n);
  rows_.Appended();
  Notify(RowEvent::EndAppend, n);
  // Only a record with an ID in column 0 enters the index.
  if (std::optional<int64_t> id = IdOf(record)) ids_.Inserted(n, *id);
  history_.Made(EditStep{EditStep::Kind::Add, n, {}, std::move(record), nullptr});
  return Status::Ok();
}

Outcome EditSession::Save() {
  if (!selected_) {
    return Fail(EditChange::kSave, Status::Failure(StatusCode::kNoRecordSelected), false);
  }
  if (Status refusal = WriteRefusal(); !refusal.ok()) {
    return Fail(EditChange::kSave, refusal, false);
  }
  int64_t row = *selected_;
  // The record as the file holds it: undo writes it back, and bytes that
  // no field covers keep their values.
  std::vector<uint8_t> stored(schema_.recordSize);
  if (Status read = file_->ReadRecord(row, stored.data()); !read.ok()) {
    return Fail(EditChange::kSave, read, false);
  }
  std::vector<uint8_t> record(schema_.recordSize);
  std::vector<size_t> defaulted;
  // The stored bytes are passed only when the layout has gaps, so uncovered bytes keep the file's
  // values; without gaps every byte comes from the boxes.
  Status built = BoxesToRecord(schema_, boxes_, record.data(), &defaulted,
                               LayoutGaps(schema_).empty() ? nullptr : stored.data());
  if (!built.ok()) return Fail(EditChange::kSave, built, false);
  Status later;
  Status written = file_->OverwriteRecord(row, record.data(), &later);
  if (!written.ok()) return Fail(EditChange::kSave, written, true);
  // Updated before ShowRow rereads the row from the file.
  buffer_ = record;
  rows_.Changed(row);
  Notify(RowEvent::Changed, row);
  if (std::optional<int64_t> id = IdOf(record)) ids_.Changed(row, *id);
  history_.Made(EditStep{EditStep::Kind::Save, row, std::move(stored), std::move(record), nullptr});
  // Read back: a text stored as its default shows so at once.
  ShowRow(row);
  Outcome done = Done(EditChange::kSave, std::move(later));
  done.defaulted = std::move(defaulted);
  return done;
}

Outcome EditSession::Delete() {
  if (!selected_) {
    return Fail(EditChange::kDelete, Status::Failure(StatusCode::kNoRecordSelected), false);
  }
  if (Status refusal = WriteRefusal(); !refusal.ok()) {
    return Fail(EditChange::kDelete, refusal, false);
  }
  int64_t row = *selected_;
  // The record's bytes, for undo to put back.
  std::vector<uint8_t> stored(schema_.recordSize);
  if (Status read = file_->ReadRecord(row, stored.data()); !read.ok()) {
    return Fail(EditChange::kDelete, read, false);
  }
  Status later;
  Status written = file_->DeleteRecord(row, rows_.size(), &later);
  if (!written.ok()) return Fail(EditChange::kDelete, written, true);
  // The selection is dropped before the removal events, because the deleted row no longer holds
  // the record that was selected.
  selected_.reset();
  Notify(RowEvent::BeginRemove, row);
  rows_.Removed(row);
  Notify(RowEvent::EndRemove, row);
  ids_.Removed(row);
  history_.Made(EditStep{EditStep::Kind::Delete, row, std::move(stored), {}, nullptr});
  // The record that took its place is selected, or the one before at the end.
  if (rows_.size() > 0) ShowRow(row < rows_.size() ? row : rows_.size() - 1);
  return Done(EditChange::kDelete, std::move(later));
}

Outcome EditSession::ApplyBulk(BulkEdit edit) {
  if (Status refusal = WriteRefusal(); !refusal.ok()) {
    return Fail(EditChange::kBulk, refusal, false);
  }
  // Taken before the edit is moved into the shared step.
  const BulkCounts counts = edit.counts();
  // An edit with no change and no append writes nothing and adds no step, but still reports its
  // counts.
  if (edit.empty()) {
    Outcome nothing;
    nothing.change = EditChange::kBulk;
    nothing.bulk = counts;
    return nothing;
  }
  // Done before sharing, because the shared edit is const.
  edit.Shrink();
  EditStep step;
  step.kind = EditStep::Kind::Bulk;
  // The first changed row, or the first appended row when the edit only appends.
  step.row = edit.records() > 0 ? edit.firstRow() : edit.appendedFrom();
  step.bulk = std::make_shared<const BulkEdit>(std::move(edit));
  bool wrote = false;
  Status later;
  if (Status applied = Apply(step, true, &wrote, &later); !applied.ok()) {
    return Fail(EditChange::kBulk, applied, wrote);
  }
  history_.Made(std::move(step));
  Outcome done = Done(EditChange::kBulk, std::move(later));
  done.bulk = counts;
  return done;
}

Status EditSession::Apply(const EditStep& step, bool forward, bool* wroteToFile, Status* later) {
  *wroteToFile = false;
  const int64_t n = rows_.size();
  if (step.kind == EditStep::Kind::Bulk) {
    const BulkEdit& edit = *step.bulk;
    const int64_t added = edit.appendedCount();
    // The appended records come after the last one, and go only while they
    // are the last ones still.
    const int64_t listed = forward ? edit.appendedFrom() : edit.appendedFrom() + added;
    // Appending needs n == appendedFrom; undoing needs the appended rows still last: appendedFrom
    // 10 with 3 added needs n == 13. Changed rows must lie below the rows that already exist
    // (forward) or below the appended rows (backward): lastRow 7 passes with n 13 and 3 added (7 <
    // 10). With no in-place change, lastRow is -1 and always passes.
    if (edit.lastRow() >= n - (forward ? 0 : added) || (added > 0 && n != listed)) {
      return Status::Failure(StatusCode::kChangeMoved);
    }
    *wroteToFile = true;
    const std::vector<uint8_t>& bytes = forward ? edit.after() : edit.before();
    TailChange tail;
    // The appended records go in, or come off the end, in the same OverwriteRanges call as the
    // in-place bytes.
    if (forward) {
      tail.added = edit.appended().data();
      tail.addedCount = added;
    } else {
      tail.removedCount = added;
    }
    if (Status written = file_->OverwriteRanges(n, edit.ranges(), bytes.data(), tail, later);
        !written.ok()) {
      return written;
    }
    // Forgotten whole; the index is rebuilt on its next use.
    ids_.Forget();
    if (edit.records() > 0) {
      rows_.Changed(edit.firstRow());
      // One ValuesChanged for the whole edit, not one event per row.
      Notify(RowEvent::ValuesChanged, -1);
    }
    for (int64_t i = 0; i < added; ++i) {
      if (forward) {
        Notify(RowEvent::BeginAppend, n + i);
        rows_.Appended();
        Notify(RowEvent::EndAppend, n + i);
      } else {
        // Removal runs from the end: with n 13 and 3 added it removes rows 12, 11 and 10. A
        // selection at or past the removed row is dropped.
        const int64_t row = n - 1 - i;
        if (selected_ && *selected_ >= row) selected_.reset();
        Notify(RowEvent::BeginRemove, row);
        rows_.Removed(row);
        Notify(RowEvent::EndRemove, row);
      }
    }
    // The selected record shows the file again, when the change touched it.
    if (selected_ && edit.Touches(*selected_)) ShowRow(selected_);
    return Status::Ok();
  }
  const int64_t row = step.row;
  // Taking a record away (undo of add, redo of delete) or putting one in.
  const bool removes = (step.kind == EditStep::Kind::Add) != forward;
  if (step.kind == EditStep::Kind::Save) {
    // The message names the row counted from 1.
    if (row >= n) return Status::Of(StatusCode::kRecordGone, {std::to_string(row + 1)});
    const std::vector<uint8_t>& bytes = forward ? step.after : step.before;
    *wroteToFile = true;
    if (Status written = file_->OverwriteRecord(row, bytes.data(), later); !written.ok()) {
      return written;
    }
    rows_.Changed(row);
    Notify(RowEvent::Changed, row);
    if (std::optional<int64_t> id = IdOf(bytes)) ids_.Changed(row, *id);
    return Status::Ok();
  }
  if (removes) {
    // An added record is taken back only while it is still the last one.
    if (step.kind == EditStep::Kind::Add ? row != n - 1 : row >= n) {
      return Status::Of(StatusCode::kRecordMoved, {std::to_string(row + 1)});
    }
    *wroteToFile = true;
    if (Status written = file_->DeleteRecord(row, n, later); !written.ok()) return written;
    if (selected_ && *selected_ >= row) selected_.reset();
    Notify(RowEvent::BeginRemove, row);
    rows_.Removed(row);
    Notify(RowEvent::EndRemove, row);
    ids_.Removed(row);
    return Status::Ok();
  }
  const std::vector<uint8_t>& bytes = step.kind == EditStep::Kind::Add ? step.after : step.before;
  // Redoing an add needs row == n exactly; undoing a delete allows any row up to n. Deleting the
  // last of 5 rows leaves n 4, so undoing it appends at row 4.
  if (step.kind == EditStep::Kind::Add ? row != n : row > n) {
    return Status::Of(StatusCode::kRecordNoPlace, {std::to_string(row + 1)});
  }
  *wroteToFile = true;
  if (row == n) {
    if (Status written = file_->AppendRecord(n, bytes.data(), later); !written.ok()) {
      return written;
    }
    Notify(RowEvent::BeginAppend, row);
    rows_.Appended();
    Notify(RowEvent::EndAppend, row);
  } else {
    if (Status written = file_->InsertRecord(row, n, bytes.data(), later); !written.ok()) {
      return written;
    }
    // Records at and after the inserted row move down one, so a selection there no longer holds
    // its record.
    if (selected_ && *selected_ >= row) selected_.reset();
    Notify(RowEvent::BeginInsert, row);
    rows_.Inserted(row);
    Notify(RowEvent::EndInsert, row);
  }
  if (std::optional<int64_t> id = IdOf(bytes)) ids_.Inserted(row, *id);
  return Status::Ok();
}

Outcome EditSession::Undo() { return Replay(false); }

Outcome EditSession::Redo() { return Replay(true); }

Outcome EditSession::Replay(bool forward) {
  const EditChange change = forward ? EditChange::kRedo : EditChange::kUndo;
  const EditStep* step = forward ? history_.ToRedo() : history_.ToUndo();
  if (step == nullptr) {
    return Fail(change,
                Status::Failure(forward ? StatusCode::kNothingToRedo : StatusCode::kNothingToUndo),
                false);
  }
  if (Status refusal = WriteRefusal(); !refusal.ok()) return Fail(change, refusal, false);
  bool wrote = false;
  Status later;
  // The step stays in its stack on failure, to be tried again.
  if (Status applied = Apply(*step, forward, &wrote, &later); !applied.ok()) {
    return Fail(change, applied, wrote);
  }
  // The row stays when the step left a record there: not after undoing an
  // add or redoing a delete.
  const EditStep::Kind gone = forward ? EditStep::Kind::Delete : EditStep::Kind::Add;
  // Kind, row and counts are read before Undone or Redone move the step out, which leaves `step`
  // pointing at a moved or popped element.
  const bool bulk = step->kind == EditStep::Kind::Bulk;
  const bool rowStays = step->kind != gone;
  const int64_t row = step->row;
  std::optional<BulkCounts> counts;
  if (bulk) counts = step->bulk->counts();
  if (forward) {
    history_.Redone();
  } else {
    history_.Undone();
  }
  // A bulk step shows nothing here; Apply already reread a touched selected row. After undoing an
  // add or redoing a delete, nullopt shows the row still selected, if any.
  if (!bulk) ShowRow(rowStays ? std::optional<int64_t>(row) : std::nullopt);
  Outcome done = Done(change, std::move(later));
  done.bulk = counts;
  return done;
}

void EditSession::ShowRow(std::optional<int64_t> row) {
  // When no row is given and none is selected, nothing is read; the boxes keep their texts.
  if (!row) row = selected_;  // the row still selected shows the file again
  if (row) {
    // Should the read fail, the change stands and no row is shown.
    if (!Select(*row).ok()) selected_.reset();
  }
  // Whatever the boxes hold now counts as shown, so modified() is false.
  shown_ = boxes_;
}

Status EditSession::Reread() {
  if (closed_) return Status::Failure(StatusCode::kClosed);
  std::optional<int64_t> id;
  // The ID is taken from the selected record before the relist replaces the rows.
  if (selected_) id = IdOf(buffer_);
  const std::optional<int64_t> was = selected_;
  // A reader opens the name again: a writer may have replaced the file whole.
  if (readOnly_) {
    // A failed reopen returns before anything changes.
    if (Status reopened = file_->ReopenForReading(); !reopened.ok()) return reopened;
  }
  if (Status held = file_->BeginRead(); !held.ok()) return held;
  Status listed = Relist();
  // The history is dropped even when the relist failed.
  history_ = EditHistory();
  std::optional<int64_t> row;
  if (listed.ok() && was && id) {
    // Mostly the record is where it was; only a record that moved costs a
    // look at every ID.
    std::vector<uint8_t> record(schema_.recordSize);
    // Compares optionals, so a record with no ID never matches.
    if (*was < rows_.size() && file_->ReadRecord(*was, record.data()).ok() && IdOf(record) == id) {
      row = *was;
    } else if (listed = NeedIds(); listed.ok()) {
      row = ids_.FirstRowWith(*id);
    }
  }
  // Cleared before Select, so a failed select leaves no row selected.
  selected_.reset();
  if (listed.ok() && row) listed = Select(*row);
  file_->EndRead();
  shown_ = boxes_;
  return listed;
}

std::optional<int64_t> EditSession::IdOf(const std::vector<uint8_t>& record) const {
  // IDs always come from the field of list column 0.
  return IdAt(ColumnPlace(schema_, 0), record.data());
}

Status EditSession::NeedIds() {
  // Built at most once until a relist or a bulk edit forgets it.
  if (ids_.built()) return Status::Ok();
  return ids_.Build(file_.get(), ColumnPlace(schema_, 0), rows_.size());
}

Status EditSession::FindUsedId(std::optional<UsedId>* used) {
  used->reset();
  std::vector<uint8_t> record(schema_.recordSize);
  // Boxes that cannot build a record, or a record without an ID, give Ok with no used ID, not an
  // error.
  if (!BoxesToRecord(schema_, boxes_, record.data()).ok()) return Status::Ok();
  std::optional<int64_t> id = IdOf(record);
  if (!id) return Status::Ok();
  if (Status built = NeedIds(); !built.ok()) return built;
  if (std::optional<int64_t> row = ids_.FirstRowWith(*id)) *used = UsedId{*id, *row};
  return Status::Ok();
}

Outcome EditSession::Duplicate() {
  if (!selected_) {
    return Fail(EditChange::kAdd, Status::Failure(StatusCode::kNoRecordSelected), false);
  }
  if (Status refusal = WriteRefusal(); !refusal.ok()) return Fail(EditChange::kAdd, refusal, false);
  std::vector<uint8_t> record(schema_.recordSize);
  if (Status read = file_->ReadRecord(*selected_, record.data()); !read.ok()) {
    return Fail(EditChange::kAdd, read, false);
  }
  if (Status built = NeedIds(); !built.ok()) return Fail(EditChange::kAdd, built, false);
  const FieldPlace idPlace = ColumnPlace(schema_, 0);
  const std::optional<int64_t> largest = ids_.Largest();
  // IDs 3, 7 and 5 give 8. The INT64_MAX check keeps +1 from overflowing; no largest ID, or an ID
  // the field cannot hold, fails with kNoFreeId and writes nothing.
  if (!largest || *largest == INT64_MAX || !PutId(idPlace, *largest + 1, record.data())) {
    return Fail(EditChange::kAdd, Status::Failure(StatusCode::kNoFreeId), false);
  }
  const int64_t row = rows_.size();
  Status later;
  if (Status written = Append(record, &later); !written.ok()) {
    return Fail(EditChange::kAdd, written, true);
  }
  ShowRow(row);
  return Done(EditChange::kAdd, std::move(later));
}

Status EditSession::Close() {
  if (closed_) return Status::Ok();
  // Set before closing, so even a failed close counts as closed and the destructor does not close
  // again; a second Close returns Ok.
  closed_ = true;
  return file_->Close();
}

}  // namespace tbl
