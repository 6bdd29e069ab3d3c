/*
 * Turns a session Outcome into the lines that the window and tbltool show. OutcomeSentence picks a
 * fixed success or failure phrase by change kind, or builds one from counts for a bulk change.
 * OutcomeReason and OutcomeWarning put failing statuses into words through Describe. BulkWhat
 * supplies the counted part for both bulk results and other changes that carry counts.
 */
#include "words/OutcomeWords.h"

#include "words/Messages.h"
#include "words/Reasons.h"

namespace tbl {

namespace {

std::string_view Succeeded(EditChange change) {
  switch (change) {
    case EditChange::kAdd:
      return kAddSucceeded;
    case EditChange::kSave:
      return kSaveSucceeded;
    case EditChange::kDelete:
      return kDeleteSucceeded;
    case EditChange::kUndo:
      return kUndoSucceeded;
    case EditChange::kRedo:
      return kRedoSucceeded;
    // A successful bulk change has no fixed phrase; OutcomeSentence builds it from the counts, so
    // this gives an empty view.
    case EditChange::kBulk:
      break;
  }
  return {};
}

std::string_view Failed(EditChange change) {
  switch (change) {
    case EditChange::kAdd:
      return kAddFailed;
    case EditChange::kSave:
      return kSaveFailed;
    case EditChange::kDelete:
      return kDeleteFailed;
    case EditChange::kUndo:
      return kUndoFailed;
    case EditChange::kRedo:
      return kRedoFailed;
    case EditChange::kBulk:
      return kBulkFailed;
  }
  return {};
}

}  // namespace

std::string BulkWhat(const BulkCounts& counts) {
  std::string what;
  // The records-and-cells part is dropped only when appended records are all there is. With
  // records 0 and appended 3 this gives "追加 3 条记录". With 2 records, 5 cells and 1 appended it
  // gives "2 条记录的 5 个单元格，追加 1 条记录". With everything zero it still gives the counts part with both
  // counts 0.
  if (counts.records > 0 || counts.appended == 0) {
    what = RecordsAndCells(counts.records, counts.cells);
  }
  if (counts.appended > 0) {
    what += (what.empty() ? "追加 " : "，追加 ") + GroupedCount(counts.appended) + " 条记录";
  }
  return what;
}

std::string OutcomeSentence(const Outcome& outcome) {
  if (!outcome.status.ok()) return std::string(Failed(outcome.change));
  if (outcome.change == EditChange::kBulk) {
    // A bulk outcome with no counts reads as all zero, which gives "已修改 0 条记录的 0 个单元格".
    const BulkCounts counts = outcome.bulk.value_or(BulkCounts{});
    // The prefix follows BulkWhat's choice: "已修改 " goes before the counts part, and a bare "已"
    // goes before an append alone, as in "已追加 3 条记录".
    return (counts.records > 0 || counts.appended == 0 ? "已修改 " : "已") + BulkWhat(counts);
  }
  std::string sentence(Succeeded(outcome.change));
  // Non-bulk changes that carry counts, such as undoing a bulk change, add the counted part after
  // a colon.
  if (outcome.bulk) sentence += "：" + BulkWhat(*outcome.bulk);
  return sentence;
}

std::string OutcomeReason(const Outcome& outcome) {
  std::string reason = Describe(outcome.status);
  // A failed re-read after the failure is added as a second clause, so both causes are shown.
  if (!outcome.relisted.ok()) reason += "；重新读取文件也失败：" + Describe(outcome.relisted);
  return reason;
}

std::string OutcomeWarning(const Outcome& outcome) {
  if (outcome.warning.ok()) return {};
  return "改动已写入，但之后" + Describe(outcome.warning);
}

}  // namespace tbl
