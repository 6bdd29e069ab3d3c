// The sentences of the faults of layout files, rules files and imports:
// made at the edges from a code and its facts, the same words as always.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/CaseName.h"
#include "tablefile/Status.h"
#include "words/ImportWords.h"
#include "words/Reasons.h"

namespace tbl::test {
namespace {

// Puts the status in the layout-file step under a fixed file name, so every layout sentence below
// must begin with 布局文件 and that name in quotes, before the fault's own words.
Status Layout(Status what) { return std::move(what).In(StatusStep::kLayoutFile, "my.layout.json"); }
// The same for the rules-file step, whose sentences begin with 规则文件 and "r.json".
Status Rules(Status what) { return std::move(what).In(StatusStep::kRulesFile, "r.json"); }

// One case: a name, the status to describe, and the whole sentence Describe must return for it.
struct WordsCase {
  const char* name;
  Status status;
  const char* sentence;
};

// Without this overload gtest would print a failing case's Status as raw bytes; the case name is
// enough to find it.
void PrintTo(const WordsCase& c, std::ostream* os) { *os << c.name; }

class ExchangeWords : public ::testing::TestWithParam<WordsCase> {};

// The full sentence is compared, so any change in wording, punctuation or the order in which facts
// are placed fails the case.
TEST_P(ExchangeWords, SayTheFaultAsBefore) {
  EXPECT_EQ(Describe(GetParam().status), GetParam().sentence);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ExchangeWords,
    ::testing::Values(
        WordsCase{"LayoutNotJson", Layout(Status::Of(StatusCode::kNotJson, {"2", "13"})),
                  "布局文件“my.layout.json”：第 2 行第 13 列：不是有效的 JSON"},
        WordsCase{"LayoutNotJsonAnywhere", Layout(Status::Of(StatusCode::kNotJson, {})),
                  "布局文件“my.layout.json”：不是有效的 JSON"},
        WordsCase{"LayoutTooDeep", Layout(Status::Of(StatusCode::kJsonTooDeep, {"1", "90", "64"})),
                  "布局文件“my.layout.json”：第 1 行第 90 列：嵌套超过 64 层"},
        WordsCase{"LayoutTooLarge",
                  Layout(Status::Of(StatusCode::kLayoutTooLarge, {"", "1100000"})),
                  "布局文件“my.layout.json”：文件过大（1100000 字节，最多 1 MiB）"},
        WordsCase{"LayoutUnreadable",
                  Layout(Status::Of(StatusCode::kLayoutUnreadable, {""})
                             .Because(Status::Failure(StatusCode::kNotFound))),
                  "布局文件“my.layout.json”：无法读取：文件不存在"},
        WordsCase{"LayoutOverlap",
                  Layout(Status::Of(StatusCode::kLayoutOverlap,
                                    {"/fields/1/offset", "/fields/0", "0", "4"})),
                  "布局文件“my.layout.json”：/fields/1/offset：与 /fields/0（偏移 0，宽度 4）重叠"},
        WordsCase{
            "LayoutPastRecord",
            Layout(Status::Of(StatusCode::kLayoutPastRecord, {"/fields/0/width", "6", "4", "8"})),
            "布局文件“my.layout.json”：/fields/0/width：偏移 6 加宽度 4 超出记录大小 8"},
        WordsCase{"LayoutUnknownKind",
                  Layout(Status::Of(StatusCode::kLayoutUnknownKind, {"/fields/0/kind", "int24"})),
                  "布局文件“my.layout.json”：/fields/0/kind：未知的类型“int24”（可用：int8、uint8、"
                  "int16、uint16、int32、uint32、int64、uint64、float32、float64、text、bytes）"},
        WordsCase{"LayoutIntegerOutOfRange",
                  Layout(Status::Of(StatusCode::kLayoutOutOfRange,
                                    {"/fields/0/parseDefault", "uint8", "256"})),
                  "布局文件“my.layout.json”：/fields/0/parseDefault：256 超出 8 位无符号整数范围"},
        WordsCase{"LayoutRealOutOfRange",
                  Layout(Status::Of(StatusCode::kLayoutOutOfRange,
                                    {"/fields/0/parseDefault", "float32"})),
                  "布局文件“my.layout.json”：/fields/0/parseDefault：超出 32 位浮点数范围"},
        WordsCase{"LayoutNotHex",
                  Layout(Status::Of(StatusCode::kLayoutNotHex, {"/fixed/0/value", "3"})),
                  "布局文件“my.layout.json”：/fixed/0/value：应为 3 字节的十六进制数据（6 "
                  "位十六进制数字）"},
        WordsCase{
            "LayoutSameControl",
            Layout(Status::Of(StatusCode::kLayoutSameControl, {"/fields/1/control", "E", "0"})),
            "布局文件“my.layout.json”：/fields/1/control：控件名“E”与 /fields/0 重复"},
        WordsCase{"RulesNotJson", Rules(Status::Of(StatusCode::kNotJson, {"2", "3"})),
                  "规则文件“r.json”：第 2 行第 3 列：不是有效的 JSON"},
        WordsCase{"RulesRootNotObject",
                  Rules(Status::Of(StatusCode::kRulesWrongType, {"", "object"})),
                  "规则文件“r.json”：应是对象"},
        WordsCase{"RulesNotBoolean",
                  Rules(Status::Of(StatusCode::kRulesWrongType, {"/tables/T/unique", "boolean"})),
                  "规则文件“r.json”：/tables/T/unique：应是true 或 false"},
        WordsCase{
            "RulesUnknownField",
            Rules(Status::Of(StatusCode::kRulesUnknownField, {"/tables/T/fields/x", "x", "T"})),
            "规则文件“r.json”：/tables/T/fields/x：表 T 没有字段“x”"},
        WordsCase{"RulesLoop",
                  Rules(Status::Of(StatusCode::kRulesLoop, {"/p", "A.x", "B.y", "A.x"})),
                  "规则文件“r.json”：/p：引用绕成了圈：A.x → B.y → A.x"},
        WordsCase{
            "WideText",
            Status::Of(StatusCode::kWideText, {"UTF-16"}).In(StatusStep::kReadInput, "in.csv"),
            "无法读取文件“in.csv”：文件以 UTF-16 字节顺序标记开头：请另存为 UTF-8 或 GBK "
            "再导入"},
        WordsCase{"JsonSyntaxAnywhere", Status::Of(StatusCode::kJsonSyntax, {"", "", "bad"}),
                  "不是有效的 JSON：bad"},
        WordsCase{"JsonNumberRange", Status::Of(StatusCode::kJsonNumberRange, {"1", "21", "big"}),
                  "不是有效的 JSON：第 1 行第 21 列：数值超出范围（big）"},
        WordsCase{"OtherTable",
                  Status::Of(StatusCode::kImportOtherTable, {"NpcBase", "HairColour"}),
                  "“table”说记录属于表 NpcBase，不是表 HairColour"},
        WordsCase{"TableNotText",
                  Status::Of(StatusCode::kImportOtherTable, {"", "HairColour", "1"}),
                  "“table”说记录属于不是文本的表名，不是表 HairColour"},
        WordsCase{"CutCell", Status::Of(StatusCode::kImportNotOfKind, {"12", "1", "int32", "4"}),
                  "“12…”不是 32 位整数"},
        WordsCase{"NotHexCell", Status::Of(StatusCode::kImportNotOfKind, {"zz", "", "bytes", "4"}),
                  "“zz”不是 4 字节的十六进制数据（每字节两位十六进制数字）"},
        WordsCase{"RecordNotJson", Status::Of(StatusCode::kRecordNotJson, {"7", "invalid UTF-8"}),
                  "记录 7 无法写成 JSON：invalid UTF-8"}),
    test::ByName());

// Each ImportProblem holds a place, a column label and a status. In these cases the sentence names
// the place (row 3, record 0, or just the file, whose index is not shown), adds the column only
// when the label is non-empty, and ends with the status's own words.
TEST(ImportProblemWords, NameThePlaceTheColumnAndWhatIsWrong) {
  // The inner braces of each case give the place's kind and index, then the column label, then the
  // status.
  const struct {
    ImportProblem problem;
    const char* sentence;
  } cases[] = {
      {{{ImportPlace::Kind::kRow, 3}, "颜色", Status::Of(StatusCode::kImportNoField, {"T"})},
       "第 3 行，列“颜色”：表 T 没有这个字段"},
      {{{ImportPlace::Kind::kRecord, 0}, "", Status::Of(StatusCode::kImportNotObject, {})},
       "记录 0：记录应是一个 {\"标签\": \"文本\", …} 对象"},
      {{{ImportPlace::Kind::kFile, 0}, "", Status::Of(StatusCode::kImportOtherTable, {"A", "B"})},
       "文件：“table”说记录属于表 A，不是表 B"},
  };
  // EXPECT_EQ lets the loop go on past a failing case, so every wrong sentence is reported, not
  // just the first.
  for (const auto& c : cases) EXPECT_EQ(DescribeImportProblem(c.problem), c.sentence);
}

}  // namespace
}  // namespace tbl::test
