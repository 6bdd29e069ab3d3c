/*
 * Attaches a folder's reference rules to the field boxes of a record editor window. For each
 * line-edit box with a rule, the constructor adds a grey name label at the box's end, a completer
 * fed by FolderReferences::Matches for reference fields, and a drop-down button for enum or flag
 * fields; an event filter on those boxes handles resize, F4 or Alt+Down, Ctrl+click and the
 * context menu. Judge turns a box's or a grid cell's text into notes, names shown and a broken
 * flag; ShowRuleCheck uses it for the editing boxes and NamesOfCell for the grid. A large referred
 * table is read on a background thread, one table at a time, and until ReadAside takes the reading
 * back, boxes referring to it show progress and offer nothing. The file also opens referred
 * records and referrer searches in windows beside the editor, and loads a window's rules file.
 */
#include "editor/window/RuleBoxes.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaObject>
#include <QMouseEvent>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "editor/RecordBoxes.h"
#include "editor/window/BoxTips.h"
#include "editor/window/MessageSink.h"
#include "editor/window/RecordEditorWindow.h"
#include "editor/window/ReferrersDialog.h"
#include "exchange/ReferenceWords.h"
#include "schemas/FieldKinds.h"
#include "tablefile/FileSteps.h"

namespace tbl::gui {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Completes a reference box by ID or name: the list shows "ID 名称" of
// the records the core found for what was typed, the box takes what the
// reference holds; a list completes its last word.
class ReferenceCompleter : public QCompleter {
 public:
  ReferenceCompleter(QString separator, QObject* parent)
      : QCompleter(parent), separator_(std::move(separator)) {
    // The model already holds only the records found for the typed word, so the completer must not
    // filter them again by prefix.
    setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    setMaxVisibleItems(12);
  }

  // The word being typed: the text, or its last word in a list.
  QString Typed(const QString& text) const {
    // For example, with separator "," the text "12, 3" gives "3".
    return (separator_.isEmpty() ? text : text.section(separator_, -1)).trimmed();
  }

  // The chosen item's key replaces only the last word. For example, "12,Sw" with key "40" becomes
  // "12,40"; with no separator the whole text becomes the key.
  QString pathFromIndex(const QModelIndex& index) const override {
    const QString key = index.data(Qt::UserRole).toString();
    const auto* edit = qobject_cast<const QLineEdit*>(widget());
    if (separator_.isEmpty() || edit == nullptr) return key;
    const QString text = edit->text();
    const int at = text.lastIndexOf(separator_);
    return at < 0 ? key : text.left(at + separator_.size()) + key;
  }

 private:
  QString separator_;
};

// At most this many records are offered while a reference is typed.
constexpr size_t kMostOffered = 50;

// What the ID of a referred record is called in a sentence.
QString TargetName(const FolderReferences& refs, const FieldRule& rule) {
  // Looks first in the rules' own tables, then in the folder's layouts; if neither has the table,
  // only the table name is used.
  QString name = Q(rule.refTable);
  if (!rule.refField) return name;
  for (const TableRules& table : refs.rules().tables) {
    if (table.table == rule.refTable) {
      return name + QLatin1Char('.') + Q(table.schema->fields[*rule.refField].name());
    }
  }
  SchemaLookup lookup = FolderSchemaLookup(Env::Default(), refs.folder());
  if (SchemaPtr schema = lookup(rule.refTable)) {
    name += QLatin1Char('.') + Q(schema->fields[*rule.refField].name());
  }
  return name;
}

QString RangeText(const FieldRule& rule) {
  // Seventeen significant digits print a double exactly. An open end stays empty: a minimum of 1
  // with no maximum gives "1..".
  auto number = [](long double n) { return QString::number(static_cast<double>(n), 'g', 17); };
  return (rule.min ? number(*rule.min) : QString()) + QStringLiteral("..") +
         (rule.max ? number(*rule.max) : QString());
}

QString EnumText(const FieldRule& rule) {
  QStringList names;
  // Each entry reads as its number, a space, then its name.
  for (const auto& [value, name] : rule.enumNames) names << QString::number(value) + u' ' + Q(name);
  return names.join(QStringLiteral("、"));
}

// The grey text at the end of `edit` that says what its value stands for.
QLabel* MakeNameLabel(QLineEdit* edit) {
  // Being a child of the box, the label is placed in the box's coordinates. Mouse events pass
  // through it to the box, and it stays hidden until PlaceName gives it a line.
  auto* name = new QLabel(edit);
  name->setObjectName(edit->objectName() + QStringLiteral("Name"));
  QPalette grey = name->palette();
  grey.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
  name->setPalette(grey);
  name->setAttribute(Qt::WA_TransparentForMouseEvents);
  name->hide();
  return name;
}

}  // namespace

