// The catalogue's sentences for the editing core's failures and the
// session's outcomes: the same words the window and tbltool have always
// shown, now made from codes and facts.
#include <gtest/gtest.h>

#include <string>

#include "editor/EditSession.h"
#include "words/OutcomeWords.h"
#include "words/Reasons.h"

namespace tbl {
namespace {

using C = StatusCode;

// Each row pairs a Status built from a code and its string facts with the exact sentence Describe
// must give, and the row's name is streamed into a failure so a mismatch points at its row. For
// the byte case, the fact "195" appears as 0xC3. A field's facts run label, offset, kind, length
// and limit: an empty label makes the sentence name the offset, and the kind "fixed" names a fixed
// field.
TEST(EditWords, FailuresOfTheEditingCore) {
  // The code point arrives in decimal: 128512 is shown as U+1F600. This status is reused below as
  // the cause given to Because, whose sentence then follows the outer status's own words.
  const Status notGbk = Status::Of(C::kNotGbk, {"😀", "128512"});
  const struct {
    const char* name;
    Status status;
    std::string said;
  } cases[] = {
      {"not gbk", notGbk, "字符“😀”(U+1F600)无法用 GBK 编码"},
      {"four hex digits at least", Status::Of(C::kNotGbk, {"\uE000", "57344"}),
       "字符“\uE000”(U+E000)无法用 GBK 编码"},
      {"bad utf-8", Status::Of(C::kBadUtf8, {"195", "4"}),
       "文本含有无效的 UTF-8 字节 0xC3（第 4 字节）"},
      {"no converter", Status::Failure(C::kNoGbkConverter),
       "系统不支持 GBK（代码页 936）转换，无法编码文本"},
      {"field by label", Status::Of(C::kFieldTooLong, {"名称", "4", "", "40", "31"}),
       "字段“名称”过长：40 字节，最多 31 字节"},
      {"field by offset", Status::Of(C::kFieldNotEncodable, {"", "4", ""}).Because(notGbk),
       "偏移 4 处的字段：字符“😀”(U+1F600)无法用 GBK 编码"},
      {"zero in a field", Status::Of(C::kFieldHasZero, {"名称", "4", ""}),
       "字段“名称”含有空字符(U+0000)，无法保存"},
      {"kind unknown", Status::Of(C::kFieldKindUnknown, {"等级", "8", ""}), "字段“等级”的类型未知"},
      {"fixed too long", Status::Of(C::kFieldTooLong, {"", "4", "fixed", "4", "3"}),
       "偏移 4 处的固定字段过长：4 字节，最多 3 字节"},
      {"fixed out of range",
       Status::Of(C::kFixedOutOfRange, {"", "36", "fixed", "4294967296", "int32"}),
       "偏移 36 处的固定字段的常量 4294967296 超出 32 位整数范围"},
      {"fixed not hex", Status::Of(C::kFixedNotHex, {"", "8", "fixed", "0G", "1"}),
       "偏移 8 处的固定字段的常量“0G”不是 1 字节的十六进制数据"},
      {"ranges", Status::Failure(C::kRangesOutOfOrder), "改动的字节范围次序不对"},
      {"rows out of step", Status::Failure(C::kRowsOutOfStep), "文件中的记录数与列表不符"},
      {"no such row", Status::Of(C::kNoSuchRow, {"7"}), "没有第 7 行记录"},
      {"no selection", Status::Failure(C::kNoRecordSelected), "没有选中的记录"},
      {"change moved", Status::Failure(C::kChangeMoved), "改动所涉及的记录已不在原处"},
      {"record gone", Status::Of(C::kRecordGone, {"3"}), "第 3 条记录已不在文件中"},
      {"record moved", Status::Of(C::kRecordMoved, {"3"}), "第 3 条记录已不在原处"},
      {"record no place", Status::Of(C::kRecordNoPlace, {"3"}), "第 3 条记录无法放回原处"},
      {"no free id", Status::Failure(C::kNoFreeId), "没有比最大编号更大的编号可用"},
      {"box not encodable", Status::Failure(C::kBoxNotEncodable).Because(notGbk),
       "字符“😀”(U+1F600)无法用 GBK 编码，无法保存"},
      {"box zero", Status::Failure(C::kBoxHasZero), "含有空字符(U+0000)，无法保存"},
      {"box too long", Status::Of(C::kBoxTooLong, {"8", "7"}), "超出长度：8 字节，最多 7 字节"},
      {"box out of range", Status::Of(C::kBoxOutOfRange, {"uint8", "0", "255", "0"}),
       "超出 uint8 的范围 0～255，将保存为 0"},
      {"box not a number", Status::Of(C::kBoxNotNumber, {"-1"}), "不是有效的数字，将保存为 -1"},
      {"box not hex", Status::Of(C::kBoxNotHex, {"0000"}), "不是有效的十六进制字节，将保存为 0000"},
  };
  // Describe is the only thing checked here, so each row tests the wording alone and not how the
  // status was reached.
  for (const auto& c : cases) EXPECT_EQ(Describe(c.status), c.said) << c.name;
}

// Builds an Outcome from a change kind, an optional failure and optional bulk counts. A default
// Status stands for success, as the "add" and "save" rows expect.
Outcome Of(EditChange change, Status status = {}, std::optional<BulkCounts> bulk = {}) {
  Outcome outcome;
  outcome.change = change;
  outcome.status = std::move(status);
  outcome.bulk = bulk;
  return outcome;
}

// The sentence and the reason are checked apart: a success has an empty reason, while a failure
// gives "…失败" and puts the cause's words in the reason.
TEST(EditWords, OutcomesOfTheSession) {
  const Status full = Status::Failure(C::kNoSpace);
  // The save failed, and reading the file again failed too; the reason joins both causes with a
  // semicolon.
  Outcome relisted = Of(EditChange::kSave, full);
  relisted.relisted = Status::Failure(C::kShortRead);
  const struct {
    const char* name;
    Outcome outcome;
    std::string sentence;
    std::string reason;
  } cases[] = {
      {"add", Of(EditChange::kAdd), "增加成功", ""},
      {"save", Of(EditChange::kSave), "保存成功", ""},
      {"delete failed", Of(EditChange::kDelete, full), "删除失败", "磁盘已满"},
      {"undo", Of(EditChange::kUndo), "撤销成功", ""},
      {"redo failed", Of(EditChange::kRedo, full), "重做失败", "磁盘已满"},
      {"undo of many", Of(EditChange::kUndo, {}, BulkCounts{1, 2, 2}),
       "撤销成功：1 条记录的 2 个单元格，追加 2 条记录", ""},
      {"change of many", Of(EditChange::kBulk, {}, BulkCounts{1234, 5000, 0}),
       "已修改 1,234 条记录的 5,000 个单元格", ""},
      {"appended only", Of(EditChange::kBulk, {}, BulkCounts{0, 0, 3}), "已追加 3 条记录", ""},
      {"change of many failed", Of(EditChange::kBulk, full, BulkCounts{1, 1, 0}), "修改失败",
       "磁盘已满"},
      {"listing again failed too", relisted, "保存失败",
       "磁盘已满；重新读取文件也失败：文件比预期的短，读取不完整"},
  };
  // In the bulk rows the counts group thousands, so 1234 reads "1,234", and a zero count leaves
  // out its clause. For {0, 0, 3} only the appended records are named.
  for (const auto& c : cases) {
    EXPECT_EQ(OutcomeSentence(c.outcome), c.sentence) << c.name;
    EXPECT_EQ(OutcomeReason(c.outcome), c.reason) << c.name;
  }
  Outcome warned = Of(EditChange::kAdd);
  // In attaches the step and the path, and the warning names both after saying the change itself
  // was written.
  warned.warning = Status::Failure(C::kNoAccess).In(StatusStep::kWriteFile, "t.tbl");
  EXPECT_EQ(OutcomeWarning(warned), "改动已写入，但之后写入文件“t.tbl”失败：没有访问权限");
  // An outcome with no warning yields an empty string rather than a sentence.
  EXPECT_EQ(OutcomeWarning(Of(EditChange::kAdd)), "");
}

}  // namespace
}  // namespace tbl
