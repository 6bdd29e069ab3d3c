// The sentences for the failures of comparing, patching, merging and
// checking tables and of the command line's words, made from their facts
// as tbltool has always said them.
#include <gtest/gtest.h>

#include <string>

#include "tablefile/Status.h"
#include "words/Reasons.h"

namespace tbl {
namespace {

TEST(ChangeReasonsTest, EachFailureIsSaidFromItsFacts) {
  // One cause shared by the two cases that wrap another failure; Because appends its sentence
  // after the colon.
  const Status full = Status::Failure(StatusCode::kNoSpace);
  struct Case {
    const char* name;
    Status status;
    std::string said;
  };
  // Facts fill the sentence in order; for the length case they are file, length in bytes, table
  // and record size, giving "x.tbl", 7, HonorBase and 8.
  const Case cases[] = {
      {"missing", Status::Of(StatusCode::kFileMissing, {"nope.tbl"}), "文件“nope.tbl”不存在"},
      {"not_a_file", Status::Of(StatusCode::kNotAFile, {"d.tbl"}), "“d.tbl”不是普通文件"},
      {"length", Status::Of(StatusCode::kLengthNotOfTable, {"x.tbl", "7", "HonorBase", "8"}),
       "文件“x.tbl”的长度（7 字节）不合表 HonorBase：记录大小是 8 字节"},
      {"two_tables", Status::Of(StatusCode::kTwoTables, {"a.tbl", "HonorBase", "b.tbl", "NpcBase"}),
       "两个文件不是同一个表：“a.tbl”是 HonorBase，“b.tbl”是 NpcBase"},
      {"not_named", Status::Failure(StatusCode::kTableNotNamed),
       "文件名认不出表，请用 --table 指定表"},
      {"too_many", Status::Failure(StatusCode::kTooManyToCompare), "记录太多，无法比较"},
      {"bytes_outside", Status::Of(StatusCode::kBytesOutsideRecord, {"40", "5", "44"}),
       "偏移 40 处的 5 字节超出了记录（44 字节）"},
      {"in_record", Status::Of(StatusCode::kInRecord, {"3"}).Because(full), "记录 3：磁盘已满"},
      {"in_added_record", Status::Of(StatusCode::kInAddedRecord, {"1"}).Because(full),
       "新增的第 1 条记录：磁盘已满"},
      {"undecided", Status::Of(StatusCode::kUndecidedConflict, {"2"}), "第 2 处冲突还没有选择"},
      {"choice_width", Status::Of(StatusCode::kChoiceWidth, {"2", "4", "3"}),
       "第 2 处冲突是 4 个字节，选的却是 3 个"},
      {"count_shrank", Status::Failure(StatusCode::kCountShrank), "读取记录数时文件变短了"},
      {"not_an_index", Status::Of(StatusCode::kNotAnIndex, {"1x"}), "序号“1x”不是非负整数"},
      {"format", Status::Of(StatusCode::kUnknownFormat, {"xml"}),
       "未知的格式“xml”：只能是 csv 或 json"},
      {"encoding", Status::Of(StatusCode::kUnknownEncoding, {"latin1"}),
       "未知的编码“latin1”：只能是 utf-8-bom、utf-8 或 gbk"},
  };
  // Describe builds each sentence from the code and its facts alone, and the case name is printed
  // with any mismatch.
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(c.status), c.said) << c.name;
  }
}

}  // namespace
}  // namespace tbl