RuleBoxes::RuleBoxes(RecordEditorWindow* window, const EditSession& session,
                     std::unique_ptr<FolderReferences> references,
                     const std::vector<QWidget*>& boxes, QAbstractItemView* list,
                     MessageSink* messages)
    : QObject(window),
      window_(window),
      session_(session),
      references_(std::move(references)),
      boxes_(boxes),
      list_(list),
      messages_(messages),
      names_(boxes.size(), nullptr) {
  setObjectName(QStringLiteral("RuleBoxes"));
  for (size_t f = 0; f < boxes_.size(); ++f) {
    const FieldRule* rule = references_->RuleOf(f);
    // Only line-edit boxes get rule widgets; one field may get several kinds.
    if (rule == nullptr || qobject_cast<QLineEdit*>(boxes_[f]) == nullptr) continue;
    if (!rule->refTable.empty()) SetUpReference(f);
    if (!rule->enumNames.empty()) SetUpEnum(f);
    if (!rule->flagNames.empty()) SetUpFlags(f);
  }
  // The referrer search is offered on the list only when some other table refers to this one.
  if (references_->IsReferred()) {
    auto* where = new QAction(QStringLiteral("在哪里被引用"), list_);
    where->setObjectName(QStringLiteral("ReferrersAction"));
    list_->addAction(where);
    connect(where, &QAction::triggered, this, &RuleBoxes::ShowReferrers);
  }
}

// The stop flag asks the reading to end, and waiting keeps the thread from outliving the object it
// posts to.
RuleBoxes::~RuleBoxes() {
  if (reading_ != nullptr) {
    stopReading_->store(true);
    reading_->wait();
  }
}

// True while the field's referred table is being read aside, and the caller then waits for
// NamesRead. A field's rule must be non-null here.
bool RuleBoxes::ReadingAside(size_t field) {
  const FieldRule* rule = references_->RuleOf(field);
  // Only one reading runs at a time; other tables are read when asked.
  if (reading_ != nullptr) return readingTable_ == rule->refTable;
  // A table whose reading failed is never read aside again.
  if (failedAside_.count(rule->refTable) != 0) return false;
  bool needed = false;
  uint64_t bytes = 0;
  // Only tables whose reading needs at least readAsideFrom_ bytes go to a thread.
  if (!references_->NeedsReading(field, &needed, &bytes).ok() || !needed ||
      bytes < readAsideFrom_) {
    return false;
  }
  std::unique_ptr<FolderReferences::Reading> started;
  if (!references_->StartReading(field, &started).ok() || !started) return false;
  // The reading runs on a thread of its own; the names show when it is done.
  auto reading = std::make_shared<std::unique_ptr<FolderReferences::Reading>>(std::move(started));
  auto stop = std::make_shared<std::atomic<bool>>(false);
  stopReading_ = stop;
  readingTable_ = rule->refTable;
  QPointer<RuleBoxes> self(this);
  reading_ = QThread::create([self, reading, stop] {
    Status read = (*reading)->Run([&](int64_t done, int64_t total) {
      if (total > 0) {
        // For example, 3,000 of 12,000 records done gives 25.
        const int percent = static_cast<int>(done * 100 / total);
        QMetaObject::invokeMethod(
            self,
            [self, percent] {
              if (self) self->ShowReadingProgress(percent);
            },
            Qt::QueuedConnection);
      }
      return !stop->load();
    });
    // Posted even after a stop; ReadAside decides from the status what to keep.
    QMetaObject::invokeMethod(
        self,
        [self, reading, read] {
          if (self) self->ReadAside(std::move(*reading), read);
        },
        Qt::QueuedConnection);
  });
  connect(reading_, &QThread::finished, reading_, &QObject::deleteLater);
  reading_->start();
  return true;
}

