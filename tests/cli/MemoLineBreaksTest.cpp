// A memo's line breaks that come from outside as LF alone (a spreadsheet's
// cell, a script's "\n") are stored as the CR LF that the editor's memo
// box writes. A GBK CSV carries the table's own bytes, so a LF there stays
// the byte it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schemas/Catalogue.h"
#include "support/ToolFixtures.h"
#include "support/ToolRun.h"

namespace tbl::test {
namespace {

const TableSchema& States() { return *FindTable("CharacterStateBase"); }

TEST(MemoLineBreaks, LfAloneFromOutsideIsTheMemosLineBreak) {
  struct Case {
    const char* name;
    const char* inFile;  // written with `in`; empty for a command without input
    std::string in;
    std::vector<std::string> args;  // after the table file
    std::string stored;             // what the memo 说明 holds afterwards, as box text
  };
  const std::vector<Case> cases = {
      {"csv utf-8", "in.csv", "编号,说明\n1,\"一\n二\r\n三\n\"\n", {}, "一\r\n二\r\n三\r\n"},
      {"json",
       "in.json",
       R"({"records": [{"编号": "1", "说明": "一\n二\r\n三\n"}]})",
       {},
       "一\r\n二\r\n三\r\n"},
      {"gbk csv keeps the byte",
       "in.csv",
       "Edit1,Memo1\r\n1,\"\xD2\xBB\n\xB6\xFE\"\r\n",
       {"--encoding", "gbk"},
       "一\xEF\x9C\x8A二"},
      {"set argument", "", "", {"set", "0", "说明=一\n二\r\n三\n"}, "一\r\n二\r\n三\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string table = dir.File("CharacterStateBase.tbl");
    WriteFileBytes(table, EditorWrittenFile(States(), {Boxes(States(), {{"编号", "1"}})}));
    std::vector<std::string> args;
    if (*c.inFile) {
      std::string in = dir.File(c.inFile);
      WriteFileBytes(in, Bytes(c.in.begin(), c.in.end()));
      args = {"import", table, "--from", in};
      args.insert(args.end(), c.args.begin(), c.args.end());
    } else {
      args = {c.args[0], table};
      args.insert(args.end(), c.args.begin() + 1, c.args.end());
    }

    ToolResult r = RunTool(args);

    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFileBytes(table),
              EditorWrittenFile(States(), {Boxes(States(), {{"编号", "1"}, {"说明", c.stored}})}));
  }
}

}  // namespace
}  // namespace tbl::test
