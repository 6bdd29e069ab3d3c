#include "editor/window/RecordEditorWindow.h"

#include <QAction>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <limits>

#include "editor/BoxCheck.h"
#include "editor/MemoText.h"
#include "editor/Messages.h"
#include "editor/window/BoxTips.h"
#include "editor/window/EditActions.h"
#include "editor/window/EditorLayout.h"
#include "editor/window/FieldFacts.h"
#include "editor/window/FindBar.h"
#include "editor/window/RecordListModel.h"
#include "editor/window/RecordListView.h"
#include "editor/window/Utf8.h"
#include "editor/window/WindowFont.h"
#include "tablefile/Reasons.h"

namespace tbl::gui {

namespace {

// A memo's text in the session separates lines with "\r\n", the widget with "\n".
QString MemoToWidget(const std::string& text) {
  return QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

std::string MemoFromWidget(const QPlainTextEdit& memo) {
  return MemoLineBreaks(memo.toPlainText().toStdString());
}

QString HelpText(const TableSchema& schema) {
  QStringList lines;
  for (const std::string& line : HelpMemoLines(schema)) lines << QString::fromStdString(line);
  return lines.join(QLatin1Char('\n'));
}

// The screen's area for windows, for a window laid out automatically.
QSize ScreenArea() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry().size() : QSize(1024, 768);
}

QPushButton* MakeButton(QWidget* panel, const char* name, const QString& caption,
                        const QRect& geometry) {
  auto* button = new QPushButton(caption, panel);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(geometry);
  // Enter in a box must not press a button that writes to the file.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

RecordEditorWindow::RecordEditorWindow(std::unique_ptr<EditSession> session, MessageSink* messages,
                                       QWidget* parent)
    : QDialog(parent), session_(std::move(session)), messages_(messages) {
  // The window's own message box component, as every editor has one; a
  // given sink takes its place for showing.
  auto* own = new BoxMessageSink(this);
  own->setObjectName(QStringLiteral("Message1"));
  if (messages_ == nullptr) messages_ = own;
  auto* questions = new BoxQuestionSink(this);
  ownQuestions_ = questions;
  questions_ = questions;
  BuildControls();
  SetUpFindBar();
  SetUpKeysAndToolTips();
  SetUpReadOnly();
  UpdateCaption();
  ShowBoxes();
  MirrorSelection();
  ConnectEditing();
}

RecordEditorWindow::~RecordEditorWindow() {
  // The list must stop reading the session (and the find bar's search)
  // before they go.
  delete findBar_;
  if (model_ != nullptr) model_->Detach();
}

void RecordEditorWindow::BuildControls() {
  const TableSchema& schema = session_->schema();
  setObjectName(QString::fromStdString(schema.formName));
  setWindowTitle(QString::fromStdString(schema.fileName));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFont(SongFont(12));

  QLineEdit probe;
  probe.setFont(font());
  const EditorLayout layout =
      LayOutEditor(schema, QFontMetrics(font()), probe.sizeHint().height(),
                   style()->pixelMetric(QStyle::PM_ScrollBarExtent), ScreenArea());
  setFixedSize(layout.client);

  // The record list.
  model_ = new RecordListModel(*session_, this);
  list_ = new RecordListView(this);
  list_->setObjectName(QStringLiteral("ListView1"));
  list_->setGeometry(layout.list);
  // Column widths as the table gives them; the second column is cut rather
  // than scrolled sideways.
  list_->setModel(model_);
  for (int c = 0; c < 2; ++c) list_->setColumnWidth(c, schema.columns[c].width);
  QPalette palette = list_->palette();  // the selection stays visible without focus
  for (auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
    palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
  }
  list_->setPalette(palette);
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &RecordEditorWindow::SelectionChanged);
  auto* compare = new QAction(QStringLiteral("与其他文件比较…"), list_);
  compare->setObjectName(QStringLiteral("CompareAction"));
  list_->addAction(compare);
  list_->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(compare, &QAction::triggered, this, &RecordEditorWindow::CompareRequested);

  // The read-only help memo.
  auto* help = new QPlainTextEdit(this);
  help->setObjectName(QString::fromStdString(schema.helpMemo));
  help->setGeometry(layout.helpMemo);
  help->setReadOnly(true);
  help->setLineWrapMode(QPlainTextEdit::NoWrap);  // the memo is as wide as its longest line
  help->setFocusPolicy(Qt::ClickFocus);
  help->setPlainText(HelpText(schema));

  // The labelled boxes, scrolled when the window is too small for them.
  auto* fields = new QWidget;
  fields->setObjectName(QStringLiteral("FieldsArea"));
  fields->setFixedSize(layout.boxesContent);
  if (layout.boxesScroll) {
    auto* area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("FieldsScroll"));
    area->setGeometry(layout.boxesArea);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(fields);
  } else {
    fields->setParent(this);
    fields->move(layout.boxesArea.topLeft());
  }
  for (size_t i = 0; i < schema.fields.size(); ++i) {
    const FieldSpec& field = schema.fields[i];
    if (!field.labelControl.empty()) {
      auto* label = new QLabel(QString::fromStdString(field.label), fields);
      label->setObjectName(QString::fromStdString(field.labelControl));
      label->setGeometry(layout.labels[i]);
      label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    QWidget* box = nullptr;
    if (field.controlKind == ControlKind::Memo) {
      auto* memo = new QPlainTextEdit(fields);
      memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
      memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      memo->setTabChangesFocus(true);
      box = memo;
    } else {
      auto* edit = new QLineEdit(fields);
      edit->setMaxLength(std::numeric_limits<int>::max());
      box = edit;
    }
    box->setObjectName(QString::fromStdString(field.control));
    box->setGeometry(layout.boxes[i]);
    boxes_.push_back(box);
  }

  // The panel of four buttons.
  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("spSkinPanel1"));
  panel->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
  panel->setGeometry(layout.panel);
  connect(MakeButton(panel, "spSkinXFormButton1", QStringLiteral("增加记录"), layout.buttons[0]),
          &QPushButton::clicked, this, &RecordEditorWindow::AddClicked);
  connect(MakeButton(panel, "spSkinXFormButton2", QStringLiteral("删除记录"), layout.buttons[1]),
          &QPushButton::clicked, this, &RecordEditorWindow::DeleteClicked);
  connect(MakeButton(panel, "spSkinXFormButton3", QStringLiteral("保  存"), layout.buttons[2]),
          &QPushButton::clicked, this, &RecordEditorWindow::SaveClicked);
  connect(MakeButton(panel, "spSkinXFormButton4", QStringLiteral("关  闭"), layout.buttons[3]),
          &QPushButton::clicked, this, &QDialog::reject);

