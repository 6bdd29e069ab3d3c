// The sentences that say how a change of the editing session went: the
// catalogue's part for the session's outcomes, used by the window and
// tbltool alike. The session reports what it did and why it failed
// (editor/EditSession.h); these turn that into words.
#pragma once

#include <string>

#include "editor/BulkEdit.h"
#include "editor/EditSession.h"

namespace tbl {

// The first line: "增加成功", "保存失败", "已修改 N 条记录的 M 个单元格",
// "撤销成功：N 条记录的 M 个单元格"...
std::string OutcomeSentence(const Outcome& outcome);

// On failure, why: the failure's sentence, and that listing the file again
// failed too when it did. Empty on success.
std::string OutcomeReason(const Outcome& outcome);

// On success with a later step failed: "改动已写入，但之后…". Empty otherwise.
std::string OutcomeWarning(const Outcome& outcome);

// What a change to many records touches: "N 条记录的 M 个单元格", with
// "，追加 K 条记录" (or that alone) for the records it appends.
std::string BulkWhat(const BulkCounts& counts);

}  // namespace tbl
