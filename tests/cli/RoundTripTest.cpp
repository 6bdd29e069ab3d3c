// Exporting a file written by the editor and importing the export gives the
// same file byte for byte, in every table and every format. The export and
// the copy have Chinese names with a space, as users' files do.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "schemas/Catalogue.h"
#include "support/ToolFixtures.h"
#include "support/ToolRun.h"

namespace tbl::test {
namespace {

struct FormatCase {
  const char* name;
  std::vector<std::string> exportArgs;
  std::vector<std::string> importArgs;
  const char* extension;
};

const std::vector<FormatCase>& Formats() {
  static const std::vector<FormatCase> formats = {
      {"csv_utf8_bom", {}, {}, ".csv"},
      {"csv_utf8", {"--encoding", "utf-8"}, {}, ".csv"},
      {"csv_gbk", {"--encoding", "gbk"}, {"--encoding", "gbk"}, ".csv"},
      {"json", {"--format", "json"}, {}, ".json"},
  };
  return formats;
}

class RoundTrip : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(RoundTrip, ExportThenImportGivesTheSameBytes) {
  const TableSchema& schema = *Catalogue()[static_cast<size_t>(std::get<0>(GetParam()))];
  const FormatCase& format = Formats()[static_cast<size_t>(std::get<1>(GetParam()))];
  TempDir dir;
  std::string original = dir.File(schema.fileName);
  Bytes bytes = EditorWrittenFile(schema, SampleRows(schema, 5));
  WriteFileBytes(original, bytes);

  std::string exported = dir.File(std::string("导出 文件") + format.extension);
  std::vector<std::string> args = {"export", original, "-o", exported};
  args.insert(args.end(), format.exportArgs.begin(), format.exportArgs.end());
  ToolResult out = RunTool(args);
  ASSERT_EQ(out.status, 0) << out.err;

  std::string copy = dir.File("中文 副本.tbl");
  args = {"import", copy, "--table", schema.name, "--from", exported};
  args.insert(args.end(), format.importArgs.begin(), format.importArgs.end());
  ToolResult in = RunTool(args);
  ASSERT_EQ(in.status, 0) << in.err;
  EXPECT_EQ(ReadFileBytes(copy), bytes);
}

// Texts holding what CSV must quote (a quote, a comma, a line break) come
// back as they were from every format, GBK included.
TEST(RoundTripQuoting, TextsThatMustBeQuotedComeBack) {
  const TableSchema& schema = *FindTable("CharacterStateBase");
  BoxRows rows = SampleRows(schema, 3);
  rows[0][1] = "说\"好\"";  // a quote alone
  rows[1][1] = "甲,乙";
  rows[2][5] = "\"\r\n\"";
  for (const FormatCase& format : Formats()) {
    SCOPED_TRACE(format.name);
    TempDir dir;
    const std::string original = dir.File(schema.fileName);
    const Bytes bytes = EditorWrittenFile(schema, rows);
    WriteFileBytes(original, bytes);
    const std::string exported = dir.File(std::string("out") + format.extension);
    std::vector<std::string> args = {"export", original, "-o", exported};
    args.insert(args.end(), format.exportArgs.begin(), format.exportArgs.end());
    ASSERT_EQ(RunTool(args).status, 0);
    const std::string copy = dir.File("copy.tbl");
    args = {"import", copy, "--table", schema.name, "--from", exported};
    args.insert(args.end(), format.importArgs.begin(), format.importArgs.end());
    ToolResult in = RunTool(args);
    ASSERT_EQ(in.status, 0) << in.err;
    EXPECT_EQ(ReadFileBytes(copy), bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryTableAndFormat, RoundTrip,
                         ::testing::Combine(::testing::Range(0, 26), ::testing::Range(0, 4)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                           return Catalogue()[static_cast<size_t>(std::get<0>(info.param))]->name +
                                  "_" +
                                  Formats()[static_cast<size_t>(std::get<1>(info.param))].name;
                         });

}  // namespace
}  // namespace tbl::test
