/*
 * Builds the grid's table model over the edit session, decoding each cell on demand from a small
 * least-recently-used cache of pages of records. Sorting and filtering run as a Job: Rebuild
 * creates it, Step advances it a 12 ms slice at a time on a zero-interval timer, keeping each row
 * that passes the condition together with its sort key or text. When every row has been looked at,
 * a filter-only job goes straight to Sorted, while a sort hands its job to a thread of its own
 * whose finish calls Sorted. Sorted swaps the result into order_ under a model reset. Row events
 * clear the cache; list changes and Detach also cancel any running job through Cancel.
 */
#include "editor/window/GridModel.h"

#include <QCollator>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "editor/FieldConversion.h"
#include "editor/RecordBoxes.h"
#include "editor/window/BoxTips.h"
#include "editor/window/FieldFacts.h"
#include "editor/window/RecordListModel.h"
#include "editor/window/RuleBoxes.h"
#include "schemas/FieldKinds.h"
#include "tablefile/LittleEndian.h"

namespace tbl::gui {
namespace {

// A slice of the work of sorting or filtering takes about this long, so
// that the window answers in between.
constexpr qint64 kSliceMilliseconds = 12;
// Records read at a time while working out the order.
constexpr size_t kReadBytes = size_t{1} << 20;
// The cache of records read for the cells shown.
constexpr size_t kPages = 8;
// Each cache page holds as many whole records as fit in this many bytes, and at least one (see the
// constructor).
constexpr size_t kPageBytes = size_t{64} << 10;

bool IsNumber(FieldKind kind) { return IsIntegerKind(kind) || IsFloatKind(kind); }

// A number field's value as a key whose unsigned order is the numbers'
// order (NaNs last).
uint64_t OrderKey(const FieldSpec& field, const uint8_t* record) {
  // Integers are read little-endian at the field's width; an unsigned value is already its own
  // key.
  const uint64_t raw = LoadLittleEndian(record + field.offset, static_cast<int>(field.width));
  constexpr uint64_t kTop = uint64_t{1} << 63;
  if (IsIntegerKind(field.kind)) {
    if (!IsSignedKind(field.kind)) return raw;
    uint64_t extended = raw;
    // Sign extension for widths under 8 bytes: a 2-byte field holding 0xFFFF has bit 15 set, so
    // bits 16 to 63 are filled, giving all ones, which is -1.
    if (field.width < 8 && (raw >> (8 * field.width - 1)) != 0) {
      extended |= ~uint64_t{0} << (8 * field.width);
    }
    // Flipping the top bit maps the signed range onto unsigned order: -1 becomes 0x7FFF...FFFF,
    // just below 0, which becomes 0x8000...0000.
    return extended ^ kTop;
  }
  // A Float32 is widened to double, so both float widths share one key form.
  double value = 0;
  if (field.kind == FieldKind::Float32) {
    value = std::bit_cast<float>(static_cast<uint32_t>(raw));
  } else {
    value = std::bit_cast<double>(raw);
  }
  // Every NaN gets the largest key, so it sorts after all numbers when ascending.
  if (std::isnan(value)) return ~uint64_t{0};
  const auto bits = std::bit_cast<uint64_t>(value);
  // Positive values get the top bit set, lifting them above every negative; negatives are inverted
  // whole, so larger magnitudes give smaller keys. For example +1.0 (0x3FF0...) becomes 0xBFF0...,
  // and -1.0 (0xBFF0...) becomes 0x400F..., which is below it.
  return (bits & kTop) != 0 ? ~bits : bits | kTop;
}

// One filter text as a condition on `field`, in the words of RecordCondition.
QString ConditionOf(const FieldSpec& field, QString text) {
  text = text.trimmed();
  // The field is named by its control name when it has one, otherwise by its label.
  const QString name = QString::fromStdString(field.control.empty() ? field.label : field.control);
  // Two-character operators come first, so "<=5" is read as "<=" and not as "<" followed by "=5".
  static const char* const kOperators[] = {"<=", ">=", "!=", "=", "<", ">"};
  for (const char* op : kOperators) {
    if (text.startsWith(QLatin1String(op))) {
      const QString value = text.mid(static_cast<qsizetype>(std::strlen(op))).trimmed();
      // For example " >= 10 " on field x gives x>="10"; the value is quoted whatever the field's
      // kind.
      return name + QLatin1String(op) + QLatin1Char('"') + value + QLatin1Char('"');
    }
  }
  // A range like "10..20" is passed through unquoted as x=10..20, but only for number fields and
  // only when ".." does not start the text; anything else becomes a contains test, x~"text".
  const qsizetype dots = text.indexOf(QLatin1String(".."));
  if (dots > 0 && IsNumber(field.kind)) return name + QLatin1Char('=') + text;
  return name + QLatin1String("~\"") + text + QLatin1Char('"');
}

}  // namespace

// The work of one sort or filter: what is collected from each record.
struct GridModel::Job {
  // total is fixed when the job starts, and next counts the list rows already looked at. field is
  // -1 for a filter-only job. A number sort fills entries; a text sort fills records and texts in
  // step, so that texts[i] belongs to records[i]. cancelled is set by Cancel.
  int64_t total = 0;
  int64_t next = 0;  // the next of the list's rows to look at
  int field = -1;
  bool ascending = true;
  bool numeric = false;
  const RecordCondition* condition = nullptr;
  std::vector<uint8_t> buffer;
  // Numbers: key and record; texts: the records and their texts.
  struct Entry {
    uint64_t key;
    int32_t record;
  };
  std::vector<Entry> entries;
  std::vector<int32_t> records;
  std::vector<QString> texts;
  std::atomic<bool> cancelled{false};
};

GridModel::GridModel(EditSession& session, RecordListModel* list, QObject* parent)
    : QAbstractTableModel(parent), session_(&session), list_(list) {
  // For example, 100-byte records give 655 records a page; a record over 64 KiB still gets a page
  // of one.
  pageRecords_ =
      std::max<int64_t>(1, static_cast<int64_t>(kPageBytes / session.schema().recordSize));
  // Any row event clears the record cache (see OnRowEvent).
  observer_ = session_->AddRowObserver([this](RowEvent event, int64_t) { OnRowEvent(event); });
  stepper_.setInterval(0);
  connect(&stepper_, &QTimer::timeout, this, &GridModel::Step);
  // Any change to the list's rows makes the grid work its own rows out again.
  connect(list_, &QAbstractItemModel::modelReset, this, &GridModel::ListChanged);
  connect(list_, &QAbstractItemModel::layoutChanged, this, &GridModel::ListChanged);
  connect(list_, &QAbstractItemModel::rowsInserted, this, &GridModel::ListChanged);
  connect(list_, &QAbstractItemModel::rowsRemoved, this, &GridModel::ListChanged);
}

GridModel::~GridModel() {
  // Detach cancels the job and stops observing the session; only then is a sorting thread that is
  // still alive waited for.
  Detach();
  // A sort still running ends first: it holds only its own job, but the
  // program must not end under it.
  if (sorter_) sorter_->wait();
}

void GridModel::Detach() {
  // A second call does nothing; the reset brackets the nulling of session_, so views see no rows
  // once it ends.
  if (session_ == nullptr) return;
  Cancel();
  beginResetModel();
  session_->RemoveRowObserver(observer_);
  session_ = nullptr;
  endResetModel();
}

void GridModel::Cancel() {
  stepper_.stop();
  if (job_) job_->cancelled = true;
  // The sorting thread holds the job until it ends; it is not waited for.
  if (sorter_) disconnect(sorter_, nullptr, this, nullptr);
  if (sortJob_) sortJob_->cancelled = true;
  // Dropping sortJob_ leaves the thread's own shared_ptr as the job's last owner.
  sortJob_.reset();
  job_.reset();
}

void GridModel::OnRowEvent(RowEvent event) {
  // Every event makes cached pages stale; only Changed and ValuesChanged also repaint every cell.
  Forget();
  if (event == RowEvent::Changed || event == RowEvent::ValuesChanged) {
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
  }
}

void GridModel::ListChanged() {
  // order_ holds record numbers worked out from the old rows, so it is dropped, and the grid shows
  // the list's rows until Rebuild's job ends.
  Forget();
  Cancel();
  beginResetModel();
  ordered_ = false;
  order_.clear();
  endResetModel();
  Rebuild();
}

void GridModel::Forget() const {
  for (Page& page : pages_) page.first = -1;
}

void GridModel::SortBy(int field, bool ascending) {
  sortField_ = field;
  ascending_ = ascending;
  Rebuild();
}

// Texts past the last field are ignored and blank ones skipped; the rest are joined with " and ".
// For example {"", "10..20"} with number field 1 named n gives n=10..20. On a parse fault the
// function returns before Cancel, so the running job, the condition and the rows shown all stay as
// they were.
ExpressionFault GridModel::SetFilters(const QStringList& texts) {
  const TableSchema& schema = session_->schema();
  QStringList parts;
  for (qsizetype i = 0; i < texts.size() && i < static_cast<qsizetype>(schema.fields.size()); ++i) {
    if (texts[i].trimmed().isEmpty()) continue;
    parts << ConditionOf(schema.fields[static_cast<size_t>(i)], texts[i]);
  }
  std::unique_ptr<RecordCondition> condition;
  if (!parts.isEmpty()) {
    condition = std::make_unique<RecordCondition>();
    const std::string text = parts.join(QStringLiteral(" and ")).toStdString();
    if (ExpressionFault fault = RecordCondition::Parse(schema, text, condition.get())) return fault;
  }
  Cancel();
  condition_ = std::move(condition);
  Rebuild();
  return {};
}

void GridModel::Rebuild() {
  Cancel();
  if (session_ == nullptr) return;
  // With neither sort nor filter the list's rows are shown directly; a reset is needed only if an
  // order was shown before.
  if (sortField_ < 0 && !condition_) {
    if (ordered_) {
      beginResetModel();
      ordered_ = false;
      order_ = {};
      endResetModel();
    }
    emit Reordered();
    return;
  }
  // A new job is sized by the list's row count at this moment; the numeric choice is made once per
  // job.
  job_ = std::make_unique<Job>();
  job_->total = list_->rowCount();
  job_->field = sortField_;
  job_->ascending = ascending_;
  job_->numeric = sortField_ >= 0 && IsNumber(session_->schema().fields[sortField_].kind);
  job_->condition = condition_.get();
  emit Progress(0, job_->total);
  stepper_.start();
}

void GridModel::Step() {
  if (!job_ || session_ == nullptr) return;
  Job& job = *job_;
  const TableSchema& schema = session_->schema();
  const uint32_t size = schema.recordSize;
  const FieldSpec* field =
      job.field >= 0 ? &schema.fields[static_cast<size_t>(job.field)] : nullptr;
  // take drops each record that fails the condition. A filter keeps only record numbers, a number
  // sort keeps key and record, and a text sort keeps the record with its single-line display text.
  const auto take = [&](int64_t record, const uint8_t* bytes) {
    if (job.condition != nullptr && !job.condition->Matches(bytes)) return;
    const auto r = static_cast<int32_t>(record);
    if (field == nullptr) {
      job.records.push_back(r);
    } else if (job.numeric) {
      job.entries.push_back({OrderKey(*field, bytes), r});
    } else {
      job.records.push_back(r);
      job.texts.push_back(QString::fromStdString(
          DisplayField({field->offset, field->width, field->kind}, bytes, LineMode::SingleLine)));
    }
  };
  QElapsedTimer clock;
  clock.start();
  // With no list filter, row i is record i, so records are read in contiguous chunks of about 1
  // MiB (4096 records of 256 bytes); otherwise each row is mapped through RecordOfRow and read one
  // record at a time.
  const bool inOrder = list_->filter() == nullptr;  // row i is record i
  const auto chunk = static_cast<int64_t>(std::max<size_t>(1, kReadBytes / size));
  // A slice ends after 12 ms; the zero-interval timer brings the next slice once the window has
  // handled its events.
  while (job.next < job.total && clock.elapsed() < kSliceMilliseconds) {
    const int64_t count = inOrder ? std::min(chunk, job.total - job.next) : 1;
    const int64_t first = inOrder ? job.next : list_->RecordOfRow(static_cast<int>(job.next));
    job.buffer.resize(static_cast<size_t>(count) * size);
    if (Status read = session_->ReadRecords(first, count, job.buffer.data()); !read.ok()) {
      // On a read failure the job is dropped, Progress(0, 0) hides the bar, and order_ is left
      // untouched.
      Cancel();
      emit Progress(0, 0);
      emit Failed(read);
      return;
    }
    for (int64_t i = 0; i < count; ++i) take(first + i, job.buffer.data() + i * size);
    job.next += count;
  }
  emit Progress(job.next, job.total);
  if (job.next < job.total) return;
  stepper_.stop();
  // Without a sort field the records are already in the list's order, so the result is taken at
  // once.
  if (field == nullptr) {
    Sorted();
    return;
  }
  // The sort itself runs on a thread of its own; the job is shared with
  // it, so that a cancelled sort ends harmlessly.
  std::shared_ptr<Job> shared(job_.release());
  job_.reset(new Job);  // busy() while sorting
  job_->total = shared->total;
  job_->next = shared->total;
  sortJob_ = shared;
  QThread* thread = QThread::create([shared] {
    Job& j = *shared;
    if (j.numeric) {
      const bool up = j.ascending;
      std::sort(j.entries.begin(), j.entries.end(), [up](const Job::Entry& a, const Job::Entry& b) {
        // Equal keys fall back to record number, so ties keep the file's order.
        if (a.key != b.key) return up ? a.key < b.key : a.key > b.key;
        return a.record < b.record;
      });
      j.records.resize(j.entries.size());
      for (size_t i = 0; i < j.entries.size(); ++i) j.records[i] = j.entries[i].record;
      j.entries = {};
      return;
    }
    // Texts are sorted through an index array, so that records and texts are permuted together.
    // Numeric collation puts "item2" before "item10", and ties are broken by record number.
    QCollator collator{QLocale()};
    collator.setNumericMode(true);
    std::vector<uint32_t> index(j.records.size());
    for (size_t i = 0; i < index.size(); ++i) index[i] = static_cast<uint32_t>(i);
    const bool up = j.ascending;
    std::sort(index.begin(), index.end(), [&](uint32_t a, uint32_t b) {
      const int c = collator.compare(j.texts[a], j.texts[b]);
      if (c != 0) return up ? c < 0 : c > 0;
      return j.records[a] < j.records[b];
    });
    std::vector<int32_t> sorted(index.size());
    for (size_t i = 0; i < index.size(); ++i) sorted[i] = j.records[index[i]];
    j.records = std::move(sorted);
    j.texts = {};
  });
  sorter_ = thread;
  // finished is delivered to the model's thread, so Sorted runs there; deleteLater frees the
  // thread object.
  connect(thread, &QThread::finished, this, &GridModel::Sorted);
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start();
}

void GridModel::Sorted() {
  // With no job (cancelled meanwhile) there is nothing to take. The records come from the shared
  // job after a sort, and from job_ itself after a filter-only job.
  if (!job_) return;
  std::vector<int32_t> records;
  if (sortJob_) {
    records = std::move(sortJob_->records);
    sortJob_.reset();
  } else {
    records = std::move(job_->records);
  }
  job_.reset();
  beginResetModel();
  ordered_ = true;
  order_ = std::move(records);
  // order_ costs 4 bytes a row; this releases the capacity left over from growth.
  order_.shrink_to_fit();
  endResetModel();
  emit Progress(0, 0);
  emit Reordered();
}

int64_t GridModel::RecordOfRow(int row) const {
  if (ordered_) {
    // Rows outside order_ give -1, which callers treat as no record.
    return row >= 0 && static_cast<size_t>(row) < order_.size() ? order_[static_cast<size_t>(row)]
                                                                : -1;
  }
  return list_->RecordOfRow(row);
}

std::optional<int> GridModel::RowOfRecord(int64_t record) const {
  if (!ordered_) return list_->RowOfRecord(record);
  // A linear search over the order; an absent record means a filter hides it.
  const auto it = std::find(order_.begin(), order_.end(), static_cast<int32_t>(record));
  if (it == order_.end()) return std::nullopt;
  return static_cast<int>(it - order_.begin());
}

int GridModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || session_ == nullptr) return 0;
  return ordered_ ? static_cast<int>(order_.size()) : list_->rowCount();
}

int GridModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid() || session_ == nullptr) return 0;
  return static_cast<int>(session_->schema().fields.size());
}

const uint8_t* GridModel::Record(int64_t record) const {
  // Out-of-range records give null. A hit refreshes the page's use stamp from the shared clock_.
  if (session_ == nullptr || record < 0 || record >= session_->rowCount()) return nullptr;
  const uint32_t size = session_->schema().recordSize;
  for (Page& page : pages_) {
    if (page.first >= 0 && record >= page.first && record < page.first + page.count) {
      page.used = ++clock_;
      return page.bytes.data() + static_cast<size_t>(record - page.first) * size;
    }
  }
  // Up to eight pages are created; after that the page with the oldest stamp is reused.
  if (pages_.size() < kPages) pages_.emplace_back();
  Page& page = *std::min_element(pages_.begin(), pages_.end(),
                                 [](const Page& a, const Page& b) { return a.used < b.used; });
  // Pages are aligned to multiples of pageRecords_: with 655 a page, record 1000 loads records 655
  // to 1309, or fewer at the table's end.
  const int64_t first = record - record % pageRecords_;
  const int64_t count = std::min(pageRecords_, session_->rowCount() - first);
  page.bytes.resize(static_cast<size_t>(count) * size);
  // first is cleared before reading, so a failed read leaves the page matching no record.
  page.first = -1;
  if (!session_->ReadRecords(first, count, page.bytes.data()).ok()) return nullptr;
  page.first = first;
  page.count = count;
  page.used = ++clock_;
  return page.bytes.data() + static_cast<size_t>(record - first) * size;
}

