#include "editor/window/RecordEditorWindow.h"

#include <QAction>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <limits>
#include <optional>

#include "editor/BoxCheck.h"
#include "editor/MemoText.h"
#include "editor/window/BoxTips.h"
#include "editor/window/EditActions.h"
#include "editor/window/EditorLayout.h"
#include "editor/window/FieldFacts.h"
#include "editor/window/FindBar.h"
#include "editor/window/GridView.h"
#include "editor/window/RecordListModel.h"
#include "editor/window/RecordListView.h"
#include "editor/window/RuleBoxes.h"
#include "editor/window/Utf8.h"
#include "editor/window/WindowFont.h"
#include "tablefile/FileSteps.h"
#include "words/Messages.h"
#include "words/OutcomeWords.h"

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

// What the status line says when the find bar finds nothing.
const QString kNoMatch = QStringLiteral("没有匹配");

// The background of a box that holds the text the find bar looks for.
const QColor kMatchTint(0xC8, 0xE6, 0xFF);

// Where the window's size is kept: the user's settings of the program.
QSettings WindowSettings() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tbledit"),
                   QStringLiteral("tbledit"));
}

QString SizeKey(const TableSchema& schema) {
  return QStringLiteral("EditorSize/") + QString::fromStdString(schema.formName);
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
  BuildStatusLine();
  SetUpGrid();
  RestoreSize();
  UpdateCaption();
  ShowBoxes();
  MirrorSelection();
  ConnectEditing();
  UpdateStatus();
  WatchFile();
}

RecordEditorWindow::~RecordEditorWindow() {
  // The list must stop reading the session (and the find bar's search)
  // before they go.
  delete findBar_;
  delete grid_;
  if (model_ != nullptr) model_->Detach();
}

void RecordEditorWindow::BuildControls() {
  const TableSchema& schema = session_->schema();
  setObjectName(QString::fromStdString(schema.formName));
  setWindowTitle(QString::fromStdString(schema.fileName));
  // A window that can be made larger (the list and the help box take the
  // room) or maximised; it closes by its close button like by 关  闭.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  setFont(SongFont(12));

  QLineEdit probe;
  probe.setFont(font());
  const EditorLayout layout =
      LayOutEditor(schema, QFontMetrics(font()), probe.sizeHint().height(),
                   style()->pixelMetric(QStyle::PM_ScrollBarExtent), ScreenArea());
  layout_ = layout;
  setMinimumSize(layout.client);
  resize(layout.client);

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
  help_ = help;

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
    fieldsScroll_ = area;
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
  panel_ = panel;
  connect(MakeButton(panel, "spSkinXFormButton1", QStringLiteral("增加记录"), layout.buttons[0]),
          &QPushButton::clicked, this, &RecordEditorWindow::AddClicked);
  connect(MakeButton(panel, "spSkinXFormButton2", QStringLiteral("删除记录"), layout.buttons[1]),
          &QPushButton::clicked, this, &RecordEditorWindow::DeleteClicked);
  connect(MakeButton(panel, "spSkinXFormButton3", QStringLiteral("保  存"), layout.buttons[2]),
          &QPushButton::clicked, this, &RecordEditorWindow::SaveClicked);
  connect(MakeButton(panel, "spSkinXFormButton4", QStringLiteral("关  闭"), layout.buttons[3]),
          &QPushButton::clicked, this, &QDialog::reject);

  list_->setFocus();
}

void RecordEditorWindow::BuildStatusLine() {
  status_ = new QStatusBar(this);
  status_->setObjectName(QStringLiteral("StatusBar"));
  status_->setSizeGripEnabled(true);
  // What the last action came to, then where the file is and where in it.
  said_ = new QLabel(status_);
  said_->setObjectName(QStringLiteral("StatusOutcome"));
  pathLabel_ = new QLabel(status_);
  pathLabel_->setObjectName(QStringLiteral("StatusPath"));
  pathLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  position_ = new QLabel(status_);
  position_->setObjectName(QStringLiteral("StatusPosition"));
  status_->addPermanentWidget(said_, 1);
  status_->addPermanentWidget(pathLabel_);
  status_->addPermanentWidget(position_);
  const QString path =
      session_->path().empty()
          ? QString()
          : QDir::toNativeSeparators(
                QFileInfo(QString::fromStdString(session_->path())).absoluteFilePath());
  pathLabel_->setText(path);
  pathLabel_->setToolTip(path);
  // The status line is at the foot, under what was laid out.
  const int statusHeight = status_->sizeHint().height();
  setMinimumSize(layout_.client.width(), layout_.client.height() + statusHeight);
  resize(minimumSize());
  Relayout();
}

