// add, set and delete on the command line change the file exactly as the
// editing session does with the same boxes, warn about numeric texts that
// fell back to the parse default, and fail cleanly on a file another
// program holds for writing, while the readers still work.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/EditSession.h"
#include "schemas/Catalogue.h"
#include "support/ToolFixtures.h"
#include "support/ToolRun.h"
#include "tablefile/TableFile.h"
#include "words/Reasons.h"

namespace tbl::test {
namespace {

const TableSchema& States() { return *FindTable("CharacterStateBase"); }

// CharacterStateBase: a memo, fixed fields and parse defaults of -1.
Bytes StatesFile() { return EditorWrittenFile(States(), SampleRows(States(), 3)); }

// Runs the same edit through a session on a copy, as the editor would.
Bytes SessionResult(const Bytes& start, const std::function<void(EditSession&)>& edit) {
  TempDir dir;
  std::string path = dir.File("CharacterStateBase.tbl");
  WriteFileBytes(path, start);
  std::unique_ptr<EditSession> session;
  Status opened =
      EditSession::Open(tbl::Env::Default(), States(), path, Access::ReadWrite, &session);
  if (!opened.ok()) ADD_FAILURE() << Describe(opened);
  edit(*session);
  session->Close();
  return ReadFileBytes(path);
}

size_t Field(const std::string& name) {
  for (size_t f = 0; f < States().fields.size(); ++f) {
    if (States().fields[f].label == name) return f;
  }
  throw std::runtime_error("no field " + name);
}

TEST(EditCommands, WriteWhatTheSessionWrites) {
  struct Step {
    std::vector<std::string> args;  // after the file
    const char* printed;
    std::function<void(EditSession&)> edit;
  };
  const std::vector<Step> steps = {
      {{"add", "Edit1=$2A", "说明=第一行\r\n第二行", "未知1=abc"},
       "增加成功\n",
       [](EditSession& s) {
         s.ClearBoxes();
         s.SetBox(Field("编号"), "$2A");
         s.SetBox(Field("说明"), "第一行\r\n第二行");
         s.SetBox(Field("未知1"), "abc");
         s.Add();
       }},
      {{"set", "1", "名称=改过", "Edit6= 9"},
       "保存成功\n",
       [](EditSession& s) {
         s.Select(1);
         s.SetBox(Field("名称"), "改过");
         s.SetBox(Field("未知4"), " 9");
         s.Save();
       }},
      {{"delete", "0"},
       "删除成功\n",
       [](EditSession& s) {
         s.Select(0);
         s.Delete();
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.args[0]);
    TempDir dir;
    std::string file = dir.File("CharacterStateBase.tbl");
    Bytes start = StatesFile();
    WriteFileBytes(file, start);
    std::vector<std::string> args = {step.args[0], file};
    args.insert(args.end(), step.args.begin() + 1, step.args.end());

    ToolResult r = RunTool(args);

    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, step.printed);
    Bytes expected = SessionResult(start, step.edit);
    EXPECT_NE(expected, start);
    EXPECT_EQ(ReadFileBytes(file), expected);
  }
}

TEST(EditCommands, WarnOnlyAboutNamedTextsStoredAsTheParseDefault) {
  TempDir dir;
  std::string file = dir.File("CharacterStateBase.tbl");
  WriteFileBytes(file, StatesFile());

  // 未知1 and 未知2 default to -1; 未知3 to 0. The unnamed empty boxes
  // default too, as in the editor, without a warning.
  ToolResult r = RunTool({"add", file, "未知1=abc", "Edit5=1.5", "编号=7"});

  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "警告：字段“未知1”的文本“abc”不是有效数字，已存为 -1\n"
            "警告：字段“未知3”的文本“1.5”不是有效数字，已存为 0\n");
}

TEST(EditCommands, FileHeldByAnotherWriterFailsAndReadersStillWork) {
  TempDir dir;
  std::string file = dir.File("CharacterStateBase.tbl");
  Bytes bytes = StatesFile();
  WriteFileBytes(file, bytes);
  std::string csv = dir.File("in.csv");
  ASSERT_EQ(RunTool({"export", file, "-o", csv}).status, 0);
  std::unique_ptr<TableFile> held;
  ASSERT_TRUE(
      TableFile::Open(tbl::Env::Default(), file, States().recordSize, Access::ReadWrite, &held)
          .ok());

  struct Writer {
    std::vector<std::string> args;
    const char* sentence;
  };
  for (const Writer& w : std::vector<Writer>{{{"add", file, "编号=9"}, "增加失败\n"},
                                             {{"set", file, "0", "编号=9"}, "保存失败\n"},
                                             {{"delete", file, "0"}, "删除失败\n"},
                                             {{"import", file, "--from", csv}, "导入失败\n"}}) {
    ToolResult r = RunTool(w.args);
    EXPECT_EQ(r.status, 1) << w.args[0];
    EXPECT_EQ(r.err.rfind(w.sentence, 0), 0u) << r.err;
    EXPECT_NE(r.err.find("文件正被其他程序写入"), std::string::npos) << r.err;
  }
  for (const std::vector<std::string>& reader : {std::vector<std::string>{"list", file},
                                                 {"show", file, "2"},
                                                 {"export", file},
                                                 {"check", file}}) {
    ToolResult r = RunTool(reader);
    EXPECT_EQ(r.status, 0) << reader[0] << ": " << r.err;
    EXPECT_FALSE(r.out.empty()) << reader[0];
  }
  held->Close();
  EXPECT_EQ(ReadFileBytes(file), bytes);
}

// A change that is made stays reported as made (exit 0) when stdout cannot
// take the success line, so that a script does not repeat an add; a reader
// whose result is lost has failed.
TEST(EditCommands, LostStdoutDoesNotTurnAMadeChangeIntoAFailure) {
  TempDir dir;
  std::string file = dir.File("CharacterStateBase.tbl");
  std::string csv = dir.File("in.csv");
  Bytes start = StatesFile();
  WriteFileBytes(file, start);
  ASSERT_EQ(RunTool({"export", file, "-o", csv}).status, 0);
  struct Step {
    std::vector<std::string> args;
    int status;
    bool changes;
  };
  for (const Step& step : std::vector<Step>{{{"add", file, "编号=9"}, 0, true},
                                            {{"set", file, "0", "编号=8"}, 0, true},
                                            {{"delete", file, "0"}, 0, true},
                                            {{"import", file, "--from", csv}, 0, true},
                                            {{"list", file}, 1, false}}) {
    SCOPED_TRACE(step.args[0]);
    WriteFileBytes(file, step.args[0] == "import" ? Bytes{0, 0, 0, 0} : start);
    Bytes before = ReadFileBytes(file);

    ToolResult r = RunTool(step.args, Stdout::Refused);

    EXPECT_EQ(r.status, step.status) << r.err;
    EXPECT_NE(r.err.find("写入标准输出失败"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFileBytes(file) != before, step.changes);
  }
}

}  // namespace
}  // namespace tbl::test