  if (schema.window.centred) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      move(screen->availableGeometry().center() - rect().center());
    }
  } else {
    move(schema.window.left, schema.window.top);
  }
  list_->setFocus();
}

void RecordEditorWindow::done(int result) {
  // Closing by the button, Escape or the window system: a modified record
  // is not left without asking.
  if (session_ != nullptr && !MayLeaveRecord()) return;
  if (session_ != nullptr) {
    Status closed = session_->Close();
    if (!closed.ok()) Warn(QStringLiteral("关闭文件时出错"), closed);
  }
  QDialog::done(result);
}

void RecordEditorWindow::SelectionChanged() {
  if (mirroring_) return;
  const QModelIndexList selected = list_->selectionModel()->selectedRows();
  if (selected.isEmpty()) {
    // A row lost its selection: nothing to show, and save and delete have no row.
    if (session_->recordModified()) {
      MirrorSelection();
      if (!MayLeaveRecord()) return;
    }
    session_->ClearSelection();
    MirrorSelection();
    UpdateCaption();
    return;
  }
  const int64_t row = model_->RecordOfRow(selected.first().row());  // the find bar may filter
  if (session_->selectedRow() != row && session_->recordModified()) {
    // While the question is open the list shows the record it is about;
    // cancelled, the selection stays there.
    MirrorSelection();
    if (!MayLeaveRecord()) return;
  }
  Status shown = session_->Select(row);
  if (!shown.ok()) {
    MirrorSelection();
    Warn(QStringLiteral("无法读取第 %1 行记录").arg(row + 1), shown);
    return;
  }
  MirrorSelection();
  ShowBoxes();
  UpdateCaption();
}

void RecordEditorWindow::AddClicked() {
  PushBoxes();
  // A record whose ID another has is added only if the user wants it so.
  std::optional<UsedId> used;
  if (Status looked = session_->FindUsedId(&used); !looked.ok()) {
    Warn(QStringLiteral("无法检查编号是否已被使用"), looked);
    return;
  }
  if (used && !questions_->AskYesNo(this, AppTitle(),
                                    QString::fromStdString(UsedIdQuestion(used->id, used->row)))) {
    return;
  }
  Outcome outcome;
  {
    QScopedValueRollback<bool> guard(mirroring_, true);
    outcome = session_->Add();
  }
  MirrorSelection();
  UpdateCaption();
  ShowOutcome(outcome);
}

void RecordEditorWindow::SaveClicked() { SaveRecord(); }

