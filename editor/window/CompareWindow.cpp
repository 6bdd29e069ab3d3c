/*
 * A dialog that lists the records differing between an old and a new table file, matched by ID,
 * and shows the fields of the selected one side by side. The constructor runs ListDifferences once
 * and keeps its status and entries; the list model holds a reference to that vector, so the
 * entries must stay unchanged while the window lives. Choosing a row or toggling the changed-only
 * box calls ShowSelected, which rereads just the one or two records from disk and rebuilds the
 * field table. A failed comparison or read is reported in the summary label.
 */
#include "editor/window/CompareWindow.h"

#include <QAbstractListModel>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "editor/window/MessageSink.h"
#include "editor/window/Utf8.h"
#include "editor/window/WindowFont.h"

namespace tbl::gui {

namespace {

// Pale backgrounds for list rows and for every field row of a record found in one file only;
// kChangedRow is a stronger yellow kept for the changed fields of a changed record.
const QColor kAddedTint(0xDF, 0xF3, 0xDF);
const QColor kRemovedTint(0xF8, 0xDD, 0xDD);
const QColor kChangedTint(0xFF, 0xF1, 0xC7);
const QColor kChangedRow(0xFF, 0xE2, 0x8A);

QString Mark(DiffEntry::Kind kind) {
  switch (kind) {
    case DiffEntry::Kind::Added:
      return QStringLiteral("+");
    case DiffEntry::Kind::Removed:
      // A minus sign rather than a hyphen.
      return QStringLiteral("−");
    case DiffEntry::Kind::Changed:
      return QStringLiteral("~");
  }
  // Reached only for a value outside the three kinds, giving an empty mark.
  return {};
}

QColor Tint(DiffEntry::Kind kind) {
  switch (kind) {
    case DiffEntry::Kind::Added:
      return kAddedTint;
    case DiffEntry::Kind::Removed:
      return kRemovedTint;
    case DiffEntry::Kind::Changed:
      return kChangedTint;
  }
  return {};
}

// Darker shades of the row tints, used for the mark column's text.
QColor MarkColour(DiffEntry::Kind kind) {
  switch (kind) {
    case DiffEntry::Kind::Added:
      return QColor(0x1E, 0x7B, 0x1E);
    case DiffEntry::Kind::Removed:
      return QColor(0xB0, 0x20, 0x20);
    case DiffEntry::Kind::Changed:
      return QColor(0x9A, 0x6A, 0x00);
  }
  return {};
}

// A field's text in one cell: a memo's line breaks as line breaks.
QString CellText(const std::string& text) {
  QString shown = Qs(text);
  // Only CR LF pairs are joined; a lone CR or LF is left as it is.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return shown;
}

}  // namespace

// The differences as a list of three columns: mark, ID, name.
class DiffListModel : public QAbstractListModel {
 public:
  // Keeps a reference, not a copy: the vector must outlive the model, as the window's entries_
  // does.
  DiffListModel(const std::vector<DiffEntry>& entries, QObject* parent)
      : QAbstractListModel(parent), entries_(entries) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    // A flat list: only the invisible root has children, so any valid parent gives none.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : 3;
  }
  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override {
    // hasIndex checks row and column against rowCount and columnCount, so an out-of-range request
    // gets an invalid index.
    return hasIndex(row, column, parent) ? createIndex(row, column) : QModelIndex();
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    // A valid index came from index() above, so its row is within entries_.
    const DiffEntry& e = entries_[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole) {
      switch (index.column()) {
        case 0:
          return Mark(e.kind);
        case 1:
          return QString::number(e.id);
        default:
          // A changed record by its new name; the old one is in the tooltip.
          return Qs(e.kind == DiffEntry::Kind::Changed ? e.newName : e.name);
      }
    }
    // The name cell has a tooltip only when a changed record also changed its name.
    if (role == Qt::ToolTipRole && index.column() == 2 && e.kind == DiffEntry::Kind::Changed &&
        e.newName != e.name) {
      return QStringLiteral("原名称：%1").arg(Qs(e.name));
    }
    // The whole row is tinted by kind; only the mark column gets coloured text and centring.
    if (role == Qt::BackgroundRole) return Tint(e.kind);
    if (role == Qt::ForegroundRole && index.column() == 0) return MarkColour(e.kind);
    if (role == Qt::TextAlignmentRole && index.column() == 0) return Qt::AlignCenter;
    return {};
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
      case 0:
        // The mark column has no heading.
        return QString();
      case 1:
        return QStringLiteral("编号");
      default:
        return QStringLiteral("名称");
    }
  }

 private:
  const std::vector<DiffEntry>& entries_;
};

