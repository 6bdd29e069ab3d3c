/*
 * A dialog for a three-way merge of one table. The constructor analyses the common, ours and
 * theirs files once, matching records by id. It lists each conflict and then, greyed, the records
 * that merged by themselves. The person picks a version or a typed value for each conflict, and
 * the dialog writes the merged table to the output path once. merge_ holds the choices that count;
 * choices_ mirrors them for display. Row n of the list is conflict n for the first choices_.size()
 * rows, and Refresh recolours those rows and decides whether saving is allowed.
 */
#include "editor/window/MergeWindow.h"

#include <QButtonGroup>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "editor/window/MessageSink.h"
#include "editor/window/Utf8.h"
#include "editor/window/WindowFont.h"

namespace tbl::gui {

namespace {

// Row tints used by Refresh: the first for a conflict still undecided, the second for one with a
// choice.
const QColor kOpenTint(0xF8, 0xDD, 0xDD);
const QColor kChosenTint(0xDF, 0xF3, 0xDF);

// Text of the "字段" column: the schema's field name for a field conflict, "@" plus the offset for a
// byte conflict (offset 12 gives "@12"), and a whole-record label for every other kind.
QString FieldName(const TableSchema& schema, const MergeConflict& c) {
  switch (c.kind) {
    case MergeConflict::Kind::Field:
      return Qs(schema.fields[c.field].name());
    case MergeConflict::Kind::Bytes:
      return QStringLiteral("@%1").arg(c.offset);
    default:
      return QStringLiteral("整条记录");
  }
}

// What one version holds for the conflict, as the window shows it.
QString Value(const MergeConflict& c, MergeVersion version) {
  // Any version other than Base or Ours falls to theirs, for both the value and the record index.
  const std::string& value = version == MergeVersion::Base   ? c.baseValue
                             : version == MergeVersion::Ours ? c.oursValue
                                                             : c.theirsValue;
  const int64_t index = version == MergeVersion::Base   ? c.baseIndex
                        : version == MergeVersion::Ours ? c.oursIndex
                                                        : c.theirsIndex;
  switch (c.kind) {
    case MergeConflict::Kind::Field: {
      QString shown = Qs(value);
      // CRLF becomes LF so a value with line breaks wraps in the label without doubled breaks.
      shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      return shown;
    }
    case MergeConflict::Kind::Bytes:
      return Qs(HexBytes(value));
    case MergeConflict::Kind::DeletedChanged:
      if (version == MergeVersion::Base) return QStringLiteral("原有的记录");
      // A negative index means that version no longer has the record, so it reads as deleted;
      // otherwise as changed.
      return index < 0 ? QStringLiteral("删除了") : QStringLiteral("修改了");
    case MergeConflict::Kind::BothAdded:
      return version == MergeVersion::Base ? QStringLiteral("（没有这条记录）")
                                           : QStringLiteral("新增的记录");
    case MergeConflict::Kind::RepeatedId:
      // For a repeated id the value holds a count, so a value of "3" shows as "3 条记录".
      return QStringLiteral("%1 条记录").arg(Qs(value));
  }
  return {};
}

QString ChoiceText(const MergeChoice& choice) {
  switch (choice.take) {
    case MergeChoice::Take::Undecided:
      return QStringLiteral("未选择");
    case MergeChoice::Take::Base:
      return QStringLiteral("共同版本");
    case MergeChoice::Take::Ours:
      return QStringLiteral("我方");
    case MergeChoice::Take::Theirs:
      return QStringLiteral("对方");
    case MergeChoice::Take::Value:
      return QStringLiteral("输入的值");
  }
  return {};
}

}  // namespace

MergeWindow::MergeWindow(const TableSchema& schema, const QString& basePath,
                         const QString& oursPath, const QString& theirsPath, const QString& outPath,
                         QWidget* parent)
    : QDialog(parent),
      schema_(schema),
      basePath_(basePath),
      oursPath_(oursPath),
      theirsPath_(theirsPath),
      outPath_(outPath) {
  // status_ from this analysis decides whether anything can be chosen or saved; ListChanges may
  // later replace it with a read failure.
  status_ = merge_.Analyze(Env::Default(), schema, basePath.toStdString(), oursPath.toStdString(),
                           theirsPath.toStdString(), DiffMatch::ById);
  // choices_ is sized only on success. Left empty, Selected returns -1 for every row, so all
  // choice buttons stay disabled.
  if (status_.ok()) choices_.assign(merge_.conflicts().size(), MergeChoice());
  BuildControls();
}

MergeWindow::~MergeWindow() = default;

void MergeWindow::BuildControls() {
  setObjectName(QStringLiteral("MergeWindow"));
  setWindowTitle(QStringLiteral("合并 %1").arg(Qs(schema_.fileName)));
  setFont(SongFont(12));
  resize(960, 500);

  auto native = [](const QString& path) { return QDir::toNativeSeparators(path); };
  auto* files = new QLabel(
      QStringLiteral("共同版本：%1\n我方：%2\n对方：%3\n合并结果写入：%4")
          .arg(native(basePath_), native(oursPath_), native(theirsPath_), native(outPath_)),
      this);
  files->setObjectName(QStringLiteral("FilesLabel"));
  files->setTextInteractionFlags(Qt::TextSelectableByMouse);

  list_ = new QTreeWidget;
  list_->setObjectName(QStringLiteral("ConflictList"));
  list_->setHeaderLabels({QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("字段"),
                          QStringLiteral("选择")});
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  for (const MergeConflict& c : merge_.conflicts()) {
    // Conflict rows come first, in merge_.conflicts() order, so a row's index is its conflict's
    // index; ListChanges appends its rows after them.
    new QTreeWidgetItem(list_, {QString::number(c.id), Qs(c.name), FieldName(schema_, c), {}});
  }
  if (status_.ok()) ListChanges();
  list_->setColumnWidth(0, 60);
  list_->setColumnWidth(1, 110);
  list_->setColumnWidth(2, 90);
  connect(list_, &QTreeWidget::currentItemChanged, this, &MergeWindow::ShowSelected);

  // The three values side by side, each with its button, and a value of
  // one's own below.
  auto* choice = new QGroupBox(QStringLiteral("选择"));
  auto* grid = new QGridLayout(choice);
  group_ = new QButtonGroup(this);
  // takes_ 0 to 2 and values_ 0 to 2 follow the order common, ours, theirs; takes_[3] is the typed
  // value.
  const char* valueNames[3] = {"BaseValue", "OursValue", "TheirsValue"};
  const char* takeNames[4] = {"TakeBase", "TakeOurs", "TakeTheirs", "TakeTyped"};
  const QString headers[3] = {QStringLiteral("共同版本"), QStringLiteral("我方"),
                              QStringLiteral("对方")};
  for (int v = 0; v < 3; ++v) {
    auto* header = new QLabel(headers[v]);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    grid->addWidget(header, 0, v);
    values_[v] = new QLabel;
    values_[v]->setObjectName(QString::fromLatin1(valueNames[v]));
    values_[v]->setWordWrap(true);
    values_[v]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    values_[v]->setFrameShape(QFrame::StyledPanel);
    values_[v]->setMinimumHeight(48);
    values_[v]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(values_[v], 1, v);
    takes_[v] = new QRadioButton(QStringLiteral("取%1").arg(headers[v]));
    grid->addWidget(takes_[v], 2, v);
  }
  takes_[3] = new QRadioButton(QStringLiteral("取输入的值："));
  typed_ = new QLineEdit;
  typed_->setObjectName(QStringLiteral("TypedValue"));
  grid->addWidget(takes_[3], 3, 0);
  grid->addWidget(typed_, 3, 1, 1, 2);
  problem_ = new QLabel;
  problem_->setObjectName(QStringLiteral("ValueProblem"));
  problem_->setStyleSheet(QStringLiteral("color: #B02020"));
  grid->addWidget(problem_, 4, 0, 1, 3);
  grid->setRowStretch(5, 1);
  const MergeChoice::Take takes[3] = {MergeChoice::Take::Base, MergeChoice::Take::Ours,
                                      MergeChoice::Take::Theirs};
  for (int v = 0; v < 4; ++v) {
    takes_[v]->setObjectName(QString::fromLatin1(takeNames[v]));
    // The group ids 0 to 3 match the takes_ indexes, and the exclusive group keeps at most one
    // choice checked.
    group_->addButton(takes_[v], v);
  }
  for (int v = 0; v < 3; ++v) {
    // Each version button passes its own Take value, captured by copy from the local array.
    connect(takes_[v], &QRadioButton::clicked, this, [this, take = takes[v]] { Take(take); });
  }
  connect(takes_[3], &QRadioButton::clicked, this, &MergeWindow::TakeTyped);
  // Typing counts as choosing the typed value at once, so the person need not also click its
  // button.
  connect(typed_, &QLineEdit::textEdited, this, [this] {
    if (!takes_[3]->isEnabled()) return;  // a whole record takes no value
    takes_[3]->setChecked(true);
    TakeTyped();
  });

  auto* split = new QSplitter(Qt::Horizontal);
  split->addWidget(list_);
  split->addWidget(choice);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 2);
  split->setSizes({380, 580});

