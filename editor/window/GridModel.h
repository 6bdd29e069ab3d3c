// The grid's model: every record a row, every field a column, over the
// editing session. Nothing is kept per row while the grid shows the
// records in the list's order: a cell is read and decoded when the view
// asks for it, through a small cache of the records read last. Sorted or
// filtered by its columns it keeps the order it shows, one record number
// (4 bytes) a row, worked out a slice of records at a time on the window's
// thread and sorted on a thread of its own, so that typing never waits.
//
// Where the folder's rules file serves the table (editor/window/RuleBoxes.h),
// a cell of a reference, enum or flags field shows the names its value
// stands for after the value, and is tinted when the value breaks its rule;
// what is edited, copied, sorted and filtered is still the value itself.
//
// Its rows are the record list's (the find bar filters both), in their
// order unless the grid's own sort and filters say otherwise.
#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "editor/EditSession.h"
#include "exchange/BulkChange.h"

class QThread;

namespace tbl::gui {

class RecordListModel;
class RuleBoxes;

class GridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  GridModel(EditSession& session, RecordListModel* list, QObject* parent = nullptr);
  ~GridModel() override;

  // Stops observing the session; the model then shows no rows.
  void Detach();

  // Shows the names of the values of `rules`' fields (once per model).
  void UseRules(RuleBoxes* rules);
  // A cell's names alone, without its value (empty when it shows none).
  static constexpr int kNamesRole = Qt::UserRole + 1;

  // The record shown in `row`, and the row that shows `record` (none when
  // the find bar or a filter hides it).
  int64_t RecordOfRow(int row) const;
  std::optional<int> RowOfRecord(int64_t record) const;

  // Sorts by `field` (ascending or not), or by nothing (-1: the list's
  // order). Numbers by value, texts by the collation of the user's locale;
  // ties keep the file's order. The file keeps its order.
  void SortBy(int field, bool ascending);
  int sortField() const { return sortField_; }
  bool sortAscending() const { return ascending_; }

  // The filter row's texts, one per field: "" none, "10..20" a range,
  // "=5" "<5" ">5" "<=5" ">=5" "!=5" comparisons, anything else "contains".
  // A fault is returned (and nothing filtered) for texts that do not make a
  // condition.
  ExpressionFault SetFilters(const QStringList& texts);

  // Whether the filter row narrows the rows.
  bool filtered() const { return condition_ != nullptr; }

  // Whether the rows are being worked out (sort or filter running).
  bool busy() const { return job_ != nullptr; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The box text of one cell, read from the file.
  std::string CellText(int64_t record, size_t field) const;

 signals:
  // The rows are being worked out: `done` of `total` records looked at.
  void Progress(qint64 done, qint64 total);
  // The rows shown were worked out afresh (after a sort, a filter, or a
  // change of the list's rows).
  void Reordered();
  // Reading the file for a sort or filter failed; the rows stay as they were.
  void Failed(const Status& status);

 private:
  struct Job;
  void OnRowEvent(RowEvent event);
  // The list's rows changed: the rows are worked out again.
  void ListChanged();
  // Starts working out the order anew, or (neither sort nor filter) shows
  // the list's rows at once.
  void Rebuild();
  void Step();
  void Sorted();
  void Cancel();
  const uint8_t* Record(int64_t record) const;
  void Forget() const;

  EditSession* session_;
  RecordListModel* list_;
  QPointer<RuleBoxes> rules_;
  int observer_ = 0;
  int sortField_ = -1;
  bool ascending_ = true;
  std::unique_ptr<RecordCondition> condition_;
  // The rows' records when sorted or filtered; unused otherwise.
  bool ordered_ = false;
  std::vector<int32_t> order_;
  std::unique_ptr<Job> job_;
  std::shared_ptr<Job> sortJob_;  // shared with the sorting thread
  QTimer stepper_;
  QPointer<QThread> sorter_;

  struct Page {
    int64_t first = -1;
    int64_t count = 0;
    std::vector<uint8_t> bytes;
    uint64_t used = 0;
  };
  mutable std::vector<Page> pages_;
  mutable uint64_t clock_ = 0;
  int64_t pageRecords_ = 1;
};

}  // namespace tbl::gui
