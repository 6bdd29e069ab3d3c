/*
 * Shows the grid: a one-row filter table above a QTableView over GridModel, with a thin progress
 * bar below, and copy, paste, fill and find-and-replace over the cells. Edits in the filter row
 * become GridModel::SetFilters, and clicks on its header sort or select columns. The grid's
 * current row follows the session's selected record through FollowRecord and reports the user's
 * choice through CurrentChanged, with following_ keeping the two from echoing each other. Every
 * write builds a GridChange and passes through Offer, which shows refused cells instead of
 * writing, asks when told to, checks beforeWrite_, and applies the change as one bulk edit.
 */
#include "editor/window/GridView.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QColor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "editor/BoxCheck.h"
#include "editor/window/BoxTips.h"
#include "editor/window/GridModel.h"
#include "editor/window/MessageSink.h"
#include "editor/window/RecordListModel.h"
#include "editor/window/RuleBoxes.h"
#include "words/Messages.h"
#include "words/OutcomeWords.h"

namespace tbl::gui {
namespace {

// A cell as a spreadsheet reads it from tab-separated text: in double
// quotes, quotes doubled, when it holds a tab, a line break or a quote.
QString TabCell(QString text) {
  // For example a"b becomes "a""b"; text with none of the four characters passes unchanged.
  if (!text.contains(QLatin1Char('\t')) && !text.contains(QLatin1Char('\n')) &&
      !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('"'))) {
    return text;
  }
  text.replace(QLatin1String("\""), QLatin1String("\"\""));
  return QLatin1Char('"') + text + QLatin1Char('"');
}

// Tab-separated text as a spreadsheet gives it: rows of cells; quoted
// cells may hold tabs and line breaks. A last empty line is no row.
std::vector<QStringList> ParseTabText(const QString& text) {
  // A quote opens a quoted cell only at the cell's start; elsewhere it is a plain character.
  // Inside quotes a doubled quote is one literal quote, and tabs and line breaks are kept.
  std::vector<QStringList> rows;
  QStringList row;
  QString cell;
  bool quoted = false;
  bool started = false;  // the cell has begun (a quote opens only a cell's start)
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      if (c == QLatin1Char('"')) {
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
          cell += c;
          ++i;
        } else {
          quoted = false;
        }
      } else {
        cell += c;
      }
      continue;
    }
    if (c == QLatin1Char('"') && !started) {
      quoted = true;
      started = true;
    } else if (c == QLatin1Char('\t')) {
      row << cell;
      cell.clear();
      started = false;
    } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
      // CRLF ends a row once, not twice.
      if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
      row << cell;
      rows.push_back(row);
      row.clear();
      cell.clear();
      started = false;
    } else {
      cell += c;
      started = true;
    }
  }
  // Leftover text becomes a last row: "a\tb\n" gives one row [a, b], while "a\t" gives [a, ""]
  // because the tab has already started the row.
  if (started || !cell.isEmpty() || !row.isEmpty()) {
    row << cell;
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

// Edits a cell in a line box that shows the box check as it is typed
// (tint and tooltip); the text goes to the file when the edit is committed.
class GridCellDelegate : public QStyledItemDelegate {
 public:
  // The delegate is owned by the GridView and keeps the session to look up each column's field.
  GridCellDelegate(GridView* grid, EditSession& session)
      : QStyledItemDelegate(grid), grid_(grid), session_(session) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex& index) const override {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("GridCellEditor"));
    edit->setFrame(false);
    const FieldSpec& field = session_.schema().fields[static_cast<size_t>(index.column())];
    // The field is copied into the lambda, so the box check reruns on every keystroke for that
    // column's field.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, field](const QString& text) {
      ShowBoxCheck(edit, field, CheckBoxText(field, text.toStdString()));
    });
    return edit;
  }
  // A value with names shows them after it in grey, as its box does; the
  // value is drawn whole before any of the names is.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // Cells without names are painted as usual. Otherwise the cell is drawn with its bare value
    // (EditRole), then the names follow after the value and a space, in grey, or in the
    // highlighted-text colour when selected, elided to the room left; nothing is drawn when no
    // room is left.
    const QString names = index.data(GridModel::kNamesRole).toString();
    if (names.isEmpty()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    item.text = index.data(Qt::EditRole).toString();
    const QWidget* view = item.widget;
    QStyle* style = view != nullptr ? view->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, view);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &item, view)
                     .adjusted(margin, 0, -margin, 0);
    room.setLeft(room.left() + item.fontMetrics.horizontalAdvance(item.text + QLatin1Char(' ')));
    if (room.width() <= 0) return;
    painter->save();
    const bool selected = (item.state & QStyle::State_Selected) != 0;
    painter->setPen(selected ? item.palette.color(QPalette::HighlightedText)
                             : QColor(0x80, 0x80, 0x80));
    painter->setFont(item.font);
    painter->drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                      item.fontMetrics.elidedText(names, Qt::ElideRight, room.width()));
    painter->restore();
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* edit = static_cast<QLineEdit*>(editor);
    edit->setText(index.data(Qt::EditRole).toString());
    // The whole text is selected, so the first key typed replaces it.
    edit->selectAll();
  }
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    const QString text = static_cast<QLineEdit*>(editor)->text();
    // Committing an unchanged text writes nothing; any other text goes through GridView::WriteCell
    // rather than the model.
    if (text == index.data(Qt::EditRole).toString()) return;  // nothing typed
    grid_->WriteCell(index, text);
  }

 private:
  GridView* grid_;
  EditSession& session_;
};

