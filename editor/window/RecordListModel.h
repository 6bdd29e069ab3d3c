// The record list's model: two columns over the editing session's rows.
// Holds nothing per row: each cell is read through the session's rows when
// the view asks for it, so a table costs the same whatever its size.
// Follows the session's row events with the matching model signals.
#pragma once

#include <QAbstractTableModel>

#include "editor/EditSession.h"

namespace tbl::gui {

class RecordListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // Observes `session`, which must outlive the model (or be detached with
  // Detach() first).
  RecordListModel(EditSession& session, QObject* parent = nullptr);
  ~RecordListModel() override;

  // Stops observing the session; the model then shows no rows.
  void Detach();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  void OnRowEvent(RowEvent event, int64_t row);

  EditSession* session_;
};

}  // namespace tbl::gui
