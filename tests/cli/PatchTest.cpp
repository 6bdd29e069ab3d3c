// tbltool patch: the output of diff --json carried over to a table. Round
// trips for every table, conflicts with and without --force, and a patch
// that is stopped while writing leaves the table whole, and a change
// another writer makes while patch starts is never lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "schemas/Catalogue.h"
#include "support/CaseName.h"
#include "support/FaultyEnv.h"
#include "support/SkipOnWindows.h"
#include "support/ToolFixtures.h"
#include "support/ToolRun.h"
#include "words/Reasons.h"

namespace tbl::test {
namespace {

std::string CopyOf(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  return to;
}

// The "FIELD=TEXT" words that set every box but the one at offset 0 (the
// ID) to sample record `r`.
std::vector<std::string> Assignments(const TableSchema& schema, int r) {
  std::vector<std::string> words;
  std::vector<std::string> boxes = SampleBoxes(schema, r);
  for (size_t f = 0; f < schema.fields.size(); ++f) {
    if (schema.fields[f].offset != 0) words.push_back(schema.fields[f].control + "=" + boxes[f]);
  }
  return words;
}

void RunOk(const std::vector<std::string>& args) {
  ToolResult r = RunTool(args);
  ASSERT_EQ(r.status, 0) << args[0] << ": " << r.err;
}

class PatchRoundTrip : public ::testing::TestWithParam<int> {};

// NEW is the sample file after a save, a delete and two appends; patching
// a copy of the sample with the differences gives NEW byte for byte.
TEST_P(PatchRoundTrip, PatchingOldWithTheDifferencesGivesNew) {
  const TableSchema& schema = *Catalogue()[static_cast<size_t>(GetParam())];
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "new");
  std::string oldFile =
      CopyOf(std::string(TBL_SAMPLES_DIR) + "/" + schema.fileName, dir.File(schema.fileName));
  std::string newFile = CopyOf(oldFile, dir.File("new/" + schema.fileName));

  std::vector<std::string> set = {"set", newFile, "0"};
  std::vector<std::string> words = Assignments(schema, 3);
  set.insert(set.end(), words.begin(), words.end());
  if (words.empty()) set = {"set", newFile, "0", schema.fields[0].control + "=77"};
  ASSERT_NO_FATAL_FAILURE(RunOk(set));
  ASSERT_NO_FATAL_FAILURE(RunOk({"delete", newFile, "1"}));
  for (int r : {0, 1}) {
    std::vector<std::string> add = {"add", newFile};
    words = Assignments(schema, r);
    add.insert(add.end(), words.begin(), words.end());
    add.push_back(schema.fields[0].control + "=" + std::to_string(900001 + r));
    ASSERT_NO_FATAL_FAILURE(RunOk(add));
  }

  ToolResult diff = RunTool({"diff", oldFile, newFile, "--json"});
  ASSERT_EQ(diff.status, 1) << diff.err;
  std::string changes = dir.File("changes.json");
  WriteFileBytes(changes, Bytes(diff.out.begin(), diff.out.end()));
  ToolResult patch = RunTool({"patch", oldFile, "--from", changes});
  ASSERT_EQ(patch.status, 0) << patch.err;
  EXPECT_EQ(ReadFileBytes(oldFile), ReadFileBytes(newFile));