bool RecordEditorWindow::SaveRecord() {
  PushBoxes();
  std::optional<Outcome> outcome;
  {
    QScopedValueRollback<bool> guard(mirroring_, true);
    outcome = session_->Save();
  }
  if (!outcome) return false;  // no selected row: nothing to save
  MirrorSelection();
  UpdateCaption();
  ShowOutcome(*outcome);
  return outcome->ok;
}

void RecordEditorWindow::DeleteClicked() {
  PushBoxes();
  std::optional<Outcome> outcome;
  {
    QScopedValueRollback<bool> guard(mirroring_, true);
    outcome = session_->Delete();
  }
  if (!outcome) return;  // no selected row: nothing to delete
  MirrorSelection();
  UpdateCaption();
  ShowOutcome(*outcome);
}

void RecordEditorWindow::PushBoxes() {
  for (size_t i = 0; i < boxes_.size(); ++i) {
    if (auto* memo = qobject_cast<QPlainTextEdit*>(boxes_[i])) {
      session_->SetBox(i, MemoFromWidget(*memo));
    } else if (auto* edit = qobject_cast<QLineEdit*>(boxes_[i])) {
      session_->SetBox(i, edit->text().toStdString());
    }
  }
}

void RecordEditorWindow::ShowBoxes() {
  const std::vector<std::string>& texts = session_->boxes();
  for (size_t i = 0; i < boxes_.size() && i < texts.size(); ++i) {
    if (auto* memo = qobject_cast<QPlainTextEdit*>(boxes_[i])) {
      memo->setPlainText(MemoToWidget(texts[i]));
    } else if (auto* edit = qobject_cast<QLineEdit*>(boxes_[i])) {
      edit->setText(QString::fromStdString(texts[i]));
      edit->setCursorPosition(0);
    }
  }
}

void RecordEditorWindow::MirrorSelection() {
  QScopedValueRollback<bool> guard(mirroring_, true);
  QItemSelectionModel* selection = list_->selectionModel();
  std::optional<int> shownRow;
  if (std::optional<int64_t> record = session_->selectedRow()) {
    shownRow = model_->RowOfRecord(*record);  // none when the find bar hides it
  }
  if (shownRow) {
    const QModelIndex index = model_->index(*shownRow, 0);
    selection->setCurrentIndex(index,
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list_->scrollTo(index);
  } else {
    selection->clearSelection();
    selection->clearCurrentIndex();
  }
}

void RecordEditorWindow::ShowOutcome(const Outcome& outcome) {
  messages_->Show(this, MessageKind::Information, AppTitle(),
                  QString::fromStdString(outcome.sentence), QString::fromStdString(outcome.reason));
}

void RecordEditorWindow::Warn(const QString& text, const Status& status) {
  messages_->Show(this, MessageKind::Warning, AppTitle(), text,
                  QString::fromStdString(Describe(status)));
}

void RecordEditorWindow::SetUpFindBar() {
  findBar_ = new FindBar(*session_, model_, list_, this);
  connect(findBar_, &FindBar::FilterCleared, this, &RecordEditorWindow::MirrorSelection);
}

void RecordEditorWindow::SetUpKeysAndToolTips() {
  SetFieldToolTips(session_->schema(), this);
  auto* save = new QAction(this);
  save->setObjectName(QStringLiteral("SaveAction"));
  save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  addAction(save);
  connect(save, &QAction::triggered, this, &RecordEditorWindow::SaveClicked);
  // Also in the list's context menu, beside the comparison.
  auto* copy = new QAction(QStringLiteral("复制记录"), list_);
  copy->setObjectName(QStringLiteral("CopyAction"));
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WidgetShortcut);
  list_->addAction(copy);
  connect(copy, &QAction::triggered, this, &RecordEditorWindow::CopySelectedRecord);
  if (auto* button = findChild<QPushButton*>(QStringLiteral("spSkinXFormButton3"))) {
    button->setToolTip(QStringLiteral("保存选中的记录（Ctrl+S）"));
  }
  if (auto* button = findChild<QPushButton*>(QStringLiteral("spSkinXFormButton4"))) {
    button->setToolTip(QStringLiteral("关闭窗口（Esc）"));
  }
}

void RecordEditorWindow::SetUpReadOnly() {
  if (!session_->readOnly()) return;
  // Nothing can be written: the buttons and shortcut that write are off,
  // and the boxes can be read and copied but not typed into.
  for (const char* name : {"spSkinXFormButton1", "spSkinXFormButton2", "spSkinXFormButton3"}) {
    if (auto* button = findChild<QPushButton*>(QString::fromLatin1(name))) {
      button->setEnabled(false);
    }
  }
  if (auto* save = findChild<QAction*>(QStringLiteral("SaveAction"))) save->setEnabled(false);
  for (QWidget* box : boxes_) {
    if (auto* memo = qobject_cast<QPlainTextEdit*>(box)) memo->setReadOnly(true);
    if (auto* edit = qobject_cast<QLineEdit*>(box)) edit->setReadOnly(true);
  }
}

