// The grid ("表格"): a second view of the open table beside the record
// form, every record a row and every field a column. Under the headers a
// filter row narrows the rows; a header click sorts them (Shift or Ctrl
// with the click selects the column instead). A cell is edited in place
// with the boxes' checks and tints; Enter writes its record, Escape
// cancels. Ctrl+C copies the selection as tab-separated text under its
// labels, Ctrl+V pastes such a block from the current cell, "填充…" fills
// the selection and "查找替换…" (Ctrl+H) replaces text. Every change to
// many cells is checked whole first, named before it is made, and written
// as one change of the file: one step of undo.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "editor/EditSession.h"
#include "editor/window/MessageSink.h"
#include "editor/window/Questions.h"
#include "exchange/GridChange.h"

class QProgressBar;
class QStandardItemModel;
class QTableView;
class QLabel;

namespace tbl::gui {

class GridModel;
class RecordListModel;
class RuleBoxes;

class GridView : public QWidget {
  Q_OBJECT
 public:
  // Where find and replace looks.
  enum class Scope { Selection, Column, Table };

  GridView(EditSession& session, RecordListModel* list, MessageSink* messages,
           QuestionSink* questions, QWidget* parent = nullptr);
  ~GridView() override;

  void SetQuestions(QuestionSink* questions) { questions_ = questions; }
  // Called before the grid writes: false keeps it from writing (the form's
  // record has typing the person did not want to leave).
  void SetBeforeWrite(std::function<bool()> before) { beforeWrite_ = std::move(before); }

  // Shows names beside the values of `rules`' references, enums and flags.
  void UseRules(RuleBoxes* rules);

  GridModel* model() const { return model_; }
  QTableView* table() const { return table_; }

  // Shows `record` as the current row, when the grid shows it (no signal).
  void FollowRecord(std::optional<int64_t> record);

  // What the menus and keys do, for the keys and for tests.
  void CopySelection();
  // Pastes tab-separated `text` from the current cell.
  void Paste(const QString& text);
  // Fills the selected cells with `text` (a value, "+5", "-3", "*1.1", "=100").
  void Fill(const QString& text);
  void Replace(const QString& from, const QString& to, bool regex, Scope scope);
  // Sets the filter row's text of `column`.
  void SetFilterText(int column, const QString& text);
  // Sorts by `column` as a header click does (again: the other way).
  void SortByColumn(int column);

 signals:
  // The person chose the row of `record`.
  void RecordChosen(qint64 record);
  // The grid wrote to the file (or tried): what it came to.
  void Wrote(const tbl::Outcome& outcome);
  // A sentence for the status line.
  void Said(const QString& text);

 private:
  void BuildFilterRow();
  void BuildActions();
  void CurrentChanged();
  void FilterEdited();
  void HeaderClicked(int column);
  // The selected cells, sorted by record then field.
  std::vector<GridCell> SelectedCells() const;
  // Names the change's count and asks; writes it when the person agrees.
  void Offer(GridChange change, bool ask);
  // Lists the refused cells in one message.
  void ShowRefused(const GridChange& change);
  void Refuse(const QString& sentence, const QString& detail = {});
  bool MayWrite();
  static QString GroupedCountText(qint64 n);
  void FillAsked();
  void ReplaceAsked();
  friend class GridCellDelegate;
  // In-place edit of one cell: written as one change when its check allows.
  void WriteCell(const QModelIndex& index, const QString& text);

  EditSession& session_;
  MessageSink* messages_;
  QuestionSink* questions_;
  std::function<bool()> beforeWrite_;
  GridModel* model_ = nullptr;
  QTableView* table_ = nullptr;
  QTableView* filters_ = nullptr;
  QStandardItemModel* filterModel_ = nullptr;
  QProgressBar* progress_ = nullptr;
  bool following_ = false;
};

}  // namespace tbl::gui
