#include "editor/EditSession.h"

#include <utility>

#include "editor/Messages.h"
#include "editor/RecordBoxes.h"

namespace tbl {

EditSession::EditSession(const TableSchema& schema, std::unique_ptr<TableFile> file)
    : schema_(schema),
      file_(std::move(file)),
      rows_(schema),
      boxes_(schema.fields.size()),
      buffer_(schema.recordSize, 0) {}

EditSession::~EditSession() {
  if (!closed_) file_->Close();
}

Status EditSession::Open(const TableSchema& schema, const std::string& path, Access access,
                         std::unique_ptr<EditSession>* session) {
  std::unique_ptr<TableFile> file;
  Status opened = TableFile::Open(path, schema.recordSize, access, &file);
  if (!opened.ok()) return Status::Error("无法打开文件“" + path + "”：" + opened.reason());
  Status listed = Open(schema, std::move(file), session);
  if (!listed.ok()) return Status::Error("无法读取文件“" + path + "”：" + listed.reason());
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

void EditSession::SetRowObserver(std::function<void(RowEvent, int64_t)> observer) {
  observer_ = std::move(observer);
}

void EditSession::Notify(RowEvent event, int64_t row) {
  if (observer_) observer_(event, row);
}

Status EditSession::Relist() {
  Notify(RowEvent::BeginReset, -1);
  rows_.Clear();
  int64_t count = 0;
  Status listed =
      file_->ListRecords([this](int64_t, const uint8_t* record) { rows_.Append(record); }, &count);
  if (!listed.ok()) rows_.Clear();
  if (selected_ && *selected_ >= rows_.size()) selected_.reset();
  Notify(RowEvent::EndReset, -1);
  return listed;
}

Status EditSession::Select(int64_t row) {
  if (row < 0 || row >= rows_.size()) {
    return Status::Error("没有第 " + std::to_string(row) + " 行记录");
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

std::string EditSession::WriteRefusal() const {
  if (closed_) return "文件已关闭";
  if (readOnly_) return "文件以只读方式打开";
  return {};
}

Outcome EditSession::Fail(std::string_view sentence, std::string reason, bool wroteToFile) {
  Outcome outcome;
  outcome.sentence = std::string(sentence);
  outcome.reason = std::move(reason);
  outcome.needsRecovery = file_->needsRecovery();
  if (wroteToFile) {
    Status relisted = Relist();
    if (!relisted.ok()) outcome.reason += "；重新读取文件也失败：" + relisted.reason();
  }
  return outcome;
}

Outcome EditSession::Add() {
  if (std::string refusal = WriteRefusal(); !refusal.empty()) {
    return Fail(kAddFailed, refusal, false);
  }
  std::vector<uint8_t> record(schema_.recordSize);
  std::vector<size_t> defaulted;
  Status built = BoxesToRecord(schema_, boxes_, record.data(), &defaulted);
  if (!built.ok()) return Fail(kAddFailed, built.reason(), false);
  int64_t n = rows_.size();
  Status written = file_->AppendRecord(n, record.data());
  if (!written.ok()) return Fail(kAddFailed, written.reason(), true);
  buffer_ = std::move(record);
  Notify(RowEvent::BeginAppend, n);
  rows_.Append(buffer_.data());
  Notify(RowEvent::EndAppend, n);
  return Outcome{true, std::string(kAddSucceeded), {}, std::move(defaulted), file_->TakeWarning()};
}

std::optional<Outcome> EditSession::Save() {
  if (!selected_) return std::nullopt;
  if (std::string refusal = WriteRefusal(); !refusal.empty()) {
    return Fail(kSaveFailed, refusal, false);
  }
  int64_t row = *selected_;
  std::vector<uint8_t> record(schema_.recordSize);
  std::vector<size_t> defaulted;
  Status built = BoxesToRecord(schema_, boxes_, record.data(), &defaulted);
  if (!built.ok()) return Fail(kSaveFailed, built.reason(), false);
  Status written = file_->OverwriteRecord(row, record.data());
  if (!written.ok()) return Fail(kSaveFailed, written.reason(), true);
  buffer_ = std::move(record);
  rows_.Replace(row, buffer_.data());
  Notify(RowEvent::Changed, row);
  return Outcome{true, std::string(kSaveSucceeded), {}, std::move(defaulted), file_->TakeWarning()};
}

std::optional<Outcome> EditSession::Delete() {
  if (!selected_) return std::nullopt;
  if (std::string refusal = WriteRefusal(); !refusal.empty()) {
    return Fail(kDeleteFailed, refusal, false);
  }
  int64_t row = *selected_;
  Status written = file_->DeleteRecord(row, rows_.size());
  if (!written.ok()) return Fail(kDeleteFailed, written.reason(), true);
  selected_.reset();
  Notify(RowEvent::BeginRemove, row);
  rows_.Remove(row);
  Notify(RowEvent::EndRemove, row);
  return Outcome{true, std::string(kDeleteSucceeded), {}, {}, file_->TakeWarning()};
}

Status EditSession::Close() {
  if (closed_) return Status::Ok();
  closed_ = true;
  return file_->Close();
}

}  // namespace tbl
