/*
 * Implements a QAbstractItemView that stacks the model's rows under rootIndex at one fixed height,
 * below its own horizontal QHeaderView, which supplies each column's position and width. Every
 * geometry answer is worked out from the row number, rowHeight_ and the vertical scroll bar's
 * pixel value, widened to qint64 before multiplying: the row at a y, where an index is drawn, what
 * a selection covers and how far to scroll. updateGeometries sets the scroll range and puts the
 * header in the viewport's top margin, and it runs again on a new model, on inserted or removed
 * rows and on reset. paintEvent has the item delegates draw only the rows that meet the exposed
 * rectangle.
 */
#include "editor/window/RecordListView.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <limits>

namespace tbl::gui {

RecordListView::RecordListView(QWidget* parent)
    : QAbstractItemView(parent),
      header_(new QHeaderView(Qt::Horizontal, this)),
      rowHeight_(fontMetrics().height() + 4) {
  // The header only displays: sections are never clicked or moved, so a logical column index is
  // also its visual position.
  header_->setSectionsClickable(false);
  header_->setSectionsMovable(false);
  header_->setHighlightSections(false);
  header_->setStretchLastSection(false);
  header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Cell rectangles come from section sizes, so resizing a column must repaint the rows.
  connect(header_, &QHeaderView::sectionResized, this, [this] { viewport()->update(); });
  setSelectionMode(SingleSelection);
  setSelectionBehavior(SelectRows);
  setEditTriggers(NoEditTriggers);
  // Per-pixel scrolling makes the scroll bar's value a pixel offset, which RowAt, visualRect and
  // updateGeometries all assume.
  setVerticalScrollMode(ScrollPerPixel);
  // horizontalOffset is always 0, so no horizontal scroll bar is shown.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void RecordListView::setModel(QAbstractItemModel* model) {
  QAbstractItemView::setModel(model);
  // The header shares the model, so its sections follow the model's columns and header data.
  header_->setModel(model);
  if (model != nullptr) {
    // Once rows are gone, the scroll range and the rows on screen change.
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] {
      updateGeometries();
      viewport()->update();
    });
  }
  // Runs even for a null model, so the scroll range falls to 0.
  updateGeometries();
}

void RecordListView::setColumnWidth(int column, int width) {
  header_->resizeSection(column, width);
}

int RecordListView::columnWidth(int column) const { return header_->sectionSize(column); }

// Without a model every geometry method sees zero rows.
int RecordListView::RowCount() const { return model() ? model()->rowCount(rootIndex()) : 0; }

int RecordListView::verticalOffset() const { return verticalScrollBar()->value(); }

// Kept at least 1 so page moves always move. For example, a 95-pixel viewport with 20-pixel rows
// gives 4.
int RecordListView::RowsPerPage() const { return std::max(1, viewport()->height() / rowHeight_); }

int RecordListView::RowAt(int y) const {
  if (y < 0) return -1;
  // y is in viewport pixels; adding the scroll offset gives a content pixel. For example, y 30
  // with offset 100 and 20-pixel rows gives row 6. Rows past the last give -1.
  const qint64 row = (static_cast<qint64>(y) + verticalOffset()) / rowHeight_;
  return row < RowCount() ? static_cast<int>(row) : -1;
}

QRect RecordListView::visualRect(const QModelIndex& index) const {
  // Only indexes directly under rootIndex have a place in this view.
  if (!index.isValid() || index.parent() != rootIndex()) return {};
  const qint64 top = static_cast<qint64>(index.row()) * rowHeight_ - verticalOffset();
  return QRect(header_->sectionViewportPosition(index.column()), static_cast<int>(top),
               header_->sectionSize(index.column()), rowHeight_);
}

void RecordListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid()) return;
  // The row's top in content pixels, before subtracting the current scroll.
  const qint64 top = static_cast<qint64>(index.row()) * rowHeight_;
  const int height = viewport()->height();
  QScrollBar* bar = verticalScrollBar();
  qint64 value = bar->value();
  switch (hint) {
    case PositionAtTop:
      value = top;
      break;
    case PositionAtBottom:
      value = top + rowHeight_ - height;
      break;
    case PositionAtCenter:
      value = top - (height - rowHeight_) / 2;
      break;
    case EnsureVisible:
      // For example, with 20-pixel rows, a 100-pixel viewport and value 0, row 7 has top 140; its
      // bottom at 160 is past 100, so the value becomes 60.
      if (top < value) {
        value = top;
      } else if (top + rowHeight_ > value + height) {
        value = top + rowHeight_ - height;
      }
      break;
  }
  // The clamp keeps the value inside [0, maximum] for rows near either end.
  bar->setValue(static_cast<int>(std::clamp<qint64>(value, 0, bar->maximum())));
}

QModelIndex RecordListView::indexAt(const QPoint& point) const {
  const int row = RowAt(point.y());
  // logicalIndexAt gives -1 right of the last column, which makes the result invalid.
  const int column = header_->logicalIndexAt(point.x());
  if (row < 0 || column < 0 || !model()) return {};
  return model()->index(row, column, rootIndex());
}