GridView::GridView(EditSession& session, RecordListModel* list, MessageSink* messages,
                   QuestionSink* questions, QWidget* parent)
    : QWidget(parent), session_(session), messages_(messages), questions_(questions) {
  setObjectName(QStringLiteral("GridView"));
  model_ = new GridModel(session, list, this);
  table_ = new QTableView(this);
  table_->setObjectName(QStringLiteral("GridTable"));
  table_->setModel(model_);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setSelectionBehavior(QAbstractItemView::SelectItems);
  table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
  table_->setItemDelegate(new GridCellDelegate(this, session));
  table_->horizontalHeader()->hide();  // the filter row's header heads the columns
  table_->verticalHeader()->hide();
  // The grid's row height (font height plus 6) is reused by the filter row.
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
  table_->setWordWrap(false);
  // Every row is as high as the others: the view need not measure a million.
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("GridProgress"));
  progress_->setMaximumHeight(progress_->sizeHint().height() * 2 / 3);
  progress_->setTextVisible(false);
  progress_->hide();

  BuildFilterRow();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(filters_);
  layout->addWidget(table_, 1);
  layout->addWidget(progress_);

  // Progress is scaled to 0..1000 so counts beyond int still fit: 250000 of 1000000 shows 250. A
  // total of 0 hides the bar.
  connect(model_, &GridModel::Progress, this, [this](qint64 done, qint64 total) {
    progress_->setVisible(total > 0);
    progress_->setRange(0, 1000);
    progress_->setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 0);
  });
  connect(model_, &GridModel::Reordered, this, [this] {
    // After any reordering the grid selects the session's record again, if it has a row.
    FollowRecord(session_.selectedRow());
    // What a sort or filter came to, when the grid is the view shown.
    if (isVisible() && (model_->sortField() >= 0 || model_->filtered())) {
      emit Said(QStringLiteral("表格：%1 行").arg(GroupedCountText(model_->rowCount())));
    }
  });
  connect(model_, &GridModel::Failed, this, [this](const Status& status) {
    Refuse(QStringLiteral("无法读取文件，表格没有排序或筛选"), FailureText(status));
  });
  connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &GridView::CurrentChanged);
  BuildActions();
}

// The model stops observing the session before the view goes.
GridView::~GridView() { model_->Detach(); }

QString GridView::GroupedCountText(qint64 n) { return QString::fromStdString(GroupedCount(n)); }

void GridView::UseRules(RuleBoxes* rules) {
  // Named fields get at least 140 px; the width is set on the filter row, and its sectionResized
  // handler passes it on to the grid.
  model_->UseRules(rules);
  // Room for a name beside a number.
  const TableSchema& schema = session_.schema();
  for (size_t f = 0; f < schema.fields.size(); ++f) {
    const int column = static_cast<int>(f);
    if (rules->ShowsNames(f) && filters_->columnWidth(column) < 140) {
      filters_->setColumnWidth(column, 140);
    }
  }
}

