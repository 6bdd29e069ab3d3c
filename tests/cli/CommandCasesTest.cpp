// The subcommands' output and exit statuses on a small HairColour file, as
// a table of cases: 0 done, 1 failed (file unchanged), 2 wrong usage.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "schemas/Catalogue.h"
#include "support/CaseName.h"
#include "support/ToolFixtures.h"
#include "support/ToolRun.h"

namespace tbl::test {
namespace {

struct Case {
  const char* name;
  std::vector<std::string> args;  // "{F}" stands for the fixture file, "{D}" for its folder
  int status;
  std::string out;  // stdout must equal this, unless it starts with "~" (then: contain the rest)
  std::string err;  // stderr must contain this
};

const std::string kLong(32, 'x');  // one byte more than HairColour's name can hold

// The second name holds a comma and quotes, so the list and JSON rows show how such text is
// written. Every status-2 row expects an empty stdout.
const std::vector<Case> kCases = {
    {"ListPlain", {"list", "{F}"}, 0, "0\t1\t红色\n1\t2\t蓝,\"色\"\n", ""},
    {"ListJson",
     {"list", "{F}", "--json"},
     0,
     "{\n  \"table\": \"HairColour\",\n  \"rows\": [\n    [\"1\",\"红色\"],\n"
     "    [\"2\",\"蓝,\\\"色\\\"\"]\n  ]\n}\n",
     ""},
    {"ShowPlain", {"show", "{F}", "1"}, 0, "编号\t2\n名称\t蓝,\"色\"\n颜色\t-1\n费用\t0\n", ""},
    {"ShowJson", {"show", "{F}", "0", "--json"}, 0, "~\"text\": \"红色\"", ""},
    {"TableOptionOverridesFileName",
     {"list", "{D}/other.tbl", "--table", "haircolour.tbl"},
     2,
     "",
     "不存在"},
    {"UnknownFileNameNamesTheOption", {"list", "{D}/other.tbl"}, 2, "", "--table"},
    {"UnknownTableOption", {"list", "{F}", "--table", "Nope"}, 2, "", "Nope"},
    {"MissingFile", {"show", "{D}/HairStyle.tbl", "0"}, 2, "", "不存在"},
    {"IndexPastTheEnd", {"show", "{F}", "2"}, 2, "", "序号 2 超出范围：文件中有 2 条记录"},
    {"IndexPastEveryNumber",
     {"delete", "{F}", "99999999999999999999"},
     2,
     "",
     "序号 99999999999999999999 超出范围"},
    {"NegativeIndex", {"delete", "{F}", "-1"}, 2, "", "不是非负整数"},
    {"IndexWithSign", {"set", "{F}", "+1", "名称=x"}, 2, "", "不是非负整数"},
    {"UnknownField", {"add", "{F}", "名称=x", "颜料=1"}, 2, "", "颜料"},
    {"FieldNamedTwice", {"add", "{F}", "名称=x", "Edit2=y"}, 2, "", "不止一次"},
    {"AssignmentWithoutEquals", {"add", "{F}", "名称"}, 2, "", "字段=文本"},
    {"SetNeedsAnAssignment", {"set", "{F}", "0"}, 2, "", "用法错误：缺少 FIELD=TEXT"},
    {"UnknownSubcommand", {"frobnicate"}, 2, "", "未知的子命令“frobnicate”"},
    {"NoSubcommand", {}, 2, "", "子命令"},
    {"UnknownOption", {"list", "{F}", "x", "--bogus"}, 2, "", "未知的选项“--bogus”"},
    {"OptionWithoutValue", {"list", "{F}", "--table"}, 2, "", "选项 --table 后面缺少值"},
    {"ExtraArguments", {"delete", "{F}", "0", "1", "2"}, 2, "", "用法错误：多余的参数：1 2"},
    {"UnknownExportFormat", {"export", "{F}", "--format", "xml"}, 2, "", "xml"},
    {"JsonHasNoOtherEncoding",
     {"export", "{F}", "--format", "json", "--encoding", "gbk"},
     2,
     "",
     "JSON"},
    {"ExportOverItself", {"export", "{F}", "-o", "{F}"}, 2, "", "表文件本身"},
    {"ImportFromMissingFile", {"import", "{F}", "--from", "{D}/in.csv"}, 2, "", "不存在"},
    {"SchemaOfUnknownTable", {"schema", "Nope"}, 2, "", "Nope"},
    {"TextTooLong", {"add", "{F}", "名称=" + kLong}, 1, "", "增加失败\n"},
    {"TextNotEncodable", {"set", "{F}", "0", "名称=😀"}, 1, "", "保存失败\n"},
    {"CheckCleanFile", {"check", "{F}"}, 0, "没有发现问题：2 条记录\n", ""},
    {"Version", {"--version"}, 0, "~tbltool ", ""},
    {"Help", {"--help"}, 0, "~用法", ""},
    {"SubcommandHelp", {"import", "--help"}, 0, "~--encoding", ""},
    {"CheckHelpTellsItsOwnExitStatus", {"check", "--help"}, 0, "~1 发现了问题", ""},
};

// gtest prints a case by its name instead of dumping the whole struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CommandCase : public ::testing::TestWithParam<Case> {};

TEST_P(CommandCase, StatusOutputAndFile) {
  const Case& c = GetParam();
  const TableSchema& schema = *FindTable("HairColour");
  TempDir dir;
  std::string file = dir.File("HairColour.tbl");
  // Two records written as the editor writes them, so that a refused command can be checked byte
  // for byte against this fixture.
  Bytes bytes = EditorWrittenFile(
      schema, {Boxes(schema, {{"编号", "1"}, {"名称", "红色"}, {"颜色", "-1"}}),
               Boxes(schema, {{"编号", "2"}, {"名称", "蓝,\"色\""}, {"颜色", "-1"}})});
  WriteFileBytes(file, bytes);
  std::vector<std::string> args;
  // Each argument is copied by value, so the placeholder replacement never touches kCases.
  for (std::string arg : c.args) {
    for (auto [key, value] :
         {std::pair<std::string, std::string>{"{F}", file}, {"{D}", dir.path().string()}}) {
      // Every occurrence is replaced, searching again from the start after each replacement.
      for (size_t at = arg.find(key); at != std::string::npos; at = arg.find(key)) {
        arg.replace(at, key.size(), value);
      }
    }
    args.push_back(arg);
  }

  ToolResult r = RunTool(args);

  EXPECT_EQ(r.status, c.status) << r.err;
  if (!c.out.empty() && c.out[0] == '~') {
    EXPECT_NE(r.out.find(c.out.substr(1)), std::string::npos) << r.out;
  } else {
    EXPECT_EQ(r.out, c.out);
  }
  // An empty expected err always matches, because find("") returns 0.
  EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  if (c.status != 0) {
    EXPECT_EQ(ReadFileBytes(file), bytes) << "a refused command changed the file";
    // A usage error writes one line to stderr. A failure writes two: the failed sentence, such as
    // "增加失败", and a line giving the reason.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), c.status == 2 ? 1 : 2) << r.err;
  }
}

// test::ByName() is the name generator, so each instance is named by its case.
INSTANTIATE_TEST_SUITE_P(Subcommands, CommandCase, ::testing::ValuesIn(kCases),
                         test::ByName());

}  // namespace
}  // namespace tbl::test
