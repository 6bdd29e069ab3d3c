// "在哪里被引用": the records of a folder's other tables that refer to one
// record, listed as they are found (table, row, ID, name, field). The
// search runs on a thread of its own with a progress bar, so a folder of
// big tables never stops the window; closing the dialog stops it. A
// double-click opens the record read-only beside the editor.
#pragma once

#include <QDialog>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/window/MessageSink.h"
#include "exchange/FolderReferences.h"

class QLabel;
class QProgressBar;
class QThread;
class QTreeWidget;

namespace tbl::gui {

class ReferrersDialog : public QDialog {
  Q_OBJECT
 public:
  // For `record` (whose ID `id` the caption names) of `table` in `folder`.
  ReferrersDialog(std::string folder, Rules rules, const TableSchema& table,
                  std::vector<uint8_t> record, const QString& id, MessageSink* messages,
                  QWidget* editor);
  ~ReferrersDialog() override;

  // Starts the search.
  void Start();
  bool searching() const { return thread_ != nullptr; }

 signals:
  // The search has ended (found all, failed, or was stopped).
  void Finished();

 private:
  void Found(const std::vector<Referrer>& found);
  void Progress(qint64 done, qint64 total);
  void Done(const Status& status);
  void Stop();
  void OpenRow(int index);

  std::string folder_;
  Rules rules_;
  const TableSchema& table_;
  std::vector<uint8_t> record_;
  MessageSink* messages_;
  QWidget* editor_;
  QTreeWidget* list_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* said_ = nullptr;
  QThread* thread_ = nullptr;
  std::shared_ptr<std::atomic<bool>> stop_;
  std::vector<Referrer> referrers_;
};

}  // namespace tbl::gui