void GridView::BuildFilterRow() {
  const TableSchema& schema = session_.schema();
  const int columns = static_cast<int>(schema.fields.size());
  filterModel_ = new QStandardItemModel(1, columns, this);
  for (int c = 0; c < columns; ++c) {
    const FieldSpec& field = schema.fields[static_cast<size_t>(c)];
    // The header names and tooltips come from the model's horizontal header, so both views agree.
    auto* head = new QStandardItem(QString::fromStdString(field.name()));
    head->setToolTip(model_->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString());
    filterModel_->setHorizontalHeaderItem(c, head);
    auto* cell = new QStandardItem;
    cell->setBackground(QColor(0xFF, 0xFB, 0xE8));  // the filter row stands apart from the records
    cell->setToolTip(QStringLiteral("筛选：包含的文字，或 =5、<5、>5、10..20"));
    filterModel_->setItem(0, c, cell);
  }
  filters_ = new QTableView(this);
  filters_->setObjectName(QStringLiteral("GridFilters"));
  filters_->setModel(filterModel_);
  filters_->verticalHeader()->hide();
  filters_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  filters_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  filters_->setEditTriggers(QAbstractItemView::AllEditTriggers);
  filters_->horizontalHeader()->setSortIndicatorShown(false);
  filters_->horizontalHeader()->setSectionsClickable(true);
  filters_->verticalHeader()->setDefaultSectionSize(table_->verticalHeader()->defaultSectionSize());
  // Fixed height: the header, one row and 2 px, so the filter row never grows.
  filters_->setFixedHeight(filters_->horizontalHeader()->sizeHint().height() +
                           filters_->verticalHeader()->defaultSectionSize() + 2);
  // The filter row and the grid keep their columns in step.
  QHeaderView* head = filters_->horizontalHeader();
  // Resizing a filter column resizes the grid's column; the grid's horizontal scroll drives the
  // filter row's, whose own scroll bars are off.
  connect(head, &QHeaderView::sectionResized, this,
          [this](int column, int, int size) { table_->setColumnWidth(column, size); });
  connect(table_->horizontalScrollBar(), &QScrollBar::valueChanged, filters_->horizontalScrollBar(),
          &QScrollBar::setValue);
  connect(head, &QHeaderView::sectionClicked, this, &GridView::HeaderClicked);
  connect(filterModel_, &QStandardItemModel::itemChanged, this, &GridView::FilterEdited);
  for (int c = 0; c < columns; ++c) {
    const FieldSpec& field = schema.fields[static_cast<size_t>(c)];
    // Text fields start 140 px wide and others 80, in both tables.
    const int width = field.kind == FieldKind::Text ? 140 : 80;
    filters_->setColumnWidth(c, width);
    table_->setColumnWidth(c, width);
  }
}

void GridView::BuildActions() {
  const bool writable = !session_.readOnly();
  auto make = [this](const char* name, const QString& text, const QKeySequence& key, bool enabled,
                     const std::function<void()>& slot) {
    auto* action = new QAction(text, table_);
    action->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) action->setShortcut(key);
    // The actions sit on table_ with a widget-with-children context, so their keys work only while
    // the grid has focus; they also form its context menu. Writing actions start disabled for a
    // read-only session.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    action->setEnabled(enabled);
    connect(action, &QAction::triggered, this, [slot] { slot(); });
    table_->addAction(action);
    return action;
  };
  make("GridCopyAction", QStringLiteral("复制"), QKeySequence::Copy, true,
       [this] { CopySelection(); });
  make("GridPasteAction", QStringLiteral("粘贴"), QKeySequence::Paste, writable,
       [this] { Paste(QGuiApplication::clipboard()->text()); });
  make("GridFillAction", QStringLiteral("填充…"), QKeySequence(), writable,
       [this] { FillAsked(); });
  make("GridReplaceAction", QStringLiteral("查找替换…"), QKeySequence(Qt::CTRL | Qt::Key_H),
       writable, [this] { ReplaceAsked(); });
  table_->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void GridView::FollowRecord(std::optional<int64_t> record) {
  if (!record) return;
  // A record hidden by a filter or the find bar leaves the current cell where it is.
  const std::optional<int> row = model_->RowOfRecord(*record);
  if (!row) return;
  // The current column is kept (0 when there is none); following_ stops CurrentChanged from
  // sending RecordChosen back for a move the session asked for.
  const int column = std::max(0, table_->currentIndex().column());
  if (table_->currentIndex().row() == *row) return;
  following_ = true;
  const QModelIndex index = model_->index(*row, column);
  table_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  table_->scrollTo(index);
  following_ = false;
}

