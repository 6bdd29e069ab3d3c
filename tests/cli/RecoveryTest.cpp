// A writer that died part way through a change leaves its journal beside
// the table: check reports it, recover rolls it back, readers roll it back
// before reading (or refuse while a live writer holds the table), and every
// writing command rolls it back before its own change.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "schemas/Catalogue.h"
#include "support/ToolFixtures.h"
#include "support/ToolRun.h"
#include "tablefile/Env.h"
#include "tablefile/Journal.h"
#include "tablefile/RawFile.h"

namespace tbl::test {
namespace {

const TableSchema& Levels() { return *FindTable("ExperienceBase"); }

class RecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = EditorWrittenFile(Levels(), SampleRows(Levels(), 3));
    // What a delete of record 0 that stopped half way leaves: the journal
    // of the old bytes and a table with records moved over each other.
    WriteFileBytes(path_, old_);
    std::filesystem::remove(JournalPath(path_));
    std::unique_ptr<RawFile> raw;
    ASSERT_TRUE(Env::Default()->OpenFile(path_, Access::ReadOnly, &raw).ok());
    ASSERT_TRUE(WriteJournal(Env::Default(), JournalPath(path_), *raw,
                             PlanDelete(Levels().recordSize, 3, 0))
                    .ok());
    mixed_ = old_;
    const size_t r = Levels().recordSize;
    std::copy(old_.begin() + 4 + r, old_.begin() + 4 + 2 * r, mixed_.begin() + 4);
    WriteFileBytes(path_, mixed_);
  }
  bool JournalLeft() const { return std::filesystem::exists(JournalPath(path_)); }

  TempDir dir_;
  std::string path_ = dir_.File("ExperienceBase.tbl");
  Bytes old_;
  Bytes mixed_;
};

TEST_F(RecoveryTest, CheckReportsTheJournalAndReadsNothingThrough) {
  ToolResult r = RunTool({"check", path_});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("tbltool recover"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFileBytes(path_), mixed_);
  EXPECT_TRUE(JournalLeft());
}

TEST_F(RecoveryTest, CommandsRollBackFirst) {
  const size_t r = Levels().recordSize;
  Bytes deleted(old_.begin(), old_.end() - static_cast<std::ptrdiff_t>(r));
  deleted[0] = 2;  // the count after deleting the last of three
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* printed;
    Bytes after;
  } cases[] = {
      {"recover", {"recover", path_}, "恢复完成", old_},
      {"list", {"list", path_}, "0\t", old_},
      {"export", {"export", path_, "--format", "json"}, "\"records\"", old_},
      {"delete", {"delete", path_, "2"}, "删除成功", deleted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ToolResult result = RunTool(c.args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find(c.printed), std::string::npos) << result.out;
    EXPECT_EQ(ReadFileBytes(path_), c.after);
    EXPECT_FALSE(JournalLeft());
  }
  ToolResult again = RunTool({"recover", path_});
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.out.find("没有需要恢复的写入"), std::string::npos) << again.out;
}

// While the writer that left the journal still holds the table (its rollback
// failed), a reader cannot roll back: it refuses and says how to recover.
TEST_F(RecoveryTest, ReadersRefuseWhileTheWriterHoldsTheTable) {
  std::unique_ptr<RawFile> writer;
  ASSERT_TRUE(Env::Default()->OpenFile(path_, Access::ReadWrite, &writer).ok());
  for (const char* command : {"list", "export"}) {
    SCOPED_TRACE(command);
    ToolResult r = RunTool({command, path_});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("tbltool recover " + path_), std::string::npos) << r.err;
  }
  ToolResult recover = RunTool({"recover", path_});
  EXPECT_EQ(recover.status, 1);
  EXPECT_EQ(ReadFileBytes(path_), mixed_);
  ASSERT_TRUE(writer->Close().ok());
  EXPECT_EQ(RunTool({"recover", path_}).status, 0);
  EXPECT_EQ(ReadFileBytes(path_), old_);
}