void RecordEditorWindow::Relayout() {
  if (status_ == nullptr) return;
  const int statusHeight = status_->sizeHint().height();
  const int barHeight =
      findBar_ != nullptr && findBar_->isOpen() ? findBar_->sizeHint().height() : 0;
  const int dx = std::max(0, width() - layout_.client.width());
  const int dy = std::max(0, height() - statusHeight - barHeight - layout_.client.height());
  list_->setGeometry(layout_.list.adjusted(0, 0, 0, dy));
  help_->setGeometry(layout_.helpMemo.adjusted(0, 0, dx, dy));
  // A panel under the help box, or under scrolled boxes, stays at the foot.
  const bool panelAtFoot =
      layout_.panel.left() >= layout_.helpMemo.left() || fieldsScroll_ != nullptr;
  panel_->setGeometry(panelAtFoot ? layout_.panel.translated(0, dy) : layout_.panel);
  if (fieldsScroll_ != nullptr) fieldsScroll_->setGeometry(layout_.boxesArea.adjusted(0, 0, 0, dy));
  if (barHeight > 0) {
    findBar_->setGeometry(0, height() - statusHeight - barHeight, width(), barHeight);
  }
  if (grid_ != nullptr) grid_->setGeometry(0, 0, width(), height() - statusHeight - barHeight);
  status_->setGeometry(0, height() - statusHeight, width(), statusHeight);
}

void RecordEditorWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  Relayout();
}

void RecordEditorWindow::RestoreSize() {
  const TableSchema& schema = session_->schema();
  const QSize remembered = WindowSettings().value(SizeKey(schema)).toSize();
  if (remembered.isValid()) resize(remembered.expandedTo(minimumSize()));
  if (schema.window.centred) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      move(screen->availableGeometry().center() - rect().center());
    }
  } else {
    move(schema.window.left, schema.window.top);
  }
  Relayout();
}

void RecordEditorWindow::RememberSize() {
  const int barHeight =
      findBar_ != nullptr && findBar_->isOpen() ? findBar_->sizeHint().height() : 0;
  QSize size = isMaximized() ? normalGeometry().size() : this->size();
  if (!size.isValid()) return;
  size.rheight() -= barHeight;
  QSettings settings = WindowSettings();
  const QString key = SizeKey(session_->schema());
  // Only a size the user chose is kept; the laid-out one needs no memory.
  if (size == minimumSize() - QSize(0, barHeight)) {
    settings.remove(key);
  } else {
    settings.setValue(key, size);
  }
}

void RecordEditorWindow::UpdateStatus() {
  if (position_ == nullptr) return;
  const int64_t count = session_->rowCount();
  if (std::optional<int64_t> row = session_->selectedRow()) {
    position_->setText(QStringLiteral("第 %1 / %2 条").arg(*row + 1).arg(count));
  } else {
    position_->setText(QStringLiteral("共 %1 条").arg(count));
  }
}

void RecordEditorWindow::Say(const QString& said) {
  if (said_ != nullptr) said_->setText(said);
}