void RuleBoxes::ShowReadingProgress(int percent) {
  for (size_t f = 0; f < boxes_.size(); ++f) {
    const FieldRule* rule = references_->RuleOf(f);
    // Only labels of fields referring to the table being read change.
    if (rule == nullptr || rule->refTable != readingTable_ || names_[f] == nullptr) continue;
    names_[f]->setProperty("line",
                           QStringLiteral("读取 %1… %2%").arg(Q(readingTable_)).arg(percent));
    PlaceName(f);
  }
}

void RuleBoxes::ReadAside(std::unique_ptr<FolderReferences::Reading> reading, const Status& read) {
  // Joins the thread, which may still be ending after posting this call.
  if (reading_ != nullptr) reading_->wait();
  reading_ = nullptr;
  // A table that cannot be read aside is read when asked, which tells why.
  if (!read.ok()) failedAside_.insert(readingTable_);
  // Only a finished reading is kept for later lookups.
  if (read.ok()) references_->Keep(std::move(reading));
  readingTable_.clear();
  // Lets the window judge again the boxes that showed reading progress.
  emit NamesRead();
}

// Returns boxes_.size() for an object that is no box; eventFilter passes such events on.
size_t RuleBoxes::FieldOfBox(QObject* box) const {
  for (size_t f = 0; f < boxes_.size(); ++f) {
    if (boxes_[f] == box) return f;
  }
  return boxes_.size();
}

void RuleBoxes::SetUpReference(size_t field) {
  auto* edit = qobject_cast<QLineEdit*>(boxes_[field]);
  names_[field] = MakeNameLabel(edit);
  // The filter is installed even read-only, so Ctrl+click and the context menu still open
  // references.
  edit->installEventFilter(this);
  if (session_.readOnly()) return;
  // The records offered are found anew at each keystroke, a few at a
  // time, so a referred table of a million records offers as fast as one
  // of ten.
  auto* completer = new ReferenceCompleter(Q(references_->RuleOf(field)->separator), edit);
  completer->setObjectName(edit->objectName() + QStringLiteral("Completer"));
  // The completer owns the model; OfferMatches refills it at each keystroke.
  completer->setModel(new QStandardItemModel(completer));
  completer->setWidget(edit);
  // textEdited fires only for the user's typing, so text set from a chosen completion does not
  // search again.
  connect(edit, &QLineEdit::textEdited, this, [this, field] { OfferMatches(field); });
  // activated sets the text through pathFromIndex, so the earlier words of a list are kept.
  connect(completer, qOverload<const QModelIndex&>(&QCompleter::activated), edit,
          [completer, edit](const QModelIndex& index) {
            edit->setText(completer->pathFromIndex(index));
          });
}

void RuleBoxes::SetUpEnum(size_t field) {
  // A drop-down of the names at the box's end (and Alt+Down or F4, as in
  // any drop-down); choosing one puts its number in the box, and a number
  // typed still works.
  SetUpChoices(field, QStringLiteral("Choices"), QStringLiteral("选择（Alt+↓）"),
               &RuleBoxes::ShowEnumList);
}

// The name beside box `field` and, where the window edits, a button at its
// end (named after the box and `suffix`) that opens `show`.
void RuleBoxes::SetUpChoices(size_t field, const QString& suffix, const QString& tip,
                             void (RuleBoxes::*show)(size_t)) {
  auto* edit = qobject_cast<QLineEdit*>(boxes_[field]);
  // A field that is also a reference already has its label and filter.
  if (names_[field] == nullptr) {
    names_[field] = MakeNameLabel(edit);
    edit->installEventFilter(this);
  }
  // A read-only window has nothing to choose: the name beside the number says it.
  if (session_.readOnly()) return;
  // The button is a trailing action; PlaceName keeps the name label clear of it.
  auto* open = edit->addAction(edit->style()->standardIcon(QStyle::SP_ArrowDown),
                               QLineEdit::TrailingPosition);
  open->setObjectName(edit->objectName() + suffix);
  open->setToolTip(tip);
  // show is a member-function pointer: ShowEnumList or ShowFlagsList.
  connect(open, &QAction::triggered, this, [this, field, show] { (this->*show)(field); });
}

