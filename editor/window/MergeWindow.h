// The merge window: two versions of a table (OURS and THEIRS) made from a
// common one (BASE), merged by the core as tbltool merge merges them. On
// the left the conflicts, then, greyed, the records that merged by
// themselves (what OURS gets from THEIRS); on the right, for the selected conflict, its three
// values side by side, each with a button to take it, and a box to type a value of one's own.
// "保存合并 结果" writes OUT all or nothing, and only once every conflict has a choice. The three
// versions are only read.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "exchange/TableMerge.h"
#include "schemas/TableSchema.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace tbl::gui {

class MergeWindow : public QDialog {
  Q_OBJECT
 public:
  // Merges the three files (all of `schema`) at once; the result is saved
  // to `outPath`. When the merge cannot be worked out, the window says why.
  MergeWindow(const TableSchema& schema, const QString& basePath, const QString& oursPath,
              const QString& theirsPath, const QString& outPath, QWidget* parent = nullptr);
  ~MergeWindow() override;

  // The outcome of working out the merge.
  const Status& status() const { return status_; }

 private:
  void BuildControls();
  void ListChanges();
  void ShowSelected();
  void Take(MergeChoice::Take take);
  void TakeTyped();
  void Save();
  void Refresh();
  int Selected() const;

  const TableSchema& schema_;
  QString basePath_, oursPath_, theirsPath_, outPath_;
  Status status_;
  TableMerge merge_;
  std::vector<MergeChoice> choices_;  // as shown; the merge holds the same
  QTreeWidget* list_ = nullptr;
  QLabel* values_[3] = {};
  QRadioButton* takes_[4] = {};  // base, ours, theirs, typed
  QButtonGroup* group_ = nullptr;
  QLineEdit* typed_ = nullptr;
  QLabel* problem_ = nullptr;
  QLabel* summary_ = nullptr;
  QPushButton* save_ = nullptr;
  bool saved_ = false;
};

}  // namespace tbl::gui