void RecordEditorWindow::done(int result) {
  // Closing by the button, Escape or the window system: a modified record
  // is not left without asking.
  if (session_ != nullptr && !MayLeaveRecord()) return;
  if (session_ != nullptr) {
    RememberSize();
    if (poll_ != nullptr) poll_->stop();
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
    UpdateStatus();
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
  UpdateStatus();
}

void RecordEditorWindow::AddClicked() {
  PushBoxes();
  if (!MayStoreDefaults(QStringLiteral("增加"))) return;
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
  // The new record is selected and shown as the file holds it.
  MirrorSelection();
  ShowBoxes();
  UpdateCaption();
  UpdateStatus();
  ShowOutcome(outcome);
}

bool RecordEditorWindow::MayStoreDefaults(const QString& action) {
  const std::vector<DefaultedBox> defaulted = DefaultedBoxes(session_->schema(), session_->boxes());
  if (defaulted.empty()) return true;
  QStringList text;
  for (const DefaultedBox& box : defaulted) {
    text << QStringLiteral("%1：“%2”%3")
                .arg(QString::fromStdString(session_->schema().fields[box.field].name()),
                     QString::fromStdString(session_->boxes()[box.field]), FailureText(box.why));
  }
  text << QStringLiteral("仍要%1吗？").arg(action);
  return questions_->AskYesNo(this, AppTitle(), text.join(QLatin1Char('\n')));
}

void RecordEditorWindow::SaveKey() {
  if (!session_->selectedRow()) {
    const QString why = QStringLiteral("没有选中的记录，无法保存");
    Say(why);
    messages_->Show(
        this, MessageKind::Information, AppTitle(), why,
        QStringLiteral("请先在列表中选中要修改的记录；要把这些内容作为新记录，请按“增加记录”。"));
    return;
  }
  SaveRecord();
}

void RecordEditorWindow::SaveClicked() { SaveRecord(); }

bool RecordEditorWindow::SaveRecord() {
  PushBoxes();
  if (!session_->selectedRow()) return false;  // nothing to save
  if (!MayStoreDefaults(QStringLiteral("保存"))) return false;
  Outcome outcome;
  {
    QScopedValueRollback<bool> guard(mirroring_, true);
    outcome = session_->Save();
  }
  // The boxes show the record read back: what was stored, not what was typed.
  MirrorSelection();
  ShowBoxes();
  UpdateCaption();
  UpdateStatus();
  ShowOutcome(outcome);
  return outcome.status.ok();
}

void RecordEditorWindow::DeleteClicked() {
  PushBoxes();
  if (!session_->selectedRow()) return;  // nothing to delete
  Outcome outcome;
  {
    QScopedValueRollback<bool> guard(mirroring_, true);
    outcome = session_->Delete();
  }
  // The next record (or the one before, at the end) is selected and shown.
  MirrorSelection();
  ShowBoxes();
  UpdateCaption();
  UpdateStatus();
  ShowOutcome(outcome);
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
  TintMatches();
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
  if (grid_ != nullptr) grid_->FollowRecord(session_->selectedRow());
}

void RecordEditorWindow::ShowOutcome(const Outcome& outcome) {
  const QString sentence = QString::fromStdString(OutcomeSentence(outcome));
  // A change that was written but whose folder could not be flushed after
  // it is no plain success: it may not survive a power cut.
  const bool warned = outcome.status.ok() && !outcome.warning.ok();
  const QString reason =
      QString::fromStdString(warned ? OutcomeWarning(outcome) : OutcomeReason(outcome));
  Say(reason.isEmpty() ? sentence : sentence + QStringLiteral("：") + reason);
  messages_->Show(this,
                  outcome.status.ok() && !warned ? MessageKind::Information : MessageKind::Warning,
                  AppTitle(), sentence, reason);
}

void RecordEditorWindow::SayOrShowOutcome(const Outcome& outcome) {
  if (outcome.status.ok() && outcome.warning.ok()) {
    Say(QString::fromStdString(OutcomeSentence(outcome)));
  } else {
    ShowOutcome(outcome);
  }
}

void RecordEditorWindow::Warn(const QString& text, const Status& status) {
  Say(text);
  ShowFailure(messages_, this, text, status);
}

void RecordEditorWindow::SetUpFindBar() {
  findBar_ = new FindBar(*session_, model_, list_, this);
  connect(findBar_, &FindBar::FilterCleared, this, &RecordEditorWindow::MirrorSelection);
  // The window grows by the bar while it is open; no other control moves.
  // A window that has no room below (maximised, or at the screen's foot)
  // keeps its size and its list gives the bar the room instead.
  connect(findBar_, &FindBar::HeightChanged, this, [this](int delta) {
    const int target = height() + delta;  // a larger least height alone may grow it already
    if (delta > 0) {
      const QScreen* screen = this->screen();
      grewForBar_ = !isMaximized() && !isFullScreen() &&
                    (screen == nullptr ||
                     frameGeometry().bottom() + delta <= screen->availableGeometry().bottom());
    }
    setMinimumHeight(minimumHeight() + delta);
    if (grewForBar_) resize(width(), target);
    Relayout();
  });
  connect(findBar_, &FindBar::QueryChanged, this, [this] {
    // "没有匹配" was said of the text before.
    if (said_ != nullptr && said_->text() == kNoMatch) Say(QString());
    TintMatches();
  });
  // Nothing matches: no record is shown.
  connect(findBar_, &FindBar::NoMatches, this, [this] {
    if (session_->recordModified()) return;
    session_->ClearSelection();
    session_->ClearBoxes();
    ShowBoxes();
    MirrorSelection();
    UpdateCaption();
    UpdateStatus();
    Say(kNoMatch);
  });
}

void RecordEditorWindow::SetUpKeysAndToolTips() {
  SetFieldToolTips(session_->schema(), this);
  auto* save = new QAction(this);
  save->setObjectName(QStringLiteral("SaveAction"));
  save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  addAction(save);
  connect(save, &QAction::triggered, this, &RecordEditorWindow::SaveKey);
  // Also in the list's context menu, beside the comparison.
  auto* copy = new QAction(QStringLiteral("复制记录"), list_);
  copy->setObjectName(QStringLiteral("CopyAction"));
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WidgetShortcut);
  list_->addAction(copy);
  connect(copy, &QAction::triggered, this, &RecordEditorWindow::CopySelectedRecord);
  // Every button has a key besides its caption (which the table gives).
  const struct {
    const char* name;
    Qt::Key key;
    const char* tip;
  } keys[] = {
      {"spSkinXFormButton1", Qt::Key_A, "把各框的内容增加为新记录（Alt+A）"},
      {"spSkinXFormButton2", Qt::Key_D, "删除选中的记录（Alt+D，列表中 Delete）"},
      {"spSkinXFormButton3", Qt::Key_S, "保存选中的记录（Ctrl+S 或 Alt+S）"},
      {"spSkinXFormButton4", Qt::Key_C, "关闭窗口（Esc 或 Alt+C）"},
  };
  for (const auto& k : keys) {
    if (auto* button = findChild<QPushButton*>(QString::fromLatin1(k.name))) {
      button->setShortcut(QKeySequence(Qt::ALT | k.key));
      button->setToolTip(QString::fromUtf8(k.tip));
    }
  }
  // A read-only window reads its file again on F5 (and by itself when it changes).
  if (!session_->readOnly()) return;
  auto* reread = new QAction(QStringLiteral("重新读取文件"), list_);
  reread->setObjectName(QStringLiteral("RereadAction"));
  reread->setShortcut(QKeySequence(Qt::Key_F5));
  reread->setShortcutContext(Qt::WindowShortcut);
  list_->addAction(reread);
  connect(reread, &QAction::triggered, this, [this] {
    if (!MayLeaveRecord()) return;
    ReadFileAgain();
  });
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
  if (grid_ != nullptr) grid_->SetQuestions(questions_);
}