// The journal SetUp leaves, found where it does not belong: beside a table
// that was deleted and made anew, replaced by another, or beside another
// table. Every command leaves the table and the journal as they are and
// stops with status 3, naming the journal; check reports it; recover
// --discard --yes removes the journal, and the table is then used as it is.
TEST_F(RecoveryTest, AJournalThatDoesNotBelongIsRefusedByEveryCommand) {
  const std::string journal = JournalPath(path_);
  const Bytes other = EditorWrittenFile(Levels(), SampleRows(Levels(), 1));
  const std::string csv = dir_.File("levels.csv");
  {
    // A CSV of one record, exported from a table of its own.
    const std::string one = dir_.File("One.tbl");
    WriteFileBytes(one, other);
    ASSERT_EQ(RunTool({"export", one, "--table", "ExperienceBase", "-o", csv}).status, 0);
  }
  const struct {
    const char* name;
    std::vector<std::string> args;
  } commands[] = {
      {"list", {"list", path_}},          {"show", {"show", path_, "0"}},
      {"export", {"export", path_}},      {"diff", {"diff", path_, path_}},
      {"add", {"add", path_, "等级=1"}},  {"set", {"set", path_, "0", "等级=1"}},
      {"delete", {"delete", path_, "0"}}, {"import", {"import", path_, "--from", csv}},
      {"recover", {"recover", path_}},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command.name);
    SetUp();
    const Bytes journalBytes = ReadFileBytes(journal);
    WriteFileBytes(path_, other);  // another table under the same name
    ToolResult r = RunTool(command.args);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("“" + journal + "”"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("tbltool recover --discard " + path_), std::string::npos) << r.err;
    EXPECT_EQ(ReadFileBytes(path_), other);
    EXPECT_EQ(ReadFileBytes(journal), journalBytes);
  }
  // The table deleted: an import that would make it anew stops as well.
  std::filesystem::remove(PathFromUtf8(path_));
  ToolResult made = RunTool({"import", path_, "--from", csv});
  EXPECT_EQ(made.status, 3) << made.err;
  EXPECT_NE(made.err.find(journal), std::string::npos) << made.err;
  EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(path_)));
  WriteFileBytes(path_, other);

  ToolResult checked = RunTool({"check", path_, "--json"});
  EXPECT_EQ(checked.status, 1);
  EXPECT_NE(checked.out.find("refusedJournal"), std::string::npos) << checked.out;

  ToolResult asked = RunTool({"recover", path_, "--discard"});  // no terminal to ask on
  EXPECT_EQ(asked.status, 2) << asked.err;
  EXPECT_TRUE(JournalLeft());
  ToolResult discarded = RunTool({"recover", path_, "--discard", "--yes"});
  EXPECT_EQ(discarded.status, 0) << discarded.err;
  EXPECT_FALSE(JournalLeft());
  EXPECT_EQ(ReadFileBytes(path_), other);
  EXPECT_EQ(RunTool({"list", path_}).status, 0);
}

// Beside another table, however much longer the journal's table was, the
// journal grows nothing.
TEST_F(RecoveryTest, AJournalBesideAnotherTableChangesNothing) {
  const TableSchema& pets = *FindTable("PetBase");
  const std::string petPath = dir_.File("PetBase.tbl");
  const Bytes pet = EditorWrittenFile(pets, SampleRows(pets, 1));
  WriteFileBytes(petPath, pet);
  std::filesystem::rename(PathFromUtf8(JournalPath(path_)), PathFromUtf8(JournalPath(petPath)));
  for (const char* command : {"list", "check", "add"}) {
    SCOPED_TRACE(command);
    ToolResult r = command == std::string("add") ? RunTool({command, petPath, "名称=x"})
                                                 : RunTool({command, petPath});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(ReadFileBytes(petPath), pet);
    EXPECT_TRUE(std::filesystem::exists(PathFromUtf8(JournalPath(petPath))));
  }
}

}  // namespace
}  // namespace tbl::test
