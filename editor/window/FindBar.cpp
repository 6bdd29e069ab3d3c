/*
 * A find bar that searches the session's records in time slices, driven by a zero-delay
 * single-shot timer so the window keeps handling events between slices. Restart builds a
 * RecordSearch over the session's rows, installs it as the list model's filter and runs the first
 * slice. Each RunSlice advances the model's filter, selects the best match once, updates the count
 * and progress, and rearms the timer until the search is done. Open and Close show and hide the
 * bar, emitting HeightChanged with the bar's height (negated on close) so the window can make or
 * give back room.
 */
#include "editor/window/FindBar.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>

#include "editor/window/RecordListModel.h"
#include "editor/window/RecordListView.h"

namespace tbl::gui {

namespace {

// The window owns the action, and the window-wide context lets Ctrl+F, F3 and Escape fire wherever
// the focus is inside the window.
QAction* WindowAction(QWidget* window, const char* name, const QKeySequence& keys) {
  auto* action = new QAction(window);
  action->setObjectName(QString::fromLatin1(name));
  action->setShortcut(keys);
  action->setShortcutContext(Qt::WindowShortcut);
  window->addAction(action);
  return action;
}

QToolButton* BarButton(QWidget* bar, const char* name, const QString& text, const QString& tip) {
  auto* button = new QToolButton(bar);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(text);
  button->setToolTip(tip);
  button->setAutoRaise(true);
  // Clicking a button leaves the focus in the search box, so Enter keeps stepping to the next
  // match.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace

FindBar::FindBar(const EditSession& session, RecordListModel* model, RecordListView* list,
                 QWidget* window)
    : QFrame(window), session_(session), model_(model), list_(list), window_(window) {
  setObjectName(QStringLiteral("FindBar"));
  setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 3, 8, 3);
  row->setSpacing(6);
  auto* caption = new QLabel(QStringLiteral("查找："), this);
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("FindEdit"));
  edit_->setPlaceholderText(QStringLiteral("编号或名称"));
  edit_->setToolTip(QStringLiteral(
      "按编号或第二列查找（Ctrl+F）；Enter 或 F3 下一个，Shift+F3 上一个，Esc 关闭"));
  edit_->setClearButtonEnabled(true);
  caption->setBuddy(edit_);
  allFields_ = new QCheckBox(QStringLiteral("所有字段"), this);
  allFields_->setObjectName(QStringLiteral("FindAllFields"));
  allFields_->setToolTip(QStringLiteral("在每个字段的内容中查找"));
  QToolButton* previous =
      BarButton(this, "FindPrevious", QStringLiteral("▲"), QStringLiteral("上一个（Shift+F3）"));
  QToolButton* next =
      BarButton(this, "FindNext", QStringLiteral("▼"), QStringLiteral("下一个（F3 或 Enter）"));
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("FindCount"));
  // Room for a million matches, so that a growing count never squeezes.
  count_->setMinimumWidth(
      count_->fontMetrics().horizontalAdvance(QStringLiteral("0000000 条匹配")));
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("FindProgress"));
  // Progress is in thousandths of the rows scanned, set in ShowProgress.
  progress_->setRange(0, 1000);
  progress_->setTextVisible(false);
  progress_->setFixedWidth(60);
  progress_->setToolTip(QStringLiteral("正在查找…"));
  // Hidden, it keeps its room: nothing beside it moves as a search starts and ends.
  QSizePolicy keep = progress_->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  progress_->setSizePolicy(keep);
  progress_->hide();
  QToolButton* close =
      BarButton(this, "FindClose", QStringLiteral("×"), QStringLiteral("关闭查找栏（Esc）"));
  row->addWidget(caption);
  row->addWidget(edit_, 1);
  row->addWidget(allFields_);
  row->addWidget(previous);
  row->addWidget(next);
  row->addWidget(count_);
  row->addWidget(progress_);
  row->addWidget(close);
  hide();

  // Single shot: RunSlice rearms it with 0 ms only while the search has rows left, so the slices
  // stop on their own once it is done.
  slices_.setSingleShot(true);
  connect(&slices_, &QTimer::timeout, this, &FindBar::RunSlice);
  connect(edit_, &QLineEdit::textChanged, this, &FindBar::Restart);
  connect(edit_, &QLineEdit::returnPressed, this, &FindBar::Next);
  connect(allFields_, &QCheckBox::toggled, this, &FindBar::Restart);
  connect(previous, &QToolButton::clicked, this, &FindBar::Previous);
  connect(next, &QToolButton::clicked, this, &FindBar::Next);
  connect(close, &QToolButton::clicked, this, &FindBar::Close);
  // After the session's own event has run its course.
  connect(model_, &RecordListModel::FilterReset, this, &FindBar::Restart, Qt::QueuedConnection);

  connect(WindowAction(window, "FindAction", QKeySequence(Qt::CTRL | Qt::Key_F)),
          &QAction::triggered, this, &FindBar::Open);
  connect(WindowAction(window, "FindNextAction", QKeySequence(Qt::Key_F3)), &QAction::triggered,
          this, [this] { open_ ? Next() : Open(); });
  connect(WindowAction(window, "FindPreviousAction", QKeySequence(Qt::SHIFT | Qt::Key_F3)),
          &QAction::triggered, this, [this] { open_ ? Previous() : Open(); });
  // While the bar is open Escape closes it; otherwise the window has it.
  closeAction_ = WindowAction(window, "FindCloseAction", QKeySequence(Qt::Key_Escape));
  closeAction_->setEnabled(false);
  connect(closeAction_, &QAction::triggered, this, &FindBar::Close);
}

