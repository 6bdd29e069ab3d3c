// A file named through a symbolic link is written where the link leads:
// import and export -o replace that file and leave the link a link, as
// add, set and delete (which write in place) already do.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "schemas/Catalogue.h"
#include "support/SkipOnWindows.h"
#include "support/ToolFixtures.h"
#include "support/ToolRun.h"
#include "tablefile/Env.h"
#include "tablefile/Journal.h"
#include "tablefile/TableFile.h"

namespace tbl::test {
namespace {

TEST(Links, WholeFileWritesGoWhereTheLinkLeads) {
  TBL_SKIP_ON_WINDOWS("making a symbolic link on Windows needs a privilege tests do not have");
  const TableSchema& hair = *FindTable("HairColour");
  const Bytes table = EditorWrittenFile(hair, {Boxes(hair, {{"编号", "1"}, {"名称", "新"}})});
  struct Case {
    const char* name;
    std::string target;             // the file the link leads to, inside data/
    std::vector<std::string> args;  // "{L}" is the link, "{T}" the table, "{C}" a CSV of it
    Bytes expected;                 // what the target holds afterwards; empty: the CSV's bytes
  };
  const std::vector<Case> cases = {
      {"import", "HairColour.tbl", {"import", "{L}", "--from", "{C}"}, table},
      {"export -o", "out.csv", {"export", "{T}", "-o", "{L}"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "data");
    std::string target = dir.File("data/" + c.target);
    std::string link = dir.File(c.target);
    std::string tableFile = dir.File("source/HairColour.tbl");
    std::string csv = dir.File("source/in.csv");
    std::filesystem::create_directory(dir.path() / "source");
    WriteFileBytes(tableFile, table);
    ASSERT_EQ(RunTool({"export", tableFile, "-o", csv}).status, 0);
    WriteFileBytes(target, Bytes{'o', 'l', 'd'});
    std::filesystem::create_symlink("data/" + c.target, link);
    std::vector<std::string> args;
    for (const std::string& arg : c.args) {
      args.push_back(arg == "{L}" ? link : arg == "{T}" ? tableFile : arg == "{C}" ? csv : arg);
    }

    ToolResult r = RunTool(args);

    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFileBytes(target), c.expected.empty() ? ReadFileBytes(csv) : c.expected);
  }
}

// A change made through a link journals beside the file the link leads to,
// so that check, readers and writers find that journal by either name.
TEST(Links, TheJournalOfAChangeThroughALinkIsFoundByEitherName) {
  TBL_SKIP_ON_WINDOWS("making a symbolic link on Windows needs a privilege tests do not have");
  const TableSchema& levels = *FindTable("ExperienceBase");
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "data");
  const std::string target = dir.File("data/ExperienceBase.tbl");
  const std::string link = dir.File("ExperienceBase.tbl");
  const Bytes old = EditorWrittenFile(levels, SampleRows(levels, 3));
  WriteFileBytes(target, old);
  std::filesystem::create_symlink("data/ExperienceBase.tbl", link);
  // What a delete of record 0 through the link leaves when it stops half
  // way: its journal, and a record moved over another.
  {
    std::unique_ptr<RawFile> raw;
    ASSERT_TRUE(Env::Default()->OpenFile(link, Access::ReadOnly, &raw).ok());
    ASSERT_TRUE(WriteJournal(Env::Default(), TableFile::JournalOf(Env::Default(), link), *raw,
                             PlanDelete(levels.recordSize, 3, 0))
                    .ok());
  }
  EXPECT_TRUE(std::filesystem::exists(JournalPath(target)));
  Bytes mixed = old;
  std::copy(old.begin() + 4 + levels.recordSize, old.begin() + 4 + 2 * levels.recordSize,
            mixed.begin() + 4);
  WriteFileBytes(target, mixed);

  ToolResult checked = RunTool({"check", target});
  EXPECT_EQ(checked.status, 1);
  EXPECT_NE(checked.out.find(JournalPath(target)), std::string::npos) << checked.out;
  ToolResult listed = RunTool({"list", target});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(ReadFileBytes(target), old);
  EXPECT_FALSE(std::filesystem::exists(JournalPath(target)));
}

}  // namespace
}  // namespace tbl::test
