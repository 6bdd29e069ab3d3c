/*
 * Implements the dialog that searches a folder for records referring to one record, on a thread
 * apart from the window. Start runs FindReferrers in a QThread over copies of the folder, rules,
 * table layout and record. The worker gathers results in a local batch and posts batches, progress
 * counts and the final Status to the dialog as queued calls guarded by a QPointer, so calls
 * reaching a deleted dialog are dropped. Found appends each record to both the tree and
 * referrers_, so a top-level item's index is its index in referrers_ for OpenRow. Stop (also run
 * by the destructor) sets the shared flag and waits for the thread; Done waits too before it
 * reports.
 */
#include "editor/window/ReferrersDialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <chrono>

#include "editor/window/MessageSink.h"
#include "editor/window/RuleBoxes.h"
#include "exchange/RulesFile.h"

namespace tbl::gui {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Found records reach the window at most this often, in one batch.
constexpr auto kBatchEvery = std::chrono::milliseconds(100);

}  // namespace

ReferrersDialog::ReferrersDialog(std::string folder, Rules rules, const TableSchema& table,
                                 std::vector<uint8_t> record, const QString& id,
                                 MessageSink* messages, QWidget* editor)
    : QDialog(editor),
      folder_(std::move(folder)),
      rules_(std::move(rules)),
      table_(table),
      record_(std::move(record)),
      messages_(messages),
      editor_(editor),
      stop_(std::make_shared<std::atomic<bool>>(false)) {
  setObjectName(QStringLiteral("ReferrersDialog"));
  setWindowTitle(QStringLiteral("在哪里被引用：%1 编号 %2").arg(Q(table.name), id));
  auto* layout = new QVBoxLayout(this);
  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("ReferrersList"));
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setHeaderLabels({QStringLiteral("表"), QStringLiteral("行"), QStringLiteral("编号"),
                          QStringLiteral("名称"), QStringLiteral("字段")});
  list_->header()->setStretchLastSection(true);
  layout->addWidget(list_);
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("ReferrersProgress"));
  layout->addWidget(progress_);
  said_ = new QLabel(this);
  said_->setObjectName(QStringLiteral("ReferrersSaid"));
  layout->addWidget(said_);
  auto* close = new QPushButton(QStringLiteral("关  闭"), this);
  // Not auto-default, so Enter in the list doesn't fall to the Close button.
  close->setAutoDefault(false);
  layout->addWidget(close, 0, Qt::AlignRight);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // Tree rows and referrers_ are filled together, so the item's top-level index selects its
  // record.
  connect(list_, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* item) { OpenRow(list_->indexOfTopLevelItem(item)); });
  resize(560, 360);
}

// Waiting here keeps the worker from outliving the dialog it posts to.
ReferrersDialog::~ReferrersDialog() { Stop(); }

void ReferrersDialog::Start() {
  said_->setText(QStringLiteral("正在查找…"));
  // The QPointer becomes null once the dialog is deleted, and each posted call checks it.
  QPointer<ReferrersDialog> self(this);
  auto stop = stop_;
  // The worker has its own copies of what it reads; it hands what it finds
  // to the window's thread in batches.
  thread_ = QThread::create(
      [self, stop, folder = folder_, rules = rules_, table = table_, record = record_] {
        // Touched only on the worker thread; it is handed over by moving it into a posted call.
        std::vector<Referrer> batch;
        auto last = std::chrono::steady_clock::now();
        // With always false, a batch is sent at most once per kBatchEvery. For example, progress
        // reports every 10 ms send one batch about every tenth report.
        auto flush = [&](bool always) {
          const auto now = std::chrono::steady_clock::now();
          if (!always && now - last < kBatchEvery) return;
          last = now;
          if (!batch.empty()) {
            // The batch is moved into the posted lambda. clear() then leaves the moved-from vector
            // empty for the next finds.
            QMetaObject::invokeMethod(
                self,
                [self, found = std::move(batch)] {
                  if (self) self->Found(found);
                },
                Qt::QueuedConnection);
            batch.clear();
          }
        };
        int64_t lastDone = 0;
        int64_t lastTotal = 0;
        Status status = FindReferrers(
            Env::Default(), folder, rules, table, record.data(),
            [&](int64_t done, int64_t total) {
              lastDone = done;
              lastTotal = total;
              flush(false);
              // Progress is posted on every report, unbatched; Progress only resets the bar.
              QMetaObject::invokeMethod(
                  self,
                  [self, done, total] {
                    if (self) self->Progress(done, total);
                  },
                  Qt::QueuedConnection);
              // Returns false once Stop has set the shared flag.
              return !stop->load();
            },
            [&](const Referrer& r) { batch.push_back(r); });
        // The last flush ignores the timer, so every found record is posted ahead of Done.
        flush(true);
        QMetaObject::invokeMethod(
            self,
            [self, status] {
              if (self) self->Done(status);
            },
            Qt::QueuedConnection);
      });
  // The thread deletes itself when it finishes. Stop and Done only wait for it and drop the
  // pointer.
  connect(thread_, &QThread::finished, thread_, &QObject::deleteLater);
  thread_->start();
}

void ReferrersDialog::Stop() {
  if (thread_ == nullptr) return;
  stop_->store(true);
  // Batches and Done already posted may still arrive after this; they reach the dialog only while
  // it exists.
  thread_->wait();
  thread_ = nullptr;
}

void ReferrersDialog::Found(const std::vector<Referrer>& found) {
  for (const Referrer& r : found) {
    // Rows are shown counting from 1.
    auto* item = new QTreeWidgetItem(
        {Q(r.table), QString::number(r.row + 1), Q(r.id), Q(r.name), Q(r.field)});
    // The field's tooltip adds the value that refers.
    item->setToolTip(4, Q(r.field + "：" + r.value));
    list_->addTopLevelItem(item);
    referrers_.push_back(r);
  }
}

void ReferrersDialog::Progress(qint64 done, qint64 total) {
  // The bar counts records; a scale of at most a million keeps it in range.
  const qint64 scale = std::max<qint64>(1, total / 1000000 + 1);
  // For example, a total of 3,500,000 gives a scale of 4 and a range of 875,000; any total below a
  // million gives a scale of 1.
  progress_->setRange(0, static_cast<int>(total / scale));
  progress_->setValue(static_cast<int>(done / scale));
}

void ReferrersDialog::Done(const Status& status) {
  // Done is posted just before the worker returns, so the thread may still be ending; after Stop
  // it is already null.
  if (thread_ != nullptr) {
    thread_->wait();
    thread_ = nullptr;
  }
  progress_->hide();
  if (!status.ok()) {
    said_->setText(QStringLiteral("查找未完成：") + FailureText(status));
  } else if (referrers_.empty()) {
    said_->setText(QStringLiteral("没有记录引用它"));
  } else {
    said_->setText(QStringLiteral("%1 条记录引用它；双击打开").arg(referrers_.size()));
  }
  emit Finished();
}

void ReferrersDialog::OpenRow(int index) {
  if (index < 0 || static_cast<size_t>(index) >= referrers_.size()) return;
  const Referrer& r = referrers_[static_cast<size_t>(index)];
  // The layout is looked up by the referrer's table name in the folder; an unknown table opens
  // nothing.
  SchemaPtr schema = FolderSchemaLookup(Env::Default(), folder_)(r.table);
  if (!schema) return;
  OpenRecordBeside(editor_, messages_, r.path, schema, r.row, rules_);
}

}  // namespace tbl::gui