FindBar::~FindBar() {
  // The list must not read a search that is gone.
  if (model_->filter() != nullptr && model_->filter() == search_.get()) model_->SetFilter(nullptr);
}

void FindBar::Open() {
  if (!open_) {
    open_ = true;
    // The height is kept at opening so that Close reports exactly the same amount back, even if
    // the size hint has changed meanwhile.
    height_ = sizeHint().height();
    show();
    emit HeightChanged(height_);
    closeAction_->setEnabled(true);
    // Close dropped the previous search, so reopening with text still in the box runs it again.
    if (!edit_->text().trimmed().isEmpty()) Restart();
  }
  edit_->setFocus();
  edit_->selectAll();
}

void FindBar::Close() {
  if (!open_) return;
  open_ = false;
  slices_.stop();
  // The filter is taken off the model before the search it points at is destroyed, so the list
  // never reads a freed search.
  model_->SetFilter(nullptr);
  search_.reset();
  closeAction_->setEnabled(false);
  emit QueryChanged();
  hide();
  emit HeightChanged(-height_);
  list_->setFocus();
  emit FilterCleared();
}

// Non-null only while an all-fields search is live. The pointer lives only as long as search_,
// which the next Restart or Close releases.
const RecordMatcher* FindBar::allFieldsMatcher() const {
  return open_ && search_ != nullptr && allFields_->isChecked() ? &search_->matcher() : nullptr;
}

void FindBar::Restart() {
  slices_.stop();
  // A new search again selects its first match once.
  placed_ = false;
  const QString text = edit_->text().trimmed();
  if (!open_ || text.isEmpty()) {
    // Nothing to look for: every record, the session's one selected.
    model_->SetFilter(nullptr);
    search_.reset();
    count_->clear();
    progress_->hide();
    emit QueryChanged();
    if (open_) emit FilterCleared();
    return;
  }
  // The search reads rows through this pointer, so the session must outlive search_, which the bar
  // owns.
  const EditSession* session = &session_;
  auto search = std::make_unique<RecordSearch>(
      session_.schema(), SearchQuery{text.toStdString(), allFields_->isChecked()},
      session_.rowCount(), [session](int64_t first, int64_t count, uint8_t* buffer) {
        return session->ReadRecords(first, count, buffer);
      });
  // The model gets the new search before the move assignment below releases the old one, so the
  // filter never points at a destroyed search.
  model_->SetFilter(search.get());
  search_ = std::move(search);
  emit QueryChanged();  // the new search is in place; its results follow
  RunSlice();
}

void FindBar::RunSlice() {
  if (search_ == nullptr) return;
  QElapsedTimer clock;
  clock.start();
  // A failed read ends the search with the matches found; the list shows
  // the rows it can read.
  (void)model_->StepFilter(kRowsPerLook, [&clock] { return clock.elapsed() < kSliceMilliseconds; });
  if (!placed_ && search_->size() > 0) {
    // The best match (an exact ID comes first) is selected and shown.
    placed_ = true;
    SelectRow(0);
  }
  ShowProgress();
  if (!search_->done()) slices_.start(0);
}

void FindBar::ShowProgress() {
  count_->setText(search_->done() && search_->size() == 0
                      ? QStringLiteral("没有匹配")
                      : QStringLiteral("%1 条匹配").arg(search_->size()));
  if (search_->done()) {
    progress_->hide();
    if (search_->size() == 0) emit NoMatches();
  } else {
    // At least 1 so that a table with no rows never divides by zero. For example, 250 of 1000 rows
    // scanned gives 250 * 1000 / 1000 = 250.
    const int64_t total = std::max<int64_t>(1, search_->total());
    // Multiplying before dividing keeps the whole fraction in int64.
    progress_->setValue(static_cast<int>(search_->scanned() * 1000 / total));
    progress_->show();
  }
}

void FindBar::SelectRow(int row) {
  const QModelIndex index = model_->index(row, 0);
  if (!index.isValid()) return;
  list_->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  list_->scrollTo(index);
}

void FindBar::Next() {
  const int rows = model_->rowCount();
  if (search_ == nullptr || rows == 0) return;
  const QModelIndexList selected = list_->selectionModel()->selectedRows();
  // Wraps from the last row to the first, and starts at row 0 when nothing is selected. For
  // example, with 5 rows and row 4 selected, (4 + 1) % 5 = 0.
  SelectRow(selected.isEmpty() ? 0 : (selected.first().row() + 1) % rows);
}

void FindBar::Previous() {
  const int rows = model_->rowCount();
  if (search_ == nullptr || rows == 0) return;
  const QModelIndexList selected = list_->selectionModel()->selectedRows();
  // Adding rows before the modulo keeps the result non-negative: row 0 of 5 gives (0 + 5 - 1) % 5
  // = 4, the last row.
  SelectRow(selected.isEmpty() ? rows - 1 : (selected.first().row() + rows - 1) % rows);
}

}  // namespace tbl::gui