QModelIndex RecordListView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
  const int rows = RowCount();
  if (rows == 0) return {};
  const QModelIndex current = currentIndex();
  // With no current row, row starts at -1: Down goes to row 0, Up clamps to 0, and Page Down
  // counts from row 0.
  int row = current.isValid() ? current.row() : -1;
  switch (action) {
    case MoveUp:
    case MovePrevious:
      row = std::max(0, row - 1);
      break;
    case MoveDown:
    case MoveNext:
      row = std::min(rows - 1, row + 1);
      break;
    case MovePageUp:
      row = std::max(0, row - RowsPerPage());
      break;
    case MovePageDown:
      row = std::min(rows - 1, std::max(0, row) + RowsPerPage());
      break;
    case MoveHome:
      row = 0;
      break;
    case MoveEnd:
      row = rows - 1;
      break;
    case MoveLeft:
    case MoveRight:
      // There is one cursor per row, so left and right keep the current index.
      return current;
  }
  // The cursor always sits in column 0; selection covers whole rows anyway.
  return model()->index(row, 0, rootIndex());
}

void RecordListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
  if (!model() || !selectionModel()) return;
  const int first = RowAt(rect.top());
  // A rectangle starting below the last row selects nothing, but the command still runs, so a
  // clearing flag still clears.
  if (first < 0) {
    selectionModel()->select(QItemSelection(), command);
    return;
  }
  int last = RowAt(rect.bottom());
  // A rectangle reaching below the last row selects through the last row.
  if (last < 0) last = RowCount() - 1;
  const QModelIndex topLeft = model()->index(std::min(first, last), 0, rootIndex());
  // The selection spans every column of the chosen rows.
  const QModelIndex bottomRight =
      model()->index(std::max(first, last), model()->columnCount(rootIndex()) - 1, rootIndex());
  selectionModel()->select(QItemSelection(topLeft, bottomRight), command);
}

QRegion RecordListView::visualRegionForSelection(const QItemSelection& selection) const {
  QRegion region;
  for (const QItemSelectionRange& range : selection) {
    const qint64 top = static_cast<qint64>(range.top()) * rowHeight_ - verticalOffset();
    const qint64 bottom = static_cast<qint64>(range.bottom() + 1) * rowHeight_ - verticalOffset();
    // Ranges wholly above or below the viewport add nothing.
    if (bottom < 0 || top > viewport()->height()) continue;
    // The strip spans the full viewport width and is clipped to just outside the viewport, so the
    // int casts stay small for far-off rows.
    region += QRect(0, static_cast<int>(std::max<qint64>(top, -1)), viewport()->width(),
                    static_cast<int>(std::min<qint64>(bottom, viewport()->height() + 1) -
                                     std::max<qint64>(top, -1)));
  }
  return region;
}

void RecordListView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const int rows = RowCount();
  if (rows == 0 || !model()) return;
  const QRect area = event->rect();
  // The exposed rectangle is turned into a row range. A bottom past the last row draws through the
  // last row.
  const int first = std::max(0, RowAt(area.top()));
  int last = RowAt(area.bottom());
  if (last < 0) last = rows - 1;
  QStyleOptionViewItem option;
  // The option is filled once. Each cell resets its rectangle and state, so no flag carries over
  // from the previous cell.
  initViewItemOption(&option);
  const QModelIndex current = currentIndex();
  const int columns = model()->columnCount(rootIndex());
  for (int row = first; row <= last; ++row) {
    const bool selected =
        selectionModel() != nullptr && selectionModel()->isRowSelected(row, rootIndex());
    for (int column = 0; column < columns; ++column) {
      const QModelIndex index = model()->index(row, column, rootIndex());
      option.rect = visualRect(index);
      option.state = QStyle::State_Enabled;
      if (selected) option.state |= QStyle::State_Selected;
      // Every cell of the current row gets the focus state while the view has focus.
      if (hasFocus() && current.isValid() && current.row() == row) {
        option.state |= QStyle::State_HasFocus;
      }
      itemDelegateForIndex(index)->paint(&painter, option, index);
    }
  }
}

void RecordListView::updateGeometries() {
  // The header sits in a top viewport margin of its own height. It is placed just above the
  // viewport's geometry after the margins are applied.
  const int headerHeight = header_->sizeHint().height();
  setViewportMargins(0, headerHeight, 0, 0);
  const QRect frame = viewport()->geometry();
  header_->setGeometry(frame.left(), frame.top() - headerHeight, frame.width(), headerHeight);
  // For example, 1000 rows of 20 pixels with a 400-pixel viewport give a range of 0 to 19600;
  // content shorter than the viewport gives 0 to 0.
  const qint64 content = static_cast<qint64>(RowCount()) * rowHeight_;
  QScrollBar* bar = verticalScrollBar();
  bar->setSingleStep(rowHeight_);
  bar->setPageStep(viewport()->height());
  bar->setRange(0, static_cast<int>(std::clamp<qint64>(content - viewport()->height(), 0,
                                                       std::numeric_limits<int>::max())));
  // The base class still runs its own geometry work after this view's layout.
  QAbstractItemView::updateGeometries();
}

// The viewport shifts its pixels and repaints only the uncovered strip; dx stays 0 because the
// horizontal offset is fixed.
void RecordListView::scrollContentsBy(int dx, int dy) { viewport()->scroll(dx, dy); }

// New rows lengthen the scroll range and may fall on screen.
void RecordListView::rowsInserted(const QModelIndex& parent, int start, int end) {
  QAbstractItemView::rowsInserted(parent, start, end);
  updateGeometries();
  viewport()->update();
}

// After a reset the row count may be anything, so the range and the picture are redone.
void RecordListView::reset() {
  QAbstractItemView::reset();
  updateGeometries();
  viewport()->update();
}

}  // namespace tbl::gui