void RecordEditorWindow::SetUpGrid() {
  grid_ = new GridView(*session_, model_, messages_, questions_, this);
  grid_->hide();
  // The form's typing is asked about before the grid writes over it.
  grid_->SetBeforeWrite([this] { return MayLeaveRecord(); });
  connect(grid_, &GridView::RecordChosen, this, [this](qint64 record) {
    if (const std::optional<int> row = model_->RowOfRecord(record)) {
      list_->selectionModel()->setCurrentIndex(
          model_->index(*row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
  });
  connect(grid_, &GridView::Wrote, this, [this](const Outcome& outcome) {
    MirrorSelection();
    ShowBoxes();
    UpdateCaption();
    UpdateStatus();
    SayOrShowOutcome(outcome);
  });
  connect(grid_, &GridView::Said, this, &RecordEditorWindow::Say);
  auto* toggle = new QAction(QStringLiteral("表格"), this);
  toggle->setObjectName(QStringLiteral("GridAction"));
  toggle->setCheckable(true);
  toggle->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
  toggle->setShortcutContext(Qt::WindowShortcut);
  toggle->setToolTip(QStringLiteral("在表格和记录之间切换（Ctrl+T）"));
  addAction(toggle);
  connect(toggle, &QAction::toggled, this, &RecordEditorWindow::ShowGrid);
  auto* button = new QToolButton(status_);
  button->setObjectName(QStringLiteral("GridButton"));
  button->setDefaultAction(toggle);
  button->setAutoRaise(true);
  // No taller than the status line's texts: the window keeps its laid-out size.
  button->setFixedHeight(position_->sizeHint().height());
  status_->insertPermanentWidget(0, button);
}

void RecordEditorWindow::ShowGrid(bool shown) {
  grid_->setVisible(shown);
  if (shown) {
    grid_->raise();
    grid_->FollowRecord(session_->selectedRow());
    grid_->table()->setFocus();
  } else {
    list_->setFocus();
  }
  Relayout();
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
  TintBox(field);
  UpdateCaption();
}

void RecordEditorWindow::TintBox(size_t field) {
  QWidget* box = boxes_[field];
  const FieldSpec& fieldSpec = session_->schema().fields[field];
  BoxCheck check = CheckBoxText(fieldSpec, session_->boxes()[field]);
  // With no record shown, an empty box is no default to be warned of.
  if (!session_->selectedRow() && session_->boxes()[field].empty()) check = BoxCheck{};
  ShowBoxCheck(box, fieldSpec, check);
  // A value against the folder's rules is red like one add refuses.
  if (rules_ != nullptr && rules_->ShowRuleCheck(field, check.verdict == BoxCheck::Verdict::Fine)) {
    return;
  }
  std::optional<QColor> base;
  // A box that cannot be typed into looks so: the window's own grey.
  if (session_->readOnly()) base = palette().color(QPalette::Window);
  // Searching every field, the box that holds the text looked for shows it.
  const RecordMatcher* matcher = findBar_ != nullptr ? findBar_->allFieldsMatcher() : nullptr;
  if (matcher != nullptr && session_->selectedRow() &&
      matcher->BoxMatches(session_->boxes()[field])) {
    base = kMatchTint;
  }
  if (base && check.verdict == BoxCheck::Verdict::Fine) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, *base);
    box->setPalette(palette);
  }
}

void RecordEditorWindow::UseReferences(std::unique_ptr<FolderReferences> references) {
  if (rules_ != nullptr) return;  // once: the boxes have their helps already
  rules_ = new RuleBoxes(this, *session_, std::move(references), boxes_, list_, messages_);
  connect(rules_, &RuleBoxes::NamesRead, this, &RecordEditorWindow::TintMatches);
  grid_->UseRules(rules_);
  TintMatches();
}

void RecordEditorWindow::TintMatches() {
  for (size_t i = 0; i < boxes_.size(); ++i) TintBox(i);
}

void RecordEditorWindow::UpdateCaption() {
  // The file's own name: a renamed copy or one of several folders' copies
  // says which it is.
  const std::string& path = session_->path();
  QString caption =
      QString::fromStdString(path.empty() ? session_->schema().fileName : FileNameOf(path));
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
  if (!(undo ? session_->canUndo() : session_->canRedo())) return;
  Outcome outcome;
  {
    QScopedValueRollback<bool> guard(mirroring_, true);
    outcome = undo ? session_->Undo() : session_->Redo();
  }
  MirrorSelection();
  ShowBoxes();
  UpdateCaption();
  UpdateStatus();
  // A success shows itself in the list; a failure is reported like any failed write.
  SayOrShowOutcome(outcome);
}

void RecordEditorWindow::DuplicateRecord() {
  if (!session_->selectedRow() || !MayLeaveRecord() || !session_->selectedRow()) return;
  Outcome outcome;
  {
    QScopedValueRollback<bool> guard(mirroring_, true);
    outcome = session_->Duplicate();
  }
  MirrorSelection();
  ShowBoxes();
  UpdateCaption();
  UpdateStatus();
  SayOrShowOutcome(outcome);
  if (!outcome.status.ok()) return;
  // The copy usually wants a new name next.
  if (boxes_.size() > 1) boxes_[1]->setFocus();
}

}  // namespace tbl::gui