QString DiffSummary(const std::vector<DiffEntry>& entries) {
  // No entries gives one sentence instead of three zero counts.
  if (entries.empty()) return QStringLiteral("两个文件的记录相同");
  int counts[3] = {0, 0, 0};
  // Counts by the kind's underlying value, which must lie in 0 to 2; two added and one changed
  // give 新增 2 条，删除 0 条，修改 1 条.
  for (const DiffEntry& e : entries) ++counts[static_cast<int>(e.kind)];
  return QStringLiteral("新增 %1 条，删除 %2 条，修改 %3 条")
      .arg(counts[static_cast<int>(DiffEntry::Kind::Added)])
      .arg(counts[static_cast<int>(DiffEntry::Kind::Removed)])
      .arg(counts[static_cast<int>(DiffEntry::Kind::Changed)]);
}

CompareWindow::CompareWindow(const TableSchema& schema, const QString& oldPath,
                             const QString& newPath, QWidget* parent)
    : QDialog(parent), schema_(schema), oldPath_(oldPath), newPath_(newPath) {
  // The one comparison of this window; BuildControls reads status_ and entries_ for the summary
  // and the pane shown.
  status_ = ListDifferences(Env::Default(), schema, oldPath.toStdString(), newPath.toStdString(),
                            DiffMatch::ById, &entries_);
  BuildControls();
}

void CompareWindow::BuildControls() {
  setObjectName(QStringLiteral("CompareWindow"));
  setWindowTitle(QStringLiteral("比较 %1").arg(Qs(schema_.fileName)));
  setFont(SongFont(12));
  resize(900, 560);

  auto* files =
      new QLabel(QStringLiteral("旧：%1\n新：%2")
                     .arg(QDir::toNativeSeparators(oldPath_), QDir::toNativeSeparators(newPath_)),
                 this);
  files->setObjectName(QStringLiteral("FilesLabel"));
  files->setTextInteractionFlags(Qt::TextSelectableByMouse);

  // The model is parented to the dialog, and hands list rows straight from entries_.
  model_ = new DiffListModel(entries_, this);
  list_ = new QTreeView;
  list_->setObjectName(QStringLiteral("DiffList"));
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setAllColumnsShowFocus(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setModel(model_);
  list_->setColumnWidth(0, 28);
  list_->setColumnWidth(1, 80);
  list_->header()->setStretchLastSection(true);
  // Connected after setModel, since setModel gives the view a new selection model and a connection
  // to the old one would never fire.
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &CompareWindow::ShowSelected);

  fields_ = new QTableWidget(0, 3);
  fields_->setObjectName(QStringLiteral("FieldTable"));
  fields_->setHorizontalHeaderLabels(
      {QStringLiteral("字段"), QStringLiteral("旧值"), QStringLiteral("新值")});
  fields_->verticalHeader()->setVisible(false);
  fields_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fields_->setSelectionBehavior(QAbstractItemView::SelectRows);
  fields_->setWordWrap(true);
  // The name column as wide as the widest name, bold, so that it keeps its
  // width whichever rows are shown.
  QFont bold = font();
  bold.setBold(true);
  // Starts from the heading's width so a schema of short names still fits the heading.
  int widest = QFontMetrics(bold).horizontalAdvance(QStringLiteral("字段"));
  for (const FieldSpec& field : schema_.fields) {
    widest = std::max(widest, QFontMetrics(bold).horizontalAdvance(Qs(field.name())));
  }
  fields_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
  // The widest bold name plus a margin, so bold changed rows do not clip.
  fields_->setColumnWidth(0, widest + 16);
  fields_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  fields_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);

  // Nothing to show: said in the middle of the pane, not in a corner.
  auto* same = new QLabel(QStringLiteral("两个文件的记录相同"));
  same->setObjectName(QStringLiteral("SameLabel"));
  same->setAlignment(Qt::AlignCenter);
  auto* panes = new QStackedWidget;
  panes->setObjectName(QStringLiteral("ComparePanes"));

  auto* split = new QSplitter(Qt::Horizontal);
  split->setObjectName(QStringLiteral("CompareSplitter"));
  split->addWidget(list_);
  split->addWidget(fields_);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 2);
  split->setSizes({300, 600});

  changedOnly_ = new QCheckBox(QStringLiteral("只显示改动的字段"));
  changedOnly_->setObjectName(QStringLiteral("ChangedOnly"));
  // Toggling rereads and redraws the selected record with the new filter.
  connect(changedOnly_, &QCheckBox::toggled, this, &CompareWindow::ShowSelected);
  summary_ = new QLabel(status_.ok() ? DiffSummary(entries_)
                                     : QStringLiteral("无法比较：%1").arg(FailureText(status_)));
  summary_->setObjectName(QStringLiteral("Summary"));

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(changedOnly_);
  bottom->addStretch(1);
  bottom->addWidget(summary_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(files);
  panes->addWidget(split);
  panes->addWidget(same);
  // The "same" page only when the comparison succeeded with nothing found; a failed comparison
  // keeps the empty split pane, its reason in the summary.
  if (status_.ok() && entries_.empty()) panes->setCurrentWidget(same);
  layout->addWidget(panes, 1);
  layout->addLayout(bottom);

  // Selecting the first row fires selectionChanged and so fills the field table; this comes last
  // because ShowSelected uses changedOnly_ and summary_.
  if (!entries_.empty()) list_->setCurrentIndex(model_->index(0, 0));
}

