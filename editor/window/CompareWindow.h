// The comparison window: what changed between two versions of a table
// file. On the left the added, removed and changed records ("+", "−", "~",
// each tinted); on the right, for the selected one, a row per field with
// its old and new text, the changed rows highlighted, and a check box to
// show the changed fields only. Read-only: both files are read without a
// lock and neither is ever written.
#pragma once

#include <QDialog>
#include <QString>
#include <vector>

#include "exchange/DiffListing.h"
#include "schemas/TableSchema.h"

class QCheckBox;
class QLabel;
class QTableWidget;
class QTreeView;

namespace tbl::gui {

class DiffListModel;

class CompareWindow : public QDialog {
  Q_OBJECT
 public:
  // Compares `oldPath` with `newPath` (both of `schema`) at once. When the
  // comparison fails, the window says why in place of the summary.
  CompareWindow(const TableSchema& schema, const QString& oldPath, const QString& newPath,
                QWidget* parent = nullptr);

  // The outcome of the comparison.
  const Status& status() const { return status_; }

 private:
  void BuildControls();
  void ShowSelected();

  const TableSchema& schema_;
  QString oldPath_;
  QString newPath_;
  Status status_;
  std::vector<DiffEntry> entries_;
  DiffListModel* model_ = nullptr;
  QTreeView* list_ = nullptr;
  QTableWidget* fields_ = nullptr;
  QCheckBox* changedOnly_ = nullptr;
  QLabel* summary_ = nullptr;
};

// The summary line: "新增 2 条，删除 1 条，修改 5 条", or "两个文件的记录相同".
QString DiffSummary(const std::vector<DiffEntry>& entries);

}  // namespace tbl::gui