void RecordEditorWindow::SetQuestions(QuestionSink* questions) {
  questions_ = questions != nullptr ? questions : ownQuestions_;
}

void RecordEditorWindow::ConnectEditing() {
  for (size_t i = 0; i < boxes_.size(); ++i) {
    if (auto* memo = qobject_cast<QPlainTextEdit*>(boxes_[i])) {
      connect(memo, &QPlainTextEdit::textChanged, this, [this, i] { BoxEdited(i); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(boxes_[i])) {
      connect(edit, &QLineEdit::textChanged, this, [this, i] { BoxEdited(i); });
    }
    BoxEdited(i);
  }
  // A read-only window changes no file: no undo, redo, delete key or duplicate.
  if (session_->readOnly()) return;
  AddEditActions(this, list_, boxes_,
                 {[this] { UndoOrRedo(true); }, [this] { UndoOrRedo(false); },
                  [this] { DeleteClicked(); }, [this] { DuplicateRecord(); }});
}

void RecordEditorWindow::BoxEdited(size_t field) {
  QWidget* box = boxes_[field];
  if (auto* memo = qobject_cast<QPlainTextEdit*>(box)) {
    session_->SetBox(field, MemoFromWidget(*memo));
  } else if (auto* edit = qobject_cast<QLineEdit*>(box)) {
    session_->SetBox(field, edit->text().toStdString());
  }
  const FieldSpec& fieldSpec = session_->schema().fields[field];
  ShowBoxCheck(box, fieldSpec, CheckBoxText(fieldSpec, session_->boxes()[field]));
  UpdateCaption();
}

void RecordEditorWindow::UpdateCaption() {
  QString caption = QString::fromStdString(session_->schema().fileName);
  if (session_->recordModified()) caption += QLatin1Char('*');
  if (session_->readOnly()) caption += QStringLiteral(" [只读]");
  setWindowTitle(caption);
}

void RecordEditorWindow::CopySelectedRecord() {
  const QModelIndexList selected = list_->selectionModel()->selectedRows();
  if (selected.isEmpty()) return;
  const int64_t record = model_->RecordOfRow(selected.first().row());
  if (Status copied = CopyRecordToClipboard(*session_, record); !copied.ok()) {
    Warn(QStringLiteral("无法复制第 %1 行记录").arg(record + 1), copied);
  }
}

bool RecordEditorWindow::MayLeaveRecord(bool* saved) {
  if (saved != nullptr) *saved = false;
  if (!session_->recordModified()) return true;
  switch (questions_->AskUnsaved(
      this, AppTitle(), QString::fromUtf8(kUnsavedQuestion.data(), kUnsavedQuestion.size()))) {
    case UnsavedAnswer::Save:
      if (saved != nullptr) *saved = true;
      return SaveRecord();
    case UnsavedAnswer::Discard:
      return true;
    case UnsavedAnswer::Cancel:
      break;
  }
  return false;
}

void RecordEditorWindow::UndoOrRedo(bool undo) {
  if (!(undo ? session_->canUndo() : session_->canRedo())) return;
  // Undo and redo show the record they change. Typed changes are asked
  // about first; when they are saved, that save is the newest change, so
  // nothing more is undone or redone this time.
  bool saved = false;
  if (!MayLeaveRecord(&saved) || saved) return;
  std::optional<Outcome> outcome;
  {
    QScopedValueRollback<bool> guard(mirroring_, true);
    outcome = undo ? session_->Undo() : session_->Redo();
  }
  if (!outcome) return;
  MirrorSelection();
  ShowBoxes();
  UpdateCaption();
  // A success shows itself in the list; a failure is reported like any failed write.
  if (!outcome->ok) ShowOutcome(*outcome);
}

void RecordEditorWindow::DuplicateRecord() {
  if (!session_->selectedRow() || !MayLeaveRecord()) return;
  std::optional<Outcome> outcome;
  {
    QScopedValueRollback<bool> guard(mirroring_, true);
    outcome = session_->Duplicate();
  }
  if (!outcome) return;
  MirrorSelection();
  ShowBoxes();
  UpdateCaption();
  if (!outcome->ok) {
    ShowOutcome(*outcome);
    return;
  }
  // The copy usually wants a new name next.
  if (boxes_.size() > 1) boxes_[1]->setFocus();
}

}  // namespace tbl::gui