  summary_ = new QLabel;
  summary_->setObjectName(QStringLiteral("Summary"));
  save_ = new QPushButton(QStringLiteral("保存合并结果"));
  save_->setObjectName(QStringLiteral("SaveMerge"));
  connect(save_, &QPushButton::clicked, this, &MergeWindow::Save);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(summary_, 1);
  bottom->addWidget(save_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(files);
  layout->addWidget(split, 1);
  layout->addLayout(bottom);

  Refresh();
  // Selecting the first row emits currentItemChanged, which shows it; ShowSelected is still called
  // directly so an empty list gets its cleared, disabled state.
  if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
  ShowSelected();
}

// Below the conflicts, greyed, the records that merged by themselves: what
// OURS gets from THEIRS.
void MergeWindow::ListChanges() {
  // Added records exist only in theirs and are read there by theirsIndex; every other change is
  // read from ours by oursIndex.
  const std::vector<MergeChange> changes = merge_.Changes();
  std::vector<int64_t> ours;
  std::vector<int64_t> theirs;
  for (const MergeChange& c : changes) {
    if (c.kind == MergeChange::Kind::Added) {
      theirs.push_back(c.theirsIndex);
    } else {
      ours.push_back(c.oursIndex);
    }
  }
  std::vector<QStringList> rows;
  // Collects id and name of each visited record into rows; a non-Ok status from here would stop
  // the visit.
  auto named = [&](int64_t, const uint8_t* record) {
    rows.push_back(
        {QString::number(RecordId(record, schema_.recordSize)), Qs(RecordName(schema_, record))});
    return Status::Ok();
  };
  Status read =
      VisitRecords(Env::Default(), oursPath_.toStdString(), schema_.recordSize, ours, named);
  if (read.ok()) {
    read =
        VisitRecords(Env::Default(), theirsPath_.toStdString(), schema_.recordSize, theirs, named);
  }
  // A read failure becomes the dialog's status, so Refresh shows it and keeps saving disabled; no
  // change rows are added.
  if (!read.ok()) {
    status_ = read;
    return;
  }
  const QColor grey(0x70, 0x70, 0x70);
  for (size_t n = 0; n < changes.size(); ++n) {
    QString what;
    switch (changes[n].kind) {
      case MergeChange::Kind::FromTheirs:
        what = QStringLiteral("取对方的改动");
        break;
      case MergeChange::Kind::Merged:
        what = QStringLiteral("按字段合并");
        break;
      case MergeChange::Kind::Deleted:
        what = QStringLiteral("对方删除了");
        break;
      case MergeChange::Kind::Added:
        what = QStringLiteral("对方新增的");
        break;
    }
    auto* item = new QTreeWidgetItem(list_, {rows[n][0], rows[n][1], QString(), what});
    // These rows have no entry in choices_, so Selected returns -1 for them and they cannot be
    // chosen.
    for (int column = 0; column < 4; ++column) item->setForeground(column, grey);
  }
}

// Conflict index of the current row, or -1 when there is no current row, it is a change row, or
// analysis failed. With 2 conflicts, row 3 gives -1.
int MergeWindow::Selected() const {
  QTreeWidgetItem* item = list_->currentItem();
  const int row = item ? list_->indexOfTopLevelItem(item) : -1;
  return row < static_cast<int>(choices_.size()) ? row : -1;
}

void MergeWindow::ShowSelected() {
  const int n = Selected();
  const bool any = n >= 0;
  for (QRadioButton* take : takes_) take->setEnabled(any);
  // The typed box stays disabled until the conflict is known to be a field or bytes.
  typed_->setEnabled(false);
  problem_->clear();
  // An exclusive group will not uncheck its last checked button, so exclusivity is lifted while
  // every button is cleared, then restored.
  group_->setExclusive(false);
  for (QRadioButton* take : takes_) take->setChecked(false);
  group_->setExclusive(true);
  if (!any) {
    for (QLabel* value : values_) value->clear();
    typed_->clear();
    return;
  }
  const MergeConflict& c = merge_.conflicts()[static_cast<size_t>(n)];
  const MergeVersion versions[3] = {MergeVersion::Base, MergeVersion::Ours, MergeVersion::Theirs};
  for (int v = 0; v < 3; ++v) values_[v]->setText(Value(c, versions[v]));
  // Only a field's value can be typed; a whole record is taken from a side.
  const bool typable = c.kind == MergeConflict::Kind::Field || c.kind == MergeConflict::Kind::Bytes;
  takes_[3]->setEnabled(typable);
  typed_->setEnabled(typable);
  const MergeChoice& chosen = choices_[static_cast<size_t>(n)];
  switch (chosen.take) {
    case MergeChoice::Take::Base:
      takes_[0]->setChecked(true);
      break;
    case MergeChoice::Take::Ours:
      takes_[1]->setChecked(true);
      break;
    case MergeChoice::Take::Theirs:
      takes_[2]->setChecked(true);
      break;
    case MergeChoice::Take::Value:
      takes_[3]->setChecked(true);
      break;
    case MergeChoice::Take::Undecided:
      break;
  }
  // The box shows the stored typed value (bytes in hex) or, with no typed choice, ours' value as a
  // starting point.
  typed_->setText(
      chosen.take == MergeChoice::Take::Value
          ? (c.kind == MergeConflict::Kind::Bytes ? Qs(HexBytes(chosen.value)) : Qs(chosen.value))
          : Value(c, MergeVersion::Ours));
}

void MergeWindow::Take(MergeChoice::Take take) {
  const int n = Selected();
  if (n < 0) return;
  problem_->clear();
  // choices_ follows merge_ only when merge_ accepts; a refused choice leaves the earlier one in
  // both.
  if (merge_.Choose(static_cast<size_t>(n), {take, {}}) == ChoiceFault::kNone) {
    choices_[static_cast<size_t>(n)] = {take, {}};
  }
  Refresh();
}

void MergeWindow::TakeTyped() {
  const int n = Selected();
  if (n < 0) return;
  const MergeConflict& c = merge_.conflicts()[static_cast<size_t>(n)];
  MergeChoice choice{MergeChoice::Take::Value, typed_->text().toStdString()};
  QString problem;
  // Byte conflicts are typed as hex; text that does not parse skips Choose and is treated as bad
  // bytes.
  if (c.kind == MergeConflict::Kind::Bytes) {
    std::string bytes;
    if (!ParseHexBytes(choice.value, &bytes)) {
      problem = QStringLiteral("应是十六进制字节，如 00 1F");
    }
    choice.value = bytes;
  }
  Status why;
  ChoiceFault fault = problem.isEmpty() ? merge_.Choose(static_cast<size_t>(n), choice, &why)
                                        : ChoiceFault::kBadBytes;
  // Bad bytes from Choose after a good parse mean a wrong length: with width 4, "00 1F" reads "应是
  // 4 个字节".
  if (fault == ChoiceFault::kBadBytes && problem.isEmpty()) {
    problem = QStringLiteral("应是 %1 个字节").arg(c.width);
  } else if (fault == ChoiceFault::kBadValue) {
    // The reason merge_ gave for refusing the value is shown under the box.
    problem = FailureText(why);
  }
  if (fault == ChoiceFault::kNone) {
    choices_[static_cast<size_t>(n)] = choice;
  } else {
    // A value that cannot be stored is no choice.
    merge_.Choose(static_cast<size_t>(n), {});
    // The row returns to undecided in both places, so saving stays disabled until the value is
    // fixed or another version is taken.
    choices_[static_cast<size_t>(n)] = {};
  }
  problem_->setText(problem);
  Refresh();
}

// Recolours and relabels only the conflict rows, leaving change rows grey, and counts the
// undecided ones.
void MergeWindow::Refresh() {
  size_t open = 0;
  for (size_t n = 0; n < choices_.size(); ++n) {
    const bool chosen = choices_[n].take != MergeChoice::Take::Undecided;
    if (!chosen) ++open;
    if (QTreeWidgetItem* item = list_->topLevelItem(static_cast<int>(n))) {
      item->setText(3, ChoiceText(choices_[n]));
      for (int column = 0; column < 4; ++column) {
        item->setBackground(column, chosen ? kChosenTint : kOpenTint);
      }
    }
  }
  // A failed analysis or read overrides any count and keeps saving off.
  if (!status_.ok()) {
    summary_->setText(QStringLiteral("无法合并：%1").arg(FailureText(status_)));
    save_->setEnabled(false);
    return;
  }
  if (choices_.empty()) {
    summary_->setText(QStringLiteral("没有冲突，可以保存"));
  } else if (open > 0) {
    summary_->setText(
        QStringLiteral("%1 处冲突，还有 %2 处没有选择").arg(choices_.size()).arg(open));
  } else {
    summary_->setText(QStringLiteral("%1 处冲突都已选择，可以保存").arg(choices_.size()));
  }
  // With no conflicts, open is 0, so saving is allowed at once; after one save it stays off.
  save_->setEnabled(open == 0 && !saved_);
}

void MergeWindow::Save() {
  // Does nothing after a save, after a failed analysis, or while merge_ still has an undecided
  // conflict.
  if (saved_ || !status_.ok() || !merge_.Decided()) return;
  int64_t count = 0;
  Status later;
  // count receives the number of records written; later carries a problem met after the write
  // succeeded.
  Status written = WriteMergedTable(Env::Default(), &merge_, schema_.recordSize,
                                    outPath_.toStdString(), &count, &later);
  if (!written.ok()) {
    summary_->setText(QStringLiteral("保存失败，文件没有改动：%1").arg(FailureText(written)));
    return;
  }
  // The three files were let go of for the replacement: saved once.
  saved_ = true;
  save_->setEnabled(false);
  QString done = QStringLiteral("已保存合并结果：共 %1 条记录").arg(count);
  // A later problem is added in parentheses; the save itself still counts as done.
  if (!later.ok()) done += QStringLiteral("（之后%1）").arg(FailureText(later));
  summary_->setText(done);
}

}  // namespace tbl::gui