void GridView::CurrentChanged() {
  if (following_) return;
  const QModelIndex current = table_->currentIndex();
  if (!current.isValid()) return;
  const int64_t record = model_->RecordOfRow(current.row());
  // RecordChosen is sent only for a real record that differs from the session's.
  if (record >= 0 && session_.selectedRow() != record) emit RecordChosen(record);
}

void GridView::FilterEdited() {
  QStringList texts;
  // Every column's text is read again on any edit; a fault leaves the previous filter in place,
  // since SetFilters returns before changing anything.
  for (int c = 0; c < filterModel_->columnCount(); ++c) texts << filterModel_->item(0, c)->text();
  if (ExpressionFault fault = model_->SetFilters(texts)) {
    emit Said(QStringLiteral("筛选条件无法使用：“%1”").arg(QString::fromStdString(fault.text)));
  }
}

void GridView::SetFilterText(int column, const QString& text) {
  // Changing the item's text emits itemChanged, which refilters through FilterEdited.
  filterModel_->item(0, column)->setText(text);
}

void GridView::HeaderClicked(int column) {
  const Qt::KeyboardModifiers keys = QGuiApplication::keyboardModifiers();
  if (keys & (Qt::ShiftModifier | Qt::ControlModifier)) {
    // The whole column joins the selection (Ctrl) or becomes it (Shift).
    const QItemSelection column0(model_->index(0, column),
                                 model_->index(model_->rowCount() - 1, column));
    table_->selectionModel()->select(column0, (keys & Qt::ControlModifier)
                                                  ? QItemSelectionModel::Select
                                                  : QItemSelectionModel::ClearAndSelect);
    return;
  }
  SortByColumn(column);
}

void GridView::SortByColumn(int column) {
  // A new column starts ascending; clicking the same column again flips its direction: ascending,
  // descending, ascending.
  const bool ascending = model_->sortField() != column || !model_->sortAscending();
  QHeaderView* head = filters_->horizontalHeader();
  head->setSortIndicatorShown(true);
  head->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  model_->SortBy(column, ascending);
}

std::vector<GridCell> GridView::SelectedCells() const {
  std::vector<GridCell> cells;
  for (const QItemSelectionRange& range : table_->selectionModel()->selection()) {
    for (int row = range.top(); row <= range.bottom(); ++row) {
      const int64_t record = model_->RecordOfRow(row);
      // Rows with no record are skipped. The sort with unique merges cells covered by overlapping
      // ranges and orders them by GridCell's own comparison.
      if (record < 0) continue;
      for (int column = range.left(); column <= range.right(); ++column) {
        cells.push_back({record, static_cast<uint32_t>(column)});
      }
    }
  }
  std::sort(cells.begin(), cells.end());
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
  return cells;
}

void GridView::CopySelection() {
  const QItemSelection selection = table_->selectionModel()->selection();
  if (selection.isEmpty()) return;
  // The rows and columns the selection spans, in the grid's order.
  std::set<int> rows;
  std::set<int> columns;
  for (const QItemSelectionRange& range : selection) {
    for (int r = range.top(); r <= range.bottom(); ++r) rows.insert(r);
    for (int c = range.left(); c <= range.right(); ++c) columns.insert(c);
  }
  QStringList lines;
  QStringList head;
  for (int c : columns) head << TabCell(model_->headerData(c, Qt::Horizontal).toString());
  lines << head.join(QLatin1Char('\t'));
  QItemSelectionModel* chosen = table_->selectionModel();
  for (int r : rows) {
    QStringList cells;
    const int64_t record = model_->RecordOfRow(r);
    for (int c : columns) {
      cells << (chosen->isSelected(model_->index(r, c))
                    ? TabCell(
                          QString::fromStdString(model_->CellText(record, static_cast<size_t>(c))))
                    : QString());
    }
    lines << cells.join(QLatin1Char('\t'));
  }
  // Lines are joined with \n and end with one, which ParseTabText does not count as a row.
  QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
  emit Said(QStringLiteral("已复制 %1 行 %2 列").arg(rows.size()).arg(columns.size()));
}