void RuleBoxes::ShowEnumList(size_t field) {
  auto* edit = qobject_cast<QLineEdit*>(boxes_[field]);
  const FieldRule* rule = references_->RuleOf(field);
  // The menu deletes itself when closed, so repeated opens leave nothing behind.
  auto* menu = new QMenu(edit);
  menu->setObjectName(edit->objectName() + QStringLiteral("ChoiceList"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setMinimumWidth(edit->width());
  // An entry is checked only when the trimmed text equals its decimal number exactly.
  const QString held = edit->text().trimmed();
  for (const auto& [value, label] : rule->enumNames) {
    const QString number = QString::number(value);
    QAction* choice = menu->addAction(number + QLatin1Char(' ') + Q(label));
    choice->setCheckable(true);
    choice->setChecked(held == number);
    connect(choice, &QAction::triggered, edit, [edit, number] {
      edit->setText(number);
      // Moving the cursor to 0 keeps the short number in view at the box's start.
      edit->setCursorPosition(0);
    });
  }
  menu->popup(edit->mapToGlobal(QPoint(0, edit->height())));
}

void RuleBoxes::SetUpFlags(size_t field) {
  SetUpChoices(field, QStringLiteral("Flags"), QStringLiteral("按位选择"),
               &RuleBoxes::ShowFlagsList);
}

void RuleBoxes::ShowFlagsList(size_t field) {
  auto* edit = qobject_cast<QLineEdit*>(boxes_[field]);
  // The layout is captured by value, so the toggled lambdas keep working after this returns.
  const FieldSpec& fieldLayout = session_.schema().fields[field];
  const FieldRule* rule = references_->RuleOf(field);
  // The bits as save would store the box's text (none for a text that is
  // no number), each check box changing its own and keeping the others.
  auto bitsOf = [fieldLayout, rule](const QLineEdit* box) {
    return CheckBoxRules(fieldLayout, *rule, box->text().toStdString()).bits;
  };
  // bitsOf reads the box again at each toggle, so several toggles build on each other. For
  // example, bits 0b101 with bit 1 switched on become 0b111, written back through BitsAsBoxText.
  const uint64_t bits = bitsOf(edit);
  // A Qt::Popup frame closes when clicked outside and deletes itself on close.
  auto* popup = new QFrame(edit, Qt::Popup);
  popup->setObjectName(edit->objectName() + QStringLiteral("FlagsList"));
  popup->setAttribute(Qt::WA_DeleteOnClose);
  popup->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
  auto* layout = new QVBoxLayout(popup);
  for (const auto& [bit, label] : rule->flagNames) {
    auto* check = new QCheckBox(QString::number(bit) + QLatin1Char(' ') + Q(label), popup);
    check->setChecked((bits >> bit) & 1);
    layout->addWidget(check);
    const uint64_t mask = uint64_t{1} << bit;
    connect(check, &QCheckBox::toggled, edit, [edit, fieldLayout, bitsOf, mask](bool on) {
      const uint64_t now = bitsOf(edit);
      edit->setText(Q(BitsAsBoxText(fieldLayout, on ? now | mask : now & ~mask)));
    });
  }
  popup->adjustSize();
  popup->move(edit->mapToGlobal(QPoint(0, edit->height())));
  popup->show();
}

void RuleBoxes::OfferMatches(size_t field) {
  auto* edit = qobject_cast<QLineEdit*>(boxes_[field]);
  // Read-only boxes have no completer, so they offer nothing.
  auto* completer = edit->findChild<ReferenceCompleter*>();
  if (completer == nullptr) return;
  auto* model = qobject_cast<QStandardItemModel*>(completer->model());
  // A table still being read aside offers nothing yet.
  if (reading_ != nullptr && readingTable_ == references_->RuleOf(field)->refTable) {
    model->clear();
    completer->popup()->hide();
    return;
  }
  std::vector<ReferenceChoice> found;
  const QString typed = completer->Typed(edit->text());
  // A failed search offers nothing rather than reporting.
  if (!references_->Matches(field, typed.toStdString(), kMostOffered, &found).ok()) found.clear();
  model->clear();
  for (const ReferenceChoice& choice : found) {
    auto* item = new QStandardItem(Q(choice.id) + QLatin1Char(' ') + Q(choice.name));
    item->setData(Q(choice.key), Qt::UserRole);
    model->appendRow(item);
  }
  if (found.empty()) {
    completer->popup()->hide();
    return;
  }
  // complete() shows the popup with what the model now holds.
  completer->complete();
}

// Judges a box's text against the field's rule. cell is true for grid cells, which use a per-turn
// cached read; editing boxes resolve the text directly or wait for a reading aside.
RuleBoxes::Verdict RuleBoxes::Judge(size_t field, const std::string& text, bool cell) {
  Verdict out;
  const FieldRule* rule = references_->RuleOf(field);
  if (rule == nullptr) return out;
  // Range, enum and flag checks come first, for every kind of rule.
  const BoxRules checked = CheckBoxRules(session_.schema().fields[field], *rule, text);
  if (checked.empty) out.notes << QStringLiteral("必须填写");
  if (checked.outOfRange) out.notes << QStringLiteral("不在规则的范围 %1 内").arg(RangeText(*rule));
  if (checked.notInEnum) {
    out.notes << QStringLiteral("不是规则列出的值（%1）").arg(EnumText(*rule));
  }
  if (checked.unknownFlags) out.notes << QStringLiteral("有规则没有命名的位");
  out.broken = checked.broken();
  if (!checked.enumName.empty()) out.shown << Q(checked.enumName);
  for (const std::string& flag : checked.flagNames) out.shown << Q(flag);
  if (rule->refTable.empty()) return out;
  // 0 and the empty text refer to nothing: no table is read for them.
  const bool nothing = text.empty() || text == "0";
  std::vector<ReferredRecord> found;
  // For cells, an empty text looks nothing up; "0" looks nothing up only in integer fields.
  if (cell) {
    if (text.empty() || (nothing && IsIntegerKind(session_.schema().fields[field].kind))) {
      return out;
    }
    // The cells on screen ask the file once a turn, then look up what was read.
    const auto checkedNow = cellChecks_.find(field);
    // The first cell of a field in a turn refreshes the referred table; later cells reuse that
    // result.
    const CellCheck check =
        checkedNow != cellChecks_.end() ? checkedNow->second : CheckCells(field);
    if (check.reading) {
      out.shown << QStringLiteral("读取 %1…").arg(Q(rule->refTable));
      return out;
    }
    if (!check.read.ok()) {
      out.notes << QStringLiteral("无法读取引用的表：") + FailureText(check.read);
      return out;
    }
    // ResolveRead looks the words up in what was already read, without reading the file.
    references_->ResolveRead(field, text, &found);
  } else if (!nothing && ReadingAside(field)) {
    // Boxes ask for a reading aside only for text that refers to something.
    out.shown << QStringLiteral("读取 %1…").arg(Q(rule->refTable));
    return out;
  } else if (Status resolved = references_->Resolve(field, text, &found); !resolved.ok()) {
    out.notes << QStringLiteral("无法读取引用的表：") + FailureText(resolved);
  }
  // Each word gives one entry. For example, "Sword" matching a record's name shows that record's
  // ID, and "12" shows its name.
  for (const ReferredRecord& r : found) {
    if (!r.found) {
      out.broken = true;
      out.notes << QStringLiteral("“%1”：%2 中没有这条记录")
                       .arg(Q(r.word), TargetName(*references_, *rule));
      // A missing record shows "？" and marks the value broken.
      out.shown << QStringLiteral("？");
    } else {
      // A reference by name shows the record's ID, one by ID its name.
      out.shown << Q(r.word == r.name ? r.id : r.name);
    }
  }
  return out;
}

// Works out and caches a field's cell check for the current turn.
RuleBoxes::CellCheck RuleBoxes::CheckCells(size_t field) {
  // Forgotten once the turn (a paint of the grid, say) is over.
  if (cellChecks_.empty()) {
    // Posted only on the first entry of the turn; it clears the cache once control returns to the
    // event loop.
    QTimer::singleShot(0, this, [this] { cellChecks_.clear(); });
  }
  CellCheck check;
  // A table being read aside is not refreshed; its cells show reading progress.
  check.reading = ReadingAside(field);
  if (!check.reading) check.read = references_->Refresh(field);
  cellChecks_[field] = check;
  return check;
}

bool RuleBoxes::HasRule(size_t field) const { return references_->RuleOf(field) != nullptr; }

// True when the field can show a name beside its value: a reference, enum or flags rule.
bool RuleBoxes::ShowsNames(size_t field) const {
  const FieldRule* rule = references_->RuleOf(field);
  return rule != nullptr &&
         (!rule->refTable.empty() || !rule->enumNames.empty() || !rule->flagNames.empty());
}

RuleBoxes::CellNames RuleBoxes::NamesOfCell(size_t field, const std::string& text) {
  CellNames out;
  if (references_->RuleOf(field) == nullptr) return out;
  const Verdict verdict = Judge(field, text, true);
  out.names = verdict.shown.join(QStringLiteral("、"));
  out.broken = verdict.broken;
  // For example, shown ["？","？"] leaves only the notes in the tip; an empty shown list adds no
  // names line either.
  QStringList tip;
  // The names, unless they only say that none was found: the notes say so.
  if (verdict.shown.count(QStringLiteral("？")) < verdict.shown.size()) tip << out.names;
  tip << verdict.notes;
  out.tip = tip.join(QLatin1Char('\n'));
  return out;
}

// Returns true only when the value is broken and the box has been tinted. Notes alone only extend
// the tooltip.
bool RuleBoxes::ShowRuleCheck(size_t field, bool valueFine) {
  const FieldRule* rule = references_->RuleOf(field);
  if (rule == nullptr) return false;
  QWidget* box = boxes_[field];
  const std::string& text = session_.boxes()[field];
  QStringList notes;
  QStringList shown;  // what the value stands for
  bool broken = false;
  // With no record shown an empty box is no fault.
  const bool blank = !session_.selectedRow() && text.empty();
  // When the value failed its own checks, the rule is not judged and the name label is cleared.
  if (valueFine && !blank) {
    Verdict verdict = Judge(field, text, false);
    notes = std::move(verdict.notes);
    shown = std::move(verdict.shown);
    broken = verdict.broken;
  }
  // Only boxes with a label show names.
  if (QLabel* name = names_[field]) {
    name->setProperty("line", shown.join(QStringLiteral("、")));
    PlaceName(field);
  }
  if (!broken && notes.isEmpty()) return false;
  QString tip = box->toolTip();
  // Notes go after the tooltip the box already has.
  for (const QString& note : notes) tip += QLatin1Char('\n') + note;
  box->setToolTip(tip);
  if (!broken) return false;
  QPalette palette;
  // A fresh palette tints only the base colour with the refused tint.
  palette.setColor(QPalette::Base, BoxTint(BoxCheck::Verdict::Refused));
  box->setPalette(palette);
  return true;
}

void RuleBoxes::PlaceName(size_t field) {
  QLabel* name = names_[field];
  auto* edit = qobject_cast<QLineEdit*>(boxes_[field]);
  if (name == nullptr || edit == nullptr) return;
  // The full line is kept in a dynamic property, so resizing can lay it out and elide it again.
  const QString line = name->property("line").toString();
  if (line.isEmpty()) {
    name->hide();
    name->clear();
    name->setToolTip(QString());
    edit->setTextMargins(0, 0, 0, 0);
    return;
  }
  // At the box's end (before its button, if it has one), never over more
  // than half of it.
  const int room = edit->width() / 2;
  // For example, a 200-pixel box gives room 100, so a 150-pixel line is cut to 100.
  const int width = std::min(room, name->fontMetrics().horizontalAdvance(line) + 4);
  const int trailing = edit->actions().isEmpty() ? 0 : edit->height();
  // A box with a trailing action leaves a square as wide as the box is high. For a 24-pixel-high
  // box: 200 - 100 - 4 - 24 = 72.
  name->setGeometry(edit->width() - width - 4 - trailing, 0, width, edit->height());
  name->setText(name->fontMetrics().elidedText(line, Qt::ElideRight, width));
  name->setToolTip(line);
  // The right text margin stops typed text from running under the label.
  edit->setTextMargins(0, 0, width + 4, 0);
  name->show();
}

bool RuleBoxes::eventFilter(QObject* watched, QEvent* event) {
  const size_t field = FieldOfBox(watched);
  // Objects that are not rule boxes go to the base filter.
  if (field >= boxes_.size()) return QObject::eventFilter(watched, event);
  const FieldRule* rule = references_->RuleOf(field);
  const bool reference = rule != nullptr && !rule->refTable.empty();
  switch (event->type()) {
    case QEvent::Resize:
      PlaceName(field);
      break;
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      // F4 or Alt+Down opens the list, as in a drop-down; enum names win over flags.
      const bool opens = key->key() == Qt::Key_F4 ||
                         (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier));
      if (opens && rule != nullptr && !session_.readOnly()) {
        if (!rule->enumNames.empty()) {
          ShowEnumList(field);
          return true;
        }
        if (!rule->flagNames.empty()) {
          ShowFlagsList(field);
          return true;
        }
      }
      break;
    }
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Ctrl+left-click opens the referred record instead of placing the cursor.
      if (reference && mouse->button() == Qt::LeftButton &&
          (mouse->modifiers() & Qt::ControlModifier)) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
          // The cursor is first moved to the click, so OpenReferenced picks the word clicked in a
          // list.
          edit->setCursorPosition(edit->cursorPositionAt(mouse->position().toPoint()));
        }
        OpenReferenced(field);
        return true;
      }
      break;
    }
    case QEvent::ContextMenu: {
      auto* edit = qobject_cast<QLineEdit*>(watched);
      if (!reference || edit == nullptr) break;
      auto* menuEvent = static_cast<QContextMenuEvent*>(event);
      QMenu* menu = edit->createStandardContextMenu();
      menu->setAttribute(Qt::WA_DeleteOnClose);
      // With an empty menu, first is null and the action and separator are appended.
      QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
      auto* open = new QAction(QStringLiteral("打开引用"), menu);
      open->setObjectName(QStringLiteral("OpenReferenceAction"));
      connect(open, &QAction::triggered, this, [this, field] { OpenReferenced(field); });
      menu->insertAction(first, open);
      menu->insertSeparator(first);
      menu->popup(menuEvent->globalPos());
      return true;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void RuleBoxes::OpenReferenced(size_t field) {
  const FieldRule* rule = references_->RuleOf(field);
  if (rule == nullptr || rule->refTable.empty()) return;
  auto* edit = qobject_cast<QLineEdit*>(boxes_[field]);
  // Resolves the session's box text; the edit is used only for the cursor.
  const std::string text = session_.boxes()[field];
  std::vector<ReferredRecord> found;
  Status resolved = references_->Resolve(field, text, &found);
  if (!resolved.ok()) {
    ShowFailure(messages_, window_, QStringLiteral("无法打开引用"), resolved);
    return;
  }
  // Resolve gives no records for 0 or an empty text.
  if (found.empty()) return;  // 0 or empty: it refers to nothing
  // In a list, the word at the cursor.
  size_t which = 0;
  // Picks the word the cursor is in by counting the words before it.
  if (!rule->separator.empty() && edit != nullptr) {
    const std::string before = edit->text().left(edit->cursorPosition()).toStdString();
    const size_t words = ReferenceWords(before, rule->separator).size();
    // True when the text before the cursor, trailing spaces dropped, ends in the separator; the
    // cursor then stands before the next word.
    const bool between =
        before.size() >= rule->separator.size() &&
        before.find_last_not_of(' ') != std::string::npos &&
        before.substr(0, before.find_last_not_of(' ') + 1).ends_with(rule->separator);
    // Inside a word, the count of words before the cursor includes that word, so its index is one
    // less.
    which = between ? words : (words == 0 ? 0 : words - 1);
    // The clamp keeps the index within the words resolved.
    which = std::min(which, found.size() - 1);
  }
  const ReferredRecord& target = found[which];
  if (!target.found) {
    messages_->Show(window_, MessageKind::Warning, AppTitle(), QStringLiteral("无法打开引用"),
                    QStringLiteral("“%1”：%2 中没有这条记录")
                        .arg(Q(target.word), TargetName(*references_, *rule)));
    return;
  }
  std::string path;
  SchemaPtr schema;
  // The referred table's file and layout are found only once a record is found.
  if (Status s = references_->ReferredFile(field, &path, &schema); !s.ok()) {
    ShowFailure(messages_, window_, QStringLiteral("无法打开引用"), s);
    return;
  }
  // The referred window gets the same rules, so its boxes show names too.
  OpenRecordBeside(window_, messages_, path, schema, target.row, references_->rules());
}

void RuleBoxes::ShowReferrers() {
  const std::optional<int64_t> row = session_.selectedRow();
  if (!row) return;
  // Reads the selected row's raw record into a buffer of one record's size.
  std::vector<uint8_t> record(session_.schema().recordSize);
  if (Status read = session_.ReadRecords(*row, 1, record.data()); !read.ok()) {
    ShowFailure(messages_, window_, QStringLiteral("无法读取第 %1 行记录").arg(*row + 1), read);
    return;
  }
  // The caption's ID is the text of column 0.
  const QString id = Q(ColumnText(session_.schema(), 0, record.data()));
  auto* dialog = new ReferrersDialog(references_->folder(), references_->rules(), session_.schema(),
                                     std::move(record), id, messages_, window_);
  // The dialog deletes itself on close, and its destructor stops the search.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();
  // Started after show, so progress appears in a visible dialog.
  dialog->Start();
}

void OpenRecordBeside(QWidget* editor, MessageSink* messages, const std::string& path,
                      SchemaPtr schema, int64_t row, const Rules& rules) {
  std::unique_ptr<EditSession> session;
  // Referred records are always opened read-only.
  Status opened = EditSession::Open(Env::Default(), *schema, path, Access::ReadOnly, &session);
  if (!opened.ok()) {
    ShowFailure(messages, editor, QStringLiteral("无法打开“%1”").arg(Q(FileNameOf(path))), opened);
    return;
  }
  // An out-of-range row opens the file with no record selected. A failed selection is reported,
  // but the window still opens.
  if (row >= 0 && row < session->rowCount()) {
    if (Status shown = session->Select(row); !shown.ok()) {
      ShowFailure(messages, editor, QStringLiteral("无法读取第 %1 行记录").arg(row + 1), shown);
    }
  }
  auto* window = new RecordEditorWindow(std::move(session), messages, editor);
  window->setAttribute(Qt::WA_DeleteOnClose);
  // A layout read from a file lives as long as the window that shows it.
  QObject::connect(window, &QObject::destroyed, [schema] {});
  // The new window judges its own boxes with the referred file's folder and the same rules.
  window->UseReferences(std::make_unique<FolderReferences>(Env::Default(), FolderOfPath(path),
                                                           window->session().schema(), rules));
  // Beside the editor, on the screen.
  QPoint at = editor->frameGeometry().topRight() + QPoint(8, 0);
  // Placed 8 pixels right of the editor. If that overflows the screen, it moves left inside the
  // screen and 32 pixels down, so its title bar stays apart from the editor's. For example, with a
  // screen right edge of 1919 and a 600-wide window, it moves to x 1319.
  if (const QScreen* screen = editor->screen()) {
    const QRect area = screen->availableGeometry();
    if (at.x() + window->width() > area.right()) {
      at.setX(std::max(area.left(), area.right() - window->width()));
      at.ry() += 32;
    }
  }
  window->move(at);
  window->show();
  window->raise();
  window->activateWindow();
}

void UseRulesFile(RecordEditorWindow* window, const std::string& given, MessageSink* messages) {
  const std::string& table = window->session().path();
  // A window with no file path loads no rules.
  if (table.empty()) return;
  Env* env = Env::Default();
  std::string rulesPath;
  // An empty rulesPath with an ok status means no rules file was found, and nothing is said.
  Status s = FindRulesFile(env, table, given, &rulesPath);
  std::unique_ptr<FolderReferences> refs;
  Status fault;
  if (s.ok() && !rulesPath.empty()) {
    s = FolderReferences::Load(env, table, window->session().schema(), rulesPath, &refs, &fault);
  }
  const QString without = QStringLiteral("编辑器将不按规则文件显示引用的名称和检查取值。");
  // s reports a rules file that couldn't be found or read; fault reports one that was read but has
  // a fault. Either one warns, and the window goes on without rules.
  if (!s.ok()) {
    ShowFailure(messages, window, QStringLiteral("无法读取规则文件"), s, without);
    return;
  }
  if (!fault.ok()) {
    messages->Show(window, MessageKind::Warning, AppTitle(), FailureText(fault), without);
    return;
  }
  // The rules are attached only when both statuses are ok.
  if (refs) window->UseReferences(std::move(refs));
}

}  // namespace tbl::gui
