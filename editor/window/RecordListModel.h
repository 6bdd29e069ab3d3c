// The record list's model: two columns over the editing session's rows.
// Holds nothing per row: each cell is read through the session's rows when
// the view asks for it, so a table costs the same whatever its size.
// Follows the session's row events with the matching model signals.
//
// With a filter (a running or finished search) it shows only the matching
// records, match k as row k; row and record then differ, and RecordOfRow /
// RowOfRecord translate. The session's events keep the filter's matches in
// step, so add, save and delete work while it is set.
#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <optional>

#include "editor/EditSession.h"
#include "editor/RecordSearch.h"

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

  // Shows only the matches of `search` (not owned; null: every record).
  void SetFilter(RecordSearch* search);
  const RecordSearch* filter() const { return filter_; }
  // Scans more records of the filter's search, `rows` at a time for as
  // long as `more` says and the search is not done; the rows shown grow by
  // the matches found, in one layout change (selections and the current row
  // follow their records). A failed read ends the search and is returned.
  Status StepFilter(int64_t rows, const std::function<bool()>& more);
  // The record shown in `row`, and the row that shows `record` (none when
  // the filter hides it).
  int64_t RecordOfRow(int row) const;
  std::optional<int> RowOfRecord(int64_t record) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  // The file was listed again while filtered: the filter's search no longer
  // fits the rows and must start over.
  void FilterReset();

 private:
  void OnRowEvent(RowEvent event, int64_t row);
  void OnFilteredRowEvent(RowEvent event, int64_t record);

  EditSession* session_;
  RecordSearch* filter_ = nullptr;
  bool removing_ = false;  // a shown row is being removed
};

}  // namespace tbl::gui