void GridView::Paste(const QString& text) {
  if (session_.readOnly()) return;
  std::vector<QStringList> rows = ParseTabText(text);
  const QModelIndex current = table_->currentIndex();
  if (rows.empty() || !current.isValid()) return;
  const TableSchema& schema = session_.schema();
  const int first = current.column();
  // A header row, as the grid copies it, is not pasted.
  {
    // The first row is treated as a header only when more rows follow and each of its cells equals
    // the name of the field at the same place from the current column on, as a copy from this grid
    // would have.
    bool header = rows.size() > 1;
    for (qsizetype c = 0; header && c < rows[0].size(); ++c) {
      const size_t field = static_cast<size_t>(first + c);
      header = field < schema.fields.size() &&
               rows[0][c] == QString::fromStdString(schema.fields[field].name());
    }
    if (header) rows.erase(rows.begin());
  }
  qsizetype width = 0;
  for (const QStringList& row : rows) width = std::max(width, row.size());
  // room counts the columns from the current one to the last; a paste wider than that is refused
  // whole.
  const int room = static_cast<int>(schema.fields.size()) - first;
  if (width > room) {
    Refuse(QStringLiteral("粘贴的内容有 %1 列，从“%2”起表格只有 %3 列，没有写入")
               .arg(width)
               .arg(QString::fromStdString(schema.fields[static_cast<size_t>(first)].name()))
               .arg(room));
    return;
  }
  // beyond counts pasted rows that fall past the grid's last row: current row 8 of 10 rows with 5
  // rows pasted gives 3.
  const qsizetype beyond = current.row() + static_cast<qsizetype>(rows.size()) - model_->rowCount();
  // Paste adds records only when the person chooses so.
  if (beyond > 0 &&
      !questions_->AskYesNo(
          this, AppTitle(),
          QStringLiteral("粘贴的内容比表格多出 %1 行，追加为新记录吗？").arg(beyond))) {
    Refuse(QStringLiteral("粘贴的内容比表格多出 %1 行，没有写入").arg(beyond),
           QStringLiteral("粘贴只改写已有的记录，除非选择“追加为新记录”。"));
    return;
  }
  std::vector<std::vector<std::string>> appended;
  if (beyond > 0) {
    // The last beyond rows become new records, filled from field first on.
    for (size_t i = rows.size() - static_cast<size_t>(beyond); i < rows.size(); ++i) {
      std::vector<std::string>& texts = appended.emplace_back();
      for (const QString& cell : rows[i]) texts.push_back(cell.toStdString());
    }
    rows.resize(rows.size() - static_cast<size_t>(beyond));
  }
  struct Placed {
    GridCell cell;
    std::string text;
  };
  std::vector<Placed> placed;
  // Row i overwrites the record shown at current row + i, which follows the grid's order, not the
  // file's. Cells are then sorted with their texts kept alongside.
  for (size_t i = 0; i < rows.size(); ++i) {
    const int64_t record = model_->RecordOfRow(current.row() + static_cast<int>(i));
    for (qsizetype c = 0; c < rows[i].size(); ++c) {
      placed.push_back({{record, static_cast<uint32_t>(first + c)}, rows[i][c].toStdString()});
    }
  }
  std::sort(placed.begin(), placed.end(),
            [](const Placed& a, const Placed& b) { return a.cell < b.cell; });
  std::vector<GridCell> cells;
  std::vector<std::string> texts;
  for (Placed& p : placed) {
    cells.push_back(p.cell);
    texts.push_back(std::move(p.text));
  }
  GridChange change(schema.recordSize);
  if (Status made = MakePaste(session_, cells, texts, &change); !made.ok()) {
    Refuse(QStringLiteral("无法读取文件，没有粘贴"), FailureText(made));
    return;
  }
  MakeAppend(session_, static_cast<uint32_t>(first), appended, &change);
  // Paste writes without asking again; any appending was already confirmed.
  Offer(std::move(change), false);
}

void GridView::Fill(const QString& text) {
  if (session_.readOnly()) return;
  const std::vector<GridCell> cells = SelectedCells();
  if (cells.empty()) {
    Refuse(QStringLiteral("没有选中的单元格，无法填充"));
    return;
  }
  std::vector<uint32_t> fields;
  // The distinct fields of the selection, in the order first seen in the sorted cells, each get a
  // parsed assignment.
  for (const GridCell& cell : cells) {
    if (std::find(fields.begin(), fields.end(), cell.field) == fields.end()) {
      fields.push_back(cell.field);
    }
  }
  std::vector<FieldAssignment> perField;
  if (ExpressionFault fault = ParseFill(session_.schema(), fields, text.toStdString(), &perField)) {
    const QString column = QString::fromStdString(fault.text);
    switch (fault.kind) {
      case ExpressionFault::Kind::kBadNumber:
        Refuse(QStringLiteral("“%1”不是“%2”能存的数字，没有填充").arg(text, column));
        break;
      case ExpressionFault::Kind::kNotNumeric:
        Refuse(QStringLiteral("“%1”是文字字段，不能做加减乘，没有填充").arg(column));
        break;
      default:
        Refuse(QStringLiteral("“%1”放不进“%2”，没有填充").arg(text, column));
        break;
    }
    return;
  }
  GridChange change(session_.schema().recordSize);
  if (Status made = MakeFill(session_, cells, fields, perField, &change); !made.ok()) {
    Refuse(QStringLiteral("无法读取文件，没有填充"), FailureText(made));
    return;
  }
  // Filling asks before writing.
  Offer(std::move(change), true);
}

