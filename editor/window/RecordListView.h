// The record list's view: rows of one fixed height under a header of two
// columns, one whole row selected at a time. It keeps nothing per row (no
// item, no row header section): what rows are on screen follows from the
// scroll position and the row height, and each cell is asked of the model
// when it is drawn, so a table of a million rows opens and scrolls as fast
// as one of ten.
#pragma once

#include <QAbstractItemView>

class QHeaderView;

namespace tbl::gui {

class RecordListView : public QAbstractItemView {
  Q_OBJECT
 public:
  explicit RecordListView(QWidget* parent = nullptr);

  QHeaderView* header() const { return header_; }
  void setColumnWidth(int column, int width);
  int columnWidth(int column) const;
  int rowHeight() const { return rowHeight_; }

  void setModel(QAbstractItemModel* model) override;
  QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint& point) const override;

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  int horizontalOffset() const override { return 0; }
  int verticalOffset() const override;
  bool isIndexHidden(const QModelIndex&) const override { return false; }
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
  QRegion visualRegionForSelection(const QItemSelection& selection) const override;
  void paintEvent(QPaintEvent* event) override;
  void updateGeometries() override;
  void scrollContentsBy(int dx, int dy) override;
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  void reset() override;

 private:
  int RowCount() const;
  int RowAt(int y) const;  // the row at viewport height y, or -1
  int RowsPerPage() const;

  QHeaderView* header_;
  int rowHeight_;
};

}  // namespace tbl::gui
