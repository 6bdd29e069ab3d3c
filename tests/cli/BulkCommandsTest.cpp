// tbltool update and replace on a small NpcBase file, as a table of cases:
// which records a --where picks, what each assignment or replacement makes
// of them (the whole file compared with one written by the editor), and
// the refusals, which leave the file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "schemas/Catalogue.h"
#include "support/CaseName.h"
#include "support/ToolFixtures.h"
#include "support/ToolRun.h"

namespace tbl::test {
namespace {

// The schema that every case writes its fixture with and compares the result against.
const TableSchema& Npc() { return *FindTable("NpcBase"); }

// 编号, 名称, 类型, 等级, 生命值 of the fixture's four records.
const std::vector<std::vector<std::string>> kRecords = {
    {"1", "村长", "0", "30", "500"},
    {"2", "野狼", "1", "5", "120"},
    {"3", "山贼头目", "1", "12", "800"},
    {"4", "灰狼王", "2", "9", "300"},
};
// Column names in the same order as each row of kRecords; Edit::field indexes into this list.
const std::vector<std::string> kLabels = {"编号", "名称", "类型", "等级", "生命值"};

// Pairs each record's values with kLabels by position and turns them into the boxes the editor
// writer takes for NpcBase.
BoxRows Rows(const std::vector<std::vector<std::string>>& records) {
  BoxRows rows;
  for (const auto& r : records) {
    std::vector<std::pair<std::string, std::string>> named;
    for (size_t f = 0; f < kLabels.size(); ++f) named.emplace_back(kLabels[f], r[f]);
    rows.push_back(Boxes(Npc(), named));
  }
  return rows;
}

// One cell that differs from the fixture after the command: row into kRecords, field into kLabels,
// and its new text.
struct Edit {
  size_t row;
  size_t field;  // into kLabels
  const char* text;
};

// Status is the expected exit code: 0 for a change or none, 2 for usage errors refused before the
// file is read, and 1 for refusals that name records. An empty err matches any stderr, since
// find("") is 0.
struct Case {
  const char* name;
  std::vector<std::string> args;  // "{F}" stands for the table file
  int status;
  std::vector<Edit> edits;  // what the table holds afterwards, against the fixture
  std::string out;          // stdout, whole
  std::string err = {};     // a part of stderr
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Longer than the 名称 field holds, as the TextTooLong and ReplacementTooLong cases rely on.
const std::string kLong(40, 'x');

// Example traced through ContainsAndLess: 名称 containing 狼 picks rows 1 (野狼, 等级 5) and 3 (灰狼王, 等级
// 9). Both have 等级<10, so +=5 gives 10 and 14. In ResultPastTheKindsRange, 等级>9 picks rows 0 (30)
// and 2 (12) but not row 3 (9). Multiplying by 200000000 gives 6000000000 and 2400000000, both
// past 2147483647, so both rows are named and nothing is written.
const Case kCases[] = {
    // Which records --where picks, and the arithmetic.
    {"ContainsAndLess",
     {"update", "{F}", "--where", "名称~狼 and 等级<10", "等级+=5"},
     0,
     {{1, 3, "10"}, {3, 3, "14"}},
     "已修改 2 条记录的 2 个单元格\n"},
    {"RangeAndProductRounded",
     {"update", "{F}", "--where", "编号=2..3", "生命值*=1.25"},
     0,
     {{1, 4, "150"}, {2, 4, "1000"}},
     "已修改 2 条记录的 2 个单元格\n"},
    {"NotParenthesesOr",
     {"update", "{F}", "--where", "not (类型=1) or 等级>=30", "等级-=1"},
     0,
     {{0, 3, "29"}, {3, 3, "8"}},
     "已修改 2 条记录的 2 个单元格\n"},
    {"KeywordsInAnyCaseAndNotEqual",
     {"update", "{F}", "--where", "类型!=1 AND NOT 编号=1", "等级=50"},
     0,
     {{3, 3, "50"}},
     "已修改 1 条记录的 1 个单元格\n"},
    {"EveryRecordWithoutWhere",
     {"update", "{F}", "名称=无名", "类型=7"},
     0,
     {{0, 1, "无名"}, {1, 1, "无名"}, {2, 1, "无名"}, {3, 1, "无名"},
      {0, 2, "7"}, {1, 2, "7"}, {2, 2, "7"}, {3, 2, "7"}},
     "已修改 4 条记录的 8 个单元格\n"},
    {"QuotedValueWithSpaceAndParenthesis",
     {"update", "{F}", "--where", "名称=\"山贼 (头目)\" or 名称=\"山贼头目\"", "等级=13"},
     0,
     {{2, 3, "13"}},
     "已修改 1 条记录的 1 个单元格\n"},
    {"HexadecimalValue", {"update", "{F}", "--where", "等级=$1E", "等级=1"}, 0, {{0, 3, "1"}},
     "已修改 1 条记录的 1 个单元格\n"},
    {"SameValueChangesNothing",
     {"update", "{F}", "--where", "编号=1", "等级=30"},
     0,
     {},
     "没有需要修改的记录，文件没有改动\n"},
    {"DryRunOnlyCounts",
     {"update", "{F}", "--where", "类型=1", "等级=1", "--dry-run"},
     0,
     {},
     "将修改 2 条记录的 2 个单元格（--dry-run：文件没有改动）\n"},
    {"ReplacePlainText",
     {"replace", "{F}", "--field", "名称", "--from", "狼", "--to", "犬"},
     0,
     {{1, 1, "野犬"}, {3, 1, "灰犬王"}},
     "已修改 2 条记录的 2 个单元格\n"},
    {"ReplaceRegexByCharactersWithWhere",
     {"replace", "{F}", "--field", "名称", "--from", "^(.)(.*)$", "--to", "$2$1", "--regex",
      "--where", "编号<3"},
     0,
     {{0, 1, "长村"}, {1, 1, "狼野"}},
     "已修改 2 条记录的 2 个单元格\n"},
    // Refused before the file is read: usage errors naming the place.
    {"WhereEndsEarly",
     {"update", "{F}", "--where", "等级<10 and", "等级=1"},
     2,
     {},
     "",
     "--where 第 10 列：表达式不完整"},
    {"WhereNamesNoField",
     {"update", "{F}", "--where", "等级<10 or 高度>1", "等级=1"},
     2,
     {},
     "",
     "--where 第 10 列：表 NpcBase 没有字段“高度”"},
    {"WhereOrdersText", {"update", "{F}", "--where", "名称<a", "等级=1"}, 2, {}, "",
     "--where 第 1 列：字段“名称”不是数字"},
    {"WhereUnclosedParenthesis", {"update", "{F}", "--where", "(等级<10", "等级=1"}, 2, {}, "",
     "--where 第 1 列：括号没有配对"},
    {"WhereBadNumber", {"update", "{F}", "--where", "等级<ten", "等级=1"}, 2, {}, "",
     "--where 第 4 列：“ten”不是这个字段能存的数字"},
    {"WhereWordWithoutOperator", {"update", "{F}", "--where", "等级", "等级=1"}, 2, {}, "",
     "--where 第 1 列：“等级”不是"},
    {"TextIntoNumberField", {"update", "{F}", "等级=abc"}, 2, {}, "",
     "“abc”不是这个字段能存的数字"},
    {"ArithmeticOnText", {"update", "{F}", "名称+=1"}, 2, {}, "", "字段“名称”不是数字"},
    {"FractionAddedToInteger", {"update", "{F}", "等级+=1.5"}, 2, {}, "",
     "“1.5”不是这个字段能存的数字"},
    {"TextTooLong", {"update", "{F}", "名称=" + kLong}, 2, {}, "", "放不进这个字段"},
    {"FieldTwice", {"update", "{F}", "等级=1", "等级+=1"}, 2, {}, "", "字段“等级”给出了不止一次"},
    {"RegexThatDoesNotCompile",
     {"replace", "{F}", "--field", "名称", "--from", "(", "--to", "x", "--regex"},
     2,
     {},
     "",
     "正则表达式“(”无法编译"},
    {"ReplaceInNumberField", {"replace", "{F}", "--field", "等级", "--from", "1", "--to", "2"}, 2,
     {}, "", "字段“等级”不是文本字段"},
    // Refused record by record: every record named, nothing written.
    {"ResultPastTheKindsRange",
     {"update", "{F}", "--where", "等级>9", "等级*=200000000"},
     1,
     {},
     "",
     "第 0 行（编号 1）：字段“等级”：结果 6000000000 超出 32 位整数范围\n"
     "第 2 行（编号 3）：字段“等级”：结果 2400000000 超出"},
    {"ReplacementTooLong",
     {"replace", "{F}", "--field", "名称", "--from", "头目", "--to", kLong},
     1,
     {},
     "",
     "第 2 行（编号 3）：字段“名称”：替换后的文本"},
};

class BulkCase : public ::testing::TestWithParam<Case> {};

// Writes the fixture, runs the tool on it, then checks the output, the whole file and the folder.
TEST_P(BulkCase, ChangesThePickedRecordsOrNothing) {
  const Case& c = GetParam();
  TempDir dir;
  const std::string file = dir.File("NpcBase.tbl");
  // The fixture is written as the editor writes it, so an unchanged file must equal it byte for
  // byte.
  const Bytes before = EditorWrittenFile(Npc(), Rows(kRecords));
  WriteFileBytes(file, before);
  std::vector<std::string> args;
  // Each "{F}" word becomes the fixture's path; the other words pass through unchanged.
  for (const std::string& arg : c.args) args.push_back(arg == "{F}" ? file : arg);

  ToolResult r = RunTool(args);

  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_EQ(r.out, c.out);
  EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  // The expected file is the fixture with the case's edits applied and rewritten the same way. A
  // refusal lists no edits, so it must leave the file exactly as it was.
  std::vector<std::vector<std::string>> expected = kRecords;
  for (const Edit& e : c.edits) expected[e.row][e.field] = e.text;
  EXPECT_EQ(ReadFileBytes(file), EditorWrittenFile(Npc(), Rows(expected)));
  // Only the table may be in the folder afterwards: no temporary or journal file left beside it,
  // on success or on refusal.
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1u) << "something was left beside the table";
}

// Each element of kCases becomes one test, printed by its name through PrintTo.
INSTANTIATE_TEST_SUITE_P(Commands, BulkCase, ::testing::ValuesIn(kCases), test::ByName());

}  // namespace
}  // namespace tbl::test