void GridView::Replace(const QString& from, const QString& to, bool regex, Scope scope) {
  if (session_.readOnly()) return;
  std::vector<GridCell> cells;
  if (scope == Scope::Selection) {
    cells = SelectedCells();
  } else {
    // Column and Table scopes cover only the grid's rows, so records hidden by a filter are left
    // alone; Column uses the current column, and none when there is no current cell.
    const int column = table_->currentIndex().column();
    const size_t fields = session_.schema().fields.size();
    for (int row = 0; row < model_->rowCount(); ++row) {
      const int64_t record = model_->RecordOfRow(row);
      if (scope == Scope::Column) {
        if (column >= 0) cells.push_back({record, static_cast<uint32_t>(column)});
      } else {
        // Only text fields take a replacement: the others are not listed.
        for (size_t f = 0; f < fields; ++f) {
          if (session_.schema().fields[f].kind == FieldKind::Text) {
            cells.push_back({record, static_cast<uint32_t>(f)});
          }
        }
      }
    }
    std::sort(cells.begin(), cells.end());
  }
  if (cells.empty()) {
    Refuse(QStringLiteral("没有要查找的单元格"));
    return;
  }
  GridChange change(session_.schema().recordSize);
  ExpressionFault fault;
  if (Status made = MakeReplace(session_, cells, from.toStdString(), to.toStdString(), regex,
                                &fault, &change);
      !made.ok()) {
    Refuse(QStringLiteral("无法读取文件，没有替换"), FailureText(made));
    return;
  }
  if (fault) {
    switch (fault.kind) {
      case ExpressionFault::Kind::kBadRegex:
        Refuse(QStringLiteral("“%1”不是有效的正则表达式，没有替换").arg(from));
        break;
      case ExpressionFault::Kind::kEmptySearch:
        Refuse(QStringLiteral("请填写要查找的文字"));
        break;
      default:
        Refuse(QStringLiteral("查找范围内没有文字字段，没有替换"));
        break;
    }
    return;
  }
  // With nothing refused and nothing changed, this says the text was not found, rather than
  // Offer's message that no cell needs changing.
  if (change.refusedCount == 0 && change.edit.empty()) {
    emit Said(QStringLiteral("没有找到“%1”").arg(from));
    return;
  }
  Offer(std::move(change), true);
}

void GridView::WriteCell(const QModelIndex& index, const QString& text) {
  const int64_t record = model_->RecordOfRow(index.row());
  if (record < 0) return;
  GridChange change(session_.schema().recordSize);
  // One cell's edit is a one-cell paste, written without asking.
  if (Status made = MakePaste(session_, {{record, static_cast<uint32_t>(index.column())}},
                              {text.toStdString()}, &change);
      !made.ok()) {
    Refuse(QStringLiteral("无法读取文件，没有写入"), FailureText(made));
    return;
  }
  Offer(std::move(change), false);
}

void GridView::Offer(GridChange change, bool ask) {
  // Any refused cell stops the whole change, so nothing is written partly.
  if (change.refusedCount > 0) {
    ShowRefused(change);
    return;
  }
  if (change.edit.empty()) {
    emit Said(QStringLiteral("没有需要修改的单元格"));
    return;
  }
  const QString what = QString::fromStdString(BulkWhat(change.edit.counts()));
  if (ask &&
      !questions_->AskYesNo(this, AppTitle(), QStringLiteral("将修改 %1，继续吗？").arg(what))) {
    return;
  }
  // beforeWrite_ may veto the write; Wrote reports what the session applied.
  if (!MayWrite()) return;
  const Outcome outcome = session_.ApplyBulk(std::move(change.edit));
  emit Wrote(outcome);
}