  ToolResult again = RunTool({"diff", oldFile, newFile});
  EXPECT_EQ(again.status, 0) << again.out;
}

INSTANTIATE_TEST_SUITE_P(EveryTable, PatchRoundTrip, ::testing::Range(0, 26), test::ByTableName());

const TableSchema& Hair() { return *FindTable("HairColour"); }

class PatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir_.path() / "new");
    BoxRows rows;
    for (int i = 1; i <= 30; ++i) {
      rows.push_back(
          Boxes(Hair(), {{"编号", std::to_string(i)}, {"名称", "色" + std::to_string(i)}}));
    }
    WriteFileBytes(old_, EditorWrittenFile(Hair(), rows));
    rows[0][1] = "红色";
    rows[0][3] = "9";
    rows.erase(rows.begin() + 1);
    WriteFileBytes(new_, EditorWrittenFile(Hair(), rows));
    ToolResult diff = RunTool({"diff", old_, new_, "--json"});
    WriteFileBytes(changes_, Bytes(diff.out.begin(), diff.out.end()));
  }

  TempDir dir_;
  std::string old_ = dir_.File("HairColour.tbl");
  std::string new_ = dir_.File("new/HairColour.tbl");
  std::string changes_ = dir_.File("changes.json");
};

TEST_F(PatchTest, ConflictsAreListedAndNothingIsWritten) {
  ASSERT_NO_FATAL_FAILURE(RunOk({"set", old_, "0", "名称=蓝色"}));
  ASSERT_NO_FATAL_FAILURE(RunOk({"delete", old_, "1"}));
  Bytes before = ReadFileBytes(old_);

  ToolResult r = RunTool({"patch", old_, "--from", changes_});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "应用变更失败\n"
            "编号 2：表中已没有这条记录\n"
            "编号 1：字段“名称”应为“色1”，现为“蓝色”\n"
            "共 2 处冲突，文件没有改动（--force 可不顾冲突应用新值）\n");
  EXPECT_EQ(ReadFileBytes(old_), before);
}

TEST_F(PatchTest, ForceAppliesTheNewValuesOverConflicts) {
  ASSERT_NO_FATAL_FAILURE(RunOk({"set", old_, "0", "名称=蓝色", "费用=3"}));
  ASSERT_NO_FATAL_FAILURE(RunOk({"delete", old_, "1"}));

  ToolResult r = RunTool({"patch", old_, "--from", changes_, "--force"});

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "警告：编号 2：表中已没有这条记录\n"
            "警告：编号 1：字段“名称”应为“色1”，现为“蓝色”\n"
            "警告：编号 1：字段“费用”应为“0”，现为“3”\n");
  EXPECT_EQ(ReadFileBytes(old_), ReadFileBytes(new_));
}

TEST_F(PatchTest, AHandWrittenChangeSetByLabelOrControl) {
  std::string json =
      "{\"table\": \"HairColour\", \"changed\": [{\"id\": 3, \"fields\": "
      "{\"Edit3\": {\"old\": 0, \"new\": \"-5\"}}}], "
      "\"added\": [{\"record\": {\"编号\": 31, \"名称\": \"新色\"}}]}";
  WriteFileBytes(changes_, Bytes(json.begin(), json.end()));

  ToolResult r = RunTool({"patch", old_, "--from", changes_});

  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(RunTool({"show", old_, "2"}).out, "编号\t3\n名称\t色3\n颜色\t-5\n费用\t0\n");
  EXPECT_EQ(RunTool({"show", old_, "30"}).out, "编号\t31\n名称\t新色\n颜色\t0\n费用\t0\n");
}

TEST_F(PatchTest, MalformedChangeSetsWriteNothing) {
  struct Bad {
    std::string json;
    std::string reason;
  };
  const std::vector<Bad> bads = {
      {"[", "不是有效的 JSON"},
      {"{\"table\": \"NpcBase\"}", "不是 HairColour"},
      {"{\"removed\": [{\"index\": 0, \"record\": {}}]}", "removed[0]：缺少整数 \"id\""},
      {"{\"changed\": [{\"id\": 1, \"fields\": {\"颜料\": {\"old\": 1, \"new\": 2}}}]}",
       "changed[0]：表 HairColour 没有字段“颜料”"},
      {"{\"changed\": [{\"id\": 1, \"fields\": {\"@40\": {\"old\": \"00\", \"new\": \"0G\"}}}]}",
       "十六进制"},
      {"{\"changed\": [{\"id\": 1, \"fields\": {\"@43\": {\"old\": \"00 00\", \"new\": \"00 "
       "01\"}}}]}",
       "超出了记录"},
      {"{\"added\": [{\"record\": {\"名称\": \"" + std::string(40, 'x') + "\"}}]}", "过长"},
  };
  Bytes before = ReadFileBytes(old_);
  for (const Bad& b : bads) {
    WriteFileBytes(changes_, Bytes(b.json.begin(), b.json.end()));
    ToolResult r = RunTool({"patch", old_, "--from", changes_});
    EXPECT_EQ(r.status, 1) << b.json;
    EXPECT_NE(r.err.find(b.reason), std::string::npos) << r.err;
    EXPECT_EQ(ReadFileBytes(old_), before);
  }
}

