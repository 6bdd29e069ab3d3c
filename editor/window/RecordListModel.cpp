#include "editor/window/RecordListModel.h"

#include <limits>

namespace tbl::gui {

RecordListModel::RecordListModel(EditSession& session, QObject* parent)
    : QAbstractTableModel(parent), session_(&session) {
  session_->SetRowObserver([this](RowEvent event, int64_t row) { OnRowEvent(event, row); });
}

RecordListModel::~RecordListModel() { Detach(); }

void RecordListModel::Detach() {
  if (session_ == nullptr) return;
  beginResetModel();
  session_->SetRowObserver(nullptr);
  session_ = nullptr;
  endResetModel();
}

void RecordListModel::SetFilter(RecordSearch* search) {
  beginResetModel();
  filter_ = search;
  endResetModel();
}

Status RecordListModel::StepFilter(int64_t rows, const std::function<bool()>& more) {
  if (filter_ == nullptr || filter_->done()) return Status::Ok();
  // The matches found may come before rows shown already (an exact ID goes
  // before the rest): the rows keep their records through a layout change.
  emit layoutAboutToBeChanged();
  const QModelIndexList before = persistentIndexList();
  std::vector<int64_t> records;
  records.reserve(static_cast<size_t>(before.size()));
  for (const QModelIndex& index : before) records.push_back(RecordOfRow(index.row()));
  Status stepped;
  do {
    stepped = filter_->Step(rows);
  } while (stepped.ok() && !filter_->done() && more());
  QModelIndexList after;
  for (qsizetype i = 0; i < before.size(); ++i) {
    const std::optional<int> row = RowOfRecord(records[static_cast<size_t>(i)]);
    after.push_back(row ? index(*row, before[i].column()) : QModelIndex());
  }
  changePersistentIndexList(before, after);
  emit layoutChanged();
  return stepped;
}

int64_t RecordListModel::RecordOfRow(int row) const {
  return filter_ == nullptr ? row : filter_->At(row);
}

std::optional<int> RecordListModel::RowOfRecord(int64_t record) const {
  if (filter_ == nullptr) {
    if (session_ == nullptr || record < 0 || record >= session_->rowCount()) return std::nullopt;
    return static_cast<int>(record);
  }
  const std::optional<int64_t> k = filter_->IndexOf(record);
  if (!k) return std::nullopt;
  return static_cast<int>(*k);
}

void RecordListModel::OnFilteredRowEvent(RowEvent event, int64_t record) {
  switch (event) {
    case RowEvent::BeginAppend:
      break;
    case RowEvent::EndAppend: {
      std::vector<uint8_t> bytes(session_->schema().recordSize);
      if (!session_->ReadRecords(record, 1, bytes.data()).ok()) {
        emit FilterReset();  // cannot tell whether it matches: search again
        break;
      }
      if (!filter_->done()) {
        filter_->Appended(bytes.data());  // the scan reaches it
        break;
      }
      const MatchKind kind = filter_->matcher().Test(bytes.data());
      if (kind == MatchKind::None) {
        filter_->Appended(bytes.data());
        break;
      }
      const auto k =
          static_cast<int>(kind == MatchKind::ExactId ? filter_->exactCount() : filter_->size());
      beginInsertRows(QModelIndex(), k, k);
      filter_->Appended(bytes.data());
      endInsertRows();
      break;
    }
    case RowEvent::BeginRemove:
      if (const std::optional<int64_t> k = filter_->IndexOf(record)) {
        removing_ = true;
        beginRemoveRows(QModelIndex(), static_cast<int>(*k), static_cast<int>(*k));
      }
      filter_->Removed(record);
      break;
    case RowEvent::EndRemove:
      if (removing_) endRemoveRows();
      removing_ = false;
      break;
    case RowEvent::BeginInsert:
      // Matches after it move and it may be one itself: the rows are shown afresh.
      beginResetModel();
      break;
    case RowEvent::EndInsert: {
      std::vector<uint8_t> bytes(session_->schema().recordSize);
      const bool read = session_->ReadRecords(record, 1, bytes.data()).ok();
      if (read) filter_->Inserted(record, bytes.data());
      endResetModel();
      if (!read) emit FilterReset();  // cannot tell whether it matches: search again
      break;
    }
    default:  // resets and changes: OnRowEvent
      break;
  }
}

void RecordListModel::OnRowEvent(RowEvent event, int64_t row) {
  // The same with a filter and without: the rows are shown afresh, or the
  // record's row, if it is shown, is drawn again.
  switch (event) {
    case RowEvent::BeginReset:
      beginResetModel();
      return;
    case RowEvent::EndReset:
      endResetModel();
      // The file was listed again: a search starts over (FilterReset).
      if (filter_ != nullptr) emit FilterReset();
      return;
    case RowEvent::Changed:
      if (const std::optional<int> r = RowOfRecord(row)) {
        emit dataChanged(index(*r, 0), index(*r, 1), {Qt::DisplayRole});
      }
      return;
    case RowEvent::ValuesChanged:
      // A change to many records: every row shown is drawn again. A search
      // over the old values starts over.
      if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 1), {Qt::DisplayRole});
      if (filter_ != nullptr) emit FilterReset();
      return;
    default:
      break;
  }
  if (filter_ != nullptr) {
    OnFilteredRowEvent(event, row);
    return;
  }
  const int r = static_cast<int>(row);
  switch (event) {
    case RowEvent::BeginAppend:
    case RowEvent::BeginInsert:
      beginInsertRows(QModelIndex(), r, r);
      break;
    case RowEvent::EndAppend:
    case RowEvent::EndInsert:
      endInsertRows();
      break;
    case RowEvent::BeginRemove:
      beginRemoveRows(QModelIndex(), r, r);
      break;
    case RowEvent::EndRemove:
      endRemoveRows();
      break;
    default:  // resets and changes: above
      break;
  }
}

int RecordListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || session_ == nullptr) return 0;
  if (filter_ != nullptr) return static_cast<int>(filter_->size());
  // A table file's record count is a signed 32-bit number, so every row fits an int.
  const int64_t rows = session_->rowCount();
  return rows > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                : static_cast<int>(rows);
}

int RecordListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 2;
}

QVariant RecordListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || session_ == nullptr || !index.isValid()) return {};
  if (filter_ != nullptr && index.row() >= filter_->size()) return {};
  const int64_t record = RecordOfRow(index.row());
  if (record >= session_->rowCount()) return {};
  return QString::fromStdString(session_->rows().Text(record, index.column()));
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || session_ == nullptr) return {};
  if (section < 0 || section > 1) return {};
  return QString::fromStdString(session_->schema().columns[section].caption);
}

Qt::ItemFlags RecordListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace tbl::gui