// With no hook set, writing is allowed.
bool GridView::MayWrite() { return !beforeWrite_ || beforeWrite_(); }

void GridView::ShowRefused(const GridChange& change) {
  const TableSchema& schema = session_.schema();
  QStringList lines;
  for (const RefusedCell& refused : change.refused) {
    // Refused cells are placed by grid row and record number, 1-based; a record with no row in the
    // grid is named as an appended record.
    const std::optional<int> row = model_->RowOfRecord(refused.cell.record);
    const QString field = QString::fromStdString(schema.fields[refused.cell.field].name());
    const QString where =
        row ? QStringLiteral("第 %1 行（第 %2 条记录）%3")
                  .arg(*row + 1)
                  .arg(refused.cell.record + 1)
                  .arg(field)
            : QStringLiteral("追加的第 %1 条记录 %2").arg(refused.cell.record + 1).arg(field);
    QString why = FailureText(refused.why);
    // A read failure keeps FailureText; otherwise the reason is chosen by the kind of problem with
    // the value.
    if (refused.why.ok()) {
      const QString value = QString::fromStdString(refused.problem.value);
      switch (refused.problem.kind) {
        case ChangeProblem::Kind::kOutOfRange:
          why = QStringLiteral("结果 %1 超出字段的范围").arg(value);
          break;
        case ChangeProblem::Kind::kNotANumber:
          why = QStringLiteral("“%1”不是数字，无法计算").arg(value);
          break;
        default:
          why = QStringLiteral("替换后的“%1”放不进字段").arg(value);
          break;
      }
    }
    lines << where + QStringLiteral("：") + why;
  }
  // change.refused may list fewer cells than refusedCount; a last line then gives the total.
  if (change.refusedCount > static_cast<int64_t>(change.refused.size())) {
    lines << QStringLiteral("……共 %1 个单元格").arg(GroupedCountText(change.refusedCount));
  }
  Refuse(QStringLiteral("%1 个单元格不能这样修改，没有写入")
             .arg(GroupedCountText(change.refusedCount)),
         lines.join(QLatin1Char('\n')));
}

void GridView::Refuse(const QString& sentence, const QString& detail) {
  // Every refusal is also said in the status line before the warning is shown.
  emit Said(sentence);
  messages_->Show(this, MessageKind::Warning, AppTitle(), sentence, detail);
}

void GridView::FillAsked() {
  bool ok = false;
  const QString text = QInputDialog::getText(
      this, QStringLiteral("填充"),
      QStringLiteral("填入选中单元格的值；数字可用 +5、-3、*1.1，=100 直接填入："),
      QLineEdit::Normal, QString(), &ok);
  // A cancelled dialog leaves ok false and fills nothing.
  if (ok) Fill(text);
}

void GridView::ReplaceAsked() {
  QDialog dialog(this);
  dialog.setObjectName(QStringLiteral("GridReplaceDialog"));
  dialog.setWindowTitle(QStringLiteral("查找替换"));
  auto* form = new QFormLayout(&dialog);
  auto* from = new QLineEdit(&dialog);
  auto* to = new QLineEdit(&dialog);
  auto* regex = new QCheckBox(QStringLiteral("正则表达式"), &dialog);
  auto* inSelection = new QRadioButton(QStringLiteral("选中的单元格"), &dialog);
  auto* inColumn = new QRadioButton(QStringLiteral("当前列"), &dialog);
  auto* inTable = new QRadioButton(QStringLiteral("整个表格"), &dialog);
  (table_->selectionModel()->selection().size() > 1 ||
           table_->selectionModel()->selectedIndexes().size() > 1
       ? inSelection
       : inColumn)
      ->setChecked(true);
  form->addRow(QStringLiteral("查找："), from);
  form->addRow(QStringLiteral("替换为："), to);
  form->addRow(QString(), regex);
  form->addRow(QStringLiteral("范围："), inSelection);
  form->addRow(QString(), inColumn);
  form->addRow(QString(), inTable);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("替换"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  form->addRow(buttons);
  if (dialog.exec() != QDialog::Accepted) return;
  const Scope scope = inSelection->isChecked() ? Scope::Selection
                      : inColumn->isChecked()  ? Scope::Column
                                               : Scope::Table;
  Replace(from->text(), to->text(), regex->isChecked(), scope);
}

}  // namespace tbl::gui