std::string GridModel::CellText(int64_t record, size_t field) const {
  const uint8_t* bytes = Record(record);
  // An unreadable record shows as an empty cell.
  if (bytes == nullptr) return {};
  const FieldSpec& box = session_->schema().fields[field];
  return DisplayField({box.offset, box.width, box.kind}, bytes, BoxLineMode(box));
}

void GridModel::UseRules(RuleBoxes* rules) {
  // Only the first non-null rules are taken; later calls are ignored.
  if (rules_ != nullptr || rules == nullptr) return;
  rules_ = rules;
  // A referred table read aside is in: the cells show its names.
  connect(rules, &RuleBoxes::NamesRead, this, [this] {
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
  });
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
  if (session_ == nullptr || !index.isValid()) return {};
  const auto field = static_cast<size_t>(index.column());
  const bool named = rules_ != nullptr && rules_->ShowsNames(field);
  if (role == Qt::TextAlignmentRole) {
    // A value with its name reads from the left, as its box does.
    return IsNumber(session_->schema().fields[field].kind) && !named
               ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
               : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
  }
  // A field with a range or a required value only tints; one with names
  // shows them too.
  const bool ruled = named || (rules_ != nullptr && rules_->HasRule(field));
  const bool plain = role == Qt::DisplayRole || role == Qt::EditRole;
  const bool judged = role == Qt::BackgroundRole || role == Qt::ToolTipRole;
  // Roles other than display and edit return nothing before any record is read, unless the field
  // is ruled (background, tooltip) or named (kNamesRole).
  if (!plain && !(judged && ruled) && !(role == kNamesRole && named)) return {};
  const int64_t record = RecordOfRow(index.row());
  if (record < 0) return {};
  const std::string text = CellText(record, field);
  const QString value = QString::fromStdString(text);
  // Editing always sees the bare value; display shows it bare when the field shows no names.
  if (role == Qt::EditRole || (role == Qt::DisplayRole && !named)) return value;
  const RuleBoxes::CellNames names = rules_->NamesOfCell(field, text);
  switch (role) {
    case kNamesRole:
      return names.names;
    case Qt::BackgroundRole:
      return names.broken ? QVariant(BoxTint(BoxCheck::Verdict::Refused)) : QVariant();
    case Qt::ToolTipRole:
      return names.tip.isEmpty() ? QVariant() : QVariant(names.tip);
    default:
      // DisplayRole for a named field: the value followed by its names.
      return names.names.isEmpty() ? value : value + QLatin1Char(' ') + names.names;
  }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (session_ == nullptr) return {};
  if (orientation == Qt::Vertical) {
    if (role != Qt::DisplayRole) return {};
    // Rows are headed by 1-based record numbers, so the row showing record 0 reads "1".
    return QString::number(RecordOfRow(section) + 1);
  }
  if (section < 0 || section >= columnCount()) return {};
  const FieldSpec& field = session_->schema().fields[static_cast<size_t>(section)];
  if (role == Qt::DisplayRole) return QString::fromStdString(field.name());
  if (role == Qt::ToolTipRole) return FieldToolTip(field);
  return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
  if (!index.isValid() || session_ == nullptr) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  // Cells are editable unless the session is read-only; the delegate, not setData, writes them.
  if (!session_->readOnly()) flags |= Qt::ItemIsEditable;
  return flags;
}

}  // namespace tbl::gui