namespace tbl::gui {

void RecordEditorWindow::WatchFile() {
  const QString path = QString::fromStdString(session_->path());
  if (!session_->readOnly() || path.isEmpty()) return;
  const QFileInfo info(path);
  seenSize_ = info.size();
  seenTime_ = info.lastModified();
  watcher_ = new QFileSystemWatcher(this);
  watcher_->addPath(path);
  // A change often comes as several; the file is read once they settle.
  auto* settle = new QTimer(this);
  settle->setSingleShot(true);
  settle->setInterval(100);
  connect(watcher_, &QFileSystemWatcher::fileChanged, settle, qOverload<>(&QTimer::start));
  connect(settle, &QTimer::timeout, this, &RecordEditorWindow::FileMayHaveChanged);
  poll_ = new QTimer(this);
  poll_->setInterval(kPollMilliseconds);
  connect(poll_, &QTimer::timeout, this, &RecordEditorWindow::FileMayHaveChanged);
  poll_->start();
}

void RecordEditorWindow::FileMayHaveChanged() {
  const QString path = QString::fromStdString(session_->path());
  const QFileInfo info(path);
  // A file replaced whole (renamed over) leaves the watcher: watched again.
  if (watcher_ != nullptr && !watcher_->files().contains(path) && info.exists()) {
    watcher_->addPath(path);
  }
  if (info.size() == seenSize_ && info.lastModified() == seenTime_) return;
  ReadFileAgain();
}

void RecordEditorWindow::ReadFileAgain() {
  const QFileInfo info(QString::fromStdString(session_->path()));
  seenSize_ = info.size();
  seenTime_ = info.lastModified();
  Status read;
  {
    QScopedValueRollback<bool> guard(mirroring_, true);
    read = session_->Reread();
  }
  MirrorSelection();
  ShowBoxes();
  UpdateCaption();
  UpdateStatus();
  if (!read.ok()) {
    Say(QStringLiteral("无法重新读取文件：") + FailureText(read));
    return;
  }
  Say(QStringLiteral("已重新读取文件（%1）")
          .arg(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss"))));
}

}  // namespace tbl::gui