void CompareWindow::ShowSelected() {
  // Cleared first, so a cleared selection or a failed read leaves the table empty.
  fields_->setRowCount(0);
  const QModelIndexList selected = list_->selectionModel()->selectedRows();
  if (selected.isEmpty()) return;
  // Single selection: the first selected row is the only one.
  const DiffEntry& e = entries_[static_cast<size_t>(selected.first().row())];
  std::vector<uint8_t> oldRecord;
  std::vector<uint8_t> newRecord;
  Status read;
  // An index below zero means the record is not in that file; its vector stays empty and FieldRows
  // gets nullptr for that side.
  if (e.oldIndex >= 0) {
    read = ReadOneRecord(Env::Default(), oldPath_.toStdString(), schema_.recordSize, e.oldIndex,
                         &oldRecord);
  }
  // The new file is read only if the old read succeeded, so read holds the first failure.
  if (read.ok() && e.newIndex >= 0) {
    read = ReadOneRecord(Env::Default(), newPath_.toStdString(), schema_.recordSize, e.newIndex,
                         &newRecord);
  }
  if (!read.ok()) {
    // The failure takes the place of the counts in the summary; later selections do not put the
    // counts back.
    summary_->setText(QStringLiteral("无法读取记录：%1").arg(FailureText(read)));
    return;
  }
  const std::vector<FieldRow> rows =
      FieldRows(schema_, oldRecord.empty() ? nullptr : oldRecord.data(),
                newRecord.empty() ? nullptr : newRecord.data());
  QFont bold = fields_->font();
  bold.setBold(true);
  // In a changed record the changed rows stand out; a record that is only
  // in one file has the list's tint on every row instead.
  const bool whole = e.kind != DiffEntry::Kind::Changed;
  for (const FieldRow& row : rows) {
    // With the box checked, unchanged fields are skipped, so a record with no changed field shows
    // an empty table.
    if (changedOnly_->isChecked() && !row.changed) continue;
    const int r = fields_->rowCount();
    fields_->insertRow(r);
    // The field name as it is, the two values through CellText so memo line breaks show as lines.
    const QString texts[3] = {Qs(row.name), CellText(row.oldText), CellText(row.newText)};
    for (int c = 0; c < 3; ++c) {
      auto* item = new QTableWidgetItem(texts[c]);
      if (whole) {
        item->setBackground(Tint(e.kind));
      } else if (row.changed) {
        item->setBackground(kChangedRow);
        item->setFont(bold);
      }
      fields_->setItem(r, c, item);
    }
  }
  // Run once all items are set, so rows grow to fit wrapped text and memo lines.
  fields_->resizeRowsToContents();
}

}  // namespace tbl::gui
