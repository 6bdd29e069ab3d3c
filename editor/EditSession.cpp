#include "editor/EditSession.h"

#include <utility>

#include "editor/Messages.h"
#include "editor/RecordBoxes.h"
#include "tablefile/Reasons.h"

namespace tbl {

EditSession::EditSession(const TableSchema& schema, std::unique_ptr<TableFile> file)
    : schema_(schema),
      file_(std::move(file)),
      rows_(schema, file_.get()),
      boxes_(schema.fields.size()),
      buffer_(schema.recordSize, 0) {}

EditSession::~EditSession() {
  if (!closed_) file_->Close();
}

Status EditSession::Open(Env* env, const TableSchema& schema, const std::string& path,
                         Access access, std::unique_ptr<EditSession>* session) {
  std::unique_ptr<TableFile> file;
  Status opened = TableFile::Open(env, path, schema.recordSize, access, &file);
  if (!opened.ok()) return opened.In(StatusStep::kOpenFile, path);
  Status listed = Open(schema, std::move(file), session);
  if (!listed.ok()) return listed.In(StatusStep::kReadFile, path);
  (*session)->readOnly_ = access == Access::ReadOnly;
  return Status::Ok();
}

Status EditSession::Open(const TableSchema& schema, std::unique_ptr<TableFile> file,
                         std::unique_ptr<EditSession>* session) {
  std::unique_ptr<EditSession> s(new EditSession(schema, std::move(file)));
  // The list and row 0 come from one state of the file.
  if (Status held = s->file_->BeginRead(); !held.ok()) return held;
  Status listed = s->Relist();
  if (listed.ok() && s->rowCount() > 0) listed = s->Select(0);
  s->file_->EndRead();
  if (!listed.ok()) return listed;
  *session = std::move(s);
  return Status::Ok();
}

Status EditSession::ReadRecords(int64_t first, int64_t count, uint8_t* buffer) const {
  if (closed_) return Status::Failure(StatusCode::kClosed);
  return file_->ReadRecords(first, count, buffer);
}

void EditSession::SetRowObserver(std::function<void(RowEvent, int64_t)> observer) {
  observer_ = std::move(observer);
}

void EditSession::Notify(RowEvent event, int64_t row) {
  if (observer_) observer_(event, row);
}

Status EditSession::Relist() {
  Notify(RowEvent::BeginReset, -1);
  Status listed = rows_.Reload();
  if (selected_ && *selected_ >= rows_.size()) selected_.reset();
  Notify(RowEvent::EndReset, -1);
  return listed;
}

Status EditSession::Select(int64_t row) {
  if (row < 0 || row >= rows_.size()) {
    return Status::Invalid("没有第 " + std::to_string(row) + " 行记录");
  }
  std::vector<uint8_t> record(schema_.recordSize);
  Status read = file_->ReadRecord(row, record.data());
  if (!read.ok()) return read;
  buffer_ = std::move(record);
  boxes_ = RecordToBoxes(schema_, buffer_.data());
  selected_ = row;
  return Status::Ok();
}

void EditSession::SetBox(size_t field, std::string text) {
  if (field < boxes_.size()) boxes_[field] = std::move(text);
}

void EditSession::ClearBoxes() { boxes_.assign(schema_.fields.size(), std::string()); }

Status EditSession::WriteRefusal() const {
  if (closed_) return Status::Failure(StatusCode::kClosed);
  if (readOnly_) return Status::Invalid("文件以只读方式打开");
  return Status::Ok();
}

Outcome EditSession::Fail(std::string_view sentence, const Status& failure, bool wroteToFile) {
  Outcome outcome;
  outcome.sentence = std::string(sentence);
  outcome.reason = Describe(failure);
  outcome.status = failure;
  if (wroteToFile) {
    Status relisted = Relist();
    if (!relisted.ok()) outcome.reason += "；重新读取文件也失败：" + Describe(relisted);
  }
  return outcome;
}

Outcome EditSession::Add() {
  if (Status refusal = WriteRefusal(); !refusal.ok()) {
    return Fail(kAddFailed, refusal, false);
  }
  std::vector<uint8_t> record(schema_.recordSize);
  std::vector<size_t> defaulted;
  Status built = BoxesToRecord(schema_, boxes_, record.data(), &defaulted);
  if (!built.ok()) return Fail(kAddFailed, built, false);
  int64_t n = rows_.size();
  Status written = file_->AppendRecord(n, record.data());
  if (!written.ok()) return Fail(kAddFailed, written, true);
  buffer_ = std::move(record);
  Notify(RowEvent::BeginAppend, n);
  rows_.Appended();
  Notify(RowEvent::EndAppend, n);
  return Outcome{true, std::string(kAddSucceeded), {}, std::move(defaulted), {}, TakeWarning()};
}

std::optional<Outcome> EditSession::Save() {
  if (!selected_) return std::nullopt;
  if (Status refusal = WriteRefusal(); !refusal.ok()) {
    return Fail(kSaveFailed, refusal, false);
  }
  int64_t row = *selected_;
  // Bytes that no field covers keep what the file holds there.
  std::vector<uint8_t> stored;
  if (!LayoutGaps(schema_).empty()) {
    stored.resize(schema_.recordSize);
    Status read = file_->ReadRecord(row, stored.data());
    if (!read.ok()) return Fail(kSaveFailed, read, false);
  }
  std::vector<uint8_t> record(schema_.recordSize);
  std::vector<size_t> defaulted;
  Status built = BoxesToRecord(schema_, boxes_, record.data(), &defaulted,
                               stored.empty() ? nullptr : stored.data());
  if (!built.ok()) return Fail(kSaveFailed, built, false);
  Status written = file_->OverwriteRecord(row, record.data());
  if (!written.ok()) return Fail(kSaveFailed, written, true);
  buffer_ = std::move(record);
  rows_.Changed(row);
  Notify(RowEvent::Changed, row);
  return Outcome{true, std::string(kSaveSucceeded), {}, std::move(defaulted), {}, TakeWarning()};
}

std::optional<Outcome> EditSession::Delete() {
  if (!selected_) return std::nullopt;
  if (Status refusal = WriteRefusal(); !refusal.ok()) {
    return Fail(kDeleteFailed, refusal, false);
  }
  int64_t row = *selected_;
  Status written = file_->DeleteRecord(row, rows_.size());
  if (!written.ok()) return Fail(kDeleteFailed, written, true);
  selected_.reset();
  Notify(RowEvent::BeginRemove, row);
  rows_.Removed(row);
  Notify(RowEvent::EndRemove, row);
  return Outcome{true, std::string(kDeleteSucceeded), {}, {}, {}, TakeWarning()};
}

std::string EditSession::TakeWarning() {
  Status warning = file_->TakeWarning();
  return warning.ok() ? std::string() : "改动已写入，但之后" + Describe(warning);
}

Status EditSession::Close() {
  if (closed_) return Status::Ok();
  closed_ = true;
  return file_->Close();
}

}  // namespace tbl