// Another writer changes the table after patch has read its change set,
// just before patch opens the table for writing. Patch checks the change
// set against the table as it holds it, so the other writer's change is
// either a conflict or kept, never overwritten by the old values.
TEST_F(PatchTest, AChangeMadeBeforePatchHoldsTheTableIsNeverLost) {
  struct Case {
    const char* name;
    std::vector<std::string> otherWriter;
    int status;
    std::string err;
    std::string shownIndex;  // a record to look at afterwards
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"the same record",
       {"set", old_, "0", "名称=蓝色"},
       1,
       "应用变更失败\n"
       "编号 1：字段“名称”应为“色1”，现为“蓝色”\n"
       "共 1 处冲突，文件没有改动（--force 可不顾冲突应用新值）\n",
       "0",
       "编号\t1\n名称\t蓝色\n颜色\t0\n费用\t0\n"},
      {"another record",
       {"set", old_, "5", "名称=紫色"},
       0,
       "",
       "4",  // record 1 went
       "编号\t6\n名称\t紫色\n颜色\t0\n费用\t0\n"},
  };
  const Bytes original = ReadFileBytes(old_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(old_, original);
    Bytes changedByOther;
    FaultyEnv env;
    env.BeforeOpen(Access::ReadWrite, [&] {
      ToolResult other = RunTool(c.otherWriter);
      EXPECT_EQ(other.status, 0) << other.err;
      changedByOther = ReadFileBytes(old_);
    });

    InProcessRun patch = RunInProcess(&env, {"patch", old_, "--from", changes_});

    EXPECT_EQ(patch.status, c.status);
    EXPECT_EQ(patch.err, c.err);
    if (c.status != 0) {
      EXPECT_EQ(ReadFileBytes(old_), changedByOther);
    }
    ToolResult shown = RunTool({"show", old_, c.shownIndex});
    EXPECT_EQ(shown.out, c.shown) << shown.err;
  }
}

// A table another program is writing is refused, and left as it is.
TEST_F(PatchTest, ATableHeldByAnotherWriterIsRefused) {
  const Bytes before = ReadFileBytes(old_);
  std::unique_ptr<RawFile> held;
  ASSERT_TRUE(Env::Default()->OpenFile(old_, Access::ReadWrite, &held).ok());

  ToolResult r = RunTool({"patch", old_, "--from", changes_});

  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("应用变更失败"), std::string::npos) << r.err;
  held->Close();
  EXPECT_EQ(ReadFileBytes(old_), before);
}

TEST_F(PatchTest, APatchEndedWhileWritingLeavesTheTableWhole) {
  TBL_SKIP_ON_WINDOWS("the tool is ended mid-write by a POSIX shell's ulimit -f");
  Bytes before = ReadFileBytes(old_);  // 1324 bytes: the limit ends the tool while writing

  ToolResult r = RunToolUnderLimit("-f 2", {"patch", old_, "--from", changes_});

  EXPECT_EQ(r.status, -1) << "the tool was to be ended while writing";
  EXPECT_EQ(ReadFileBytes(old_), before);
}

}  // namespace
}  // namespace tbl::test
