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

void RecordListModel::OnRowEvent(RowEvent event, int64_t row) {
  const int r = static_cast<int>(row);
  switch (event) {
    case RowEvent::BeginReset:
      beginResetModel();
      break;
    case RowEvent::EndReset:
      endResetModel();
      break;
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
    case RowEvent::Changed:
      emit dataChanged(index(r, 0), index(r, 1), {Qt::DisplayRole});
      break;
  }
}

int RecordListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || session_ == nullptr) return 0;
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
  if (index.row() >= session_->rowCount()) return {};
  return QString::fromStdString(session_->rows().Text(index.row(), index.column()));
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
