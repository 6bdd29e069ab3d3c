// A game's data folder kept in a real git repository set up by
// tbltool vcs-setup: git merge of two branches that changed the same NpcBase
// records merges by field, stops on a conflict with it listed and OURS
// left as it was, and git diff and git log -p show records as text.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "schemas/Catalogue.h"
#include "support/TestFiles.h"
#include "support/ToolFixtures.h"
#include "support/ToolRun.h"

namespace tbl::test {
namespace {

const TableSchema& Npc() { return *FindTable("NpcBase"); }

struct Shell {
  int status = -1;
  std::string out;  // stdout and stderr together
};

// Runs `script` with sh in `dir`.
Shell RunShell(const std::string& dir, const std::string& script) {
  // The braces make the one 2>&1 cover every command in the script, so out also holds git's own
  // messages, such as the conflict report; cd first makes each relative path resolve inside dir.
  const std::string command = "cd '" + dir + "' && { " + script + " ; } 2>&1";
  Shell result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, got);
  const int status = pclose(pipe);
  // A shell ended by a signal reports -1, the same as a failed popen.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

class GitRepository : public ::testing::Test {
 protected:
  // Order matters: the repository must exist before vcs-setup is run on it, and the base commit
  // comes last, so both branches in TwoBranches start from it.
  void SetUp() override {
    if (RunShell(Utf8FromPath(dir_.path()), "git --version").status != 0)
      GTEST_SKIP() << "git is not installed";
    Shell s = RunShell(Utf8FromPath(dir_.path()),
                       "git init -q -b main . && git config user.email t@example.com && "
                       "git config user.name t && git config commit.gpgsign false");
    ASSERT_EQ(s.status, 0) << s.out;
    ToolResult r = RunTool({"vcs-setup", Utf8FromPath(dir_.path()), "--program", TBLTOOL_PATH});
    ASSERT_EQ(r.status, 0) << r.err;
    // Row 1 (野狼) is the record every test edits; row 0 stays as it is.
    rows_ = {Boxes(Npc(), {{"编号", "1"}, {"名称", "村长"}, {"等级", "30"}, {"生命值", "500"}}),
             Boxes(Npc(), {{"编号", "2"}, {"名称", "野狼"}, {"等级", "5"}, {"生命值", "120"}})};
    Commit(rows_, "base");
  }

  // Sets each field whose label matches; an unknown label leaves the row as it was.
  void Set(BoxRows& rows, size_t row, const std::string& label, const std::string& text) {
    for (size_t f = 0; f < Npc().fields.size(); ++f) {
      if (Npc().fields[f].label == label) rows[row][f] = text;
    }
  }

  // The message is appended unquoted, so it must be a single word.
  void Commit(const BoxRows& rows, const std::string& message) {
    WriteFileBytes(table_, EditorWrittenFile(Npc(), rows));
    // Git already prefixes "git ", so only the second command needs its own.
    Shell s = Git("add -A && git commit -q -m " + message);
    ASSERT_EQ(s.status, 0) << s.out;
  }

  Shell Git(const std::string& args) { return RunShell(Utf8FromPath(dir_.path()), "git " + args); }

  // Branch "other" changes one field of 野狼, main another (or the same).
  void TwoBranches(const std::string& otherLabel, const std::string& mainLabel) {
    // TwoBranches("生命值", "等级") gives other 生命值=77 and main 等级=88, which merge cleanly; the same
    // label on both sides sets 等级 to 77 on one branch and 88 on the other, which is a conflict.
    ASSERT_EQ(Git("checkout -q -b other").status, 0);
    BoxRows other = rows_;
    Set(other, 1, otherLabel, "77");
    Commit(other, "other");
    ASSERT_EQ(Git("checkout -q main").status, 0);
    BoxRows main = rows_;
    Set(main, 1, mainLabel, "88");
    Commit(main, "main");
  }

  TempDir dir_;
  // Members initialise in declaration order, so dir_ exists before table_ is made from it.
  std::string table_ = dir_.File("NpcBase.tbl");
  BoxRows rows_;
};

TEST_F(GitRepository, BranchesThatChangedDifferentFieldsMerge) {
  TwoBranches("生命值", "等级");
  Shell s = Git("merge -q other -m merged");
  ASSERT_EQ(s.status, 0) << s.out;
  BoxRows both = rows_;
  Set(both, 1, "生命值", "77");
  Set(both, 1, "等级", "88");
  EXPECT_EQ(ReadFileBytes(table_), EditorWrittenFile(Npc(), both));
  // Empty porcelain output means the merge committed and left no stray files.
  EXPECT_EQ(Git("status --porcelain").out, "");
}

TEST_F(GitRepository, BranchesThatChangedOneFieldStopWithTheConflict) {
  TwoBranches("等级", "等级");
  const Bytes ours = ReadFileBytes(table_);
  Shell s = Git("merge -q other -m merged");
  EXPECT_NE(s.status, 0);
  // Shows base → ours / theirs: the base value is 5, main (ours) has 88 and other has 77.
  EXPECT_NE(s.out.find("编号 2 野狼  等级: 5 → 88 / 77"), std::string::npos) << s.out;
  EXPECT_NE(s.out.find("CONFLICT"), std::string::npos) << s.out;
  EXPECT_EQ(ReadFileBytes(table_), ours);
}

TEST_F(GitRepository, DiffAndLogShowRecordsAsText) {
  BoxRows changed = rows_;
  Set(changed, 1, "等级", "6");
  WriteFileBytes(table_, EditorWrittenFile(Npc(), changed));
  Shell diff = Git("diff");
  EXPECT_EQ(diff.status, 0);
  // The leading newline anchors the record at the start of a diff line, right after its - or +
  // mark.
  EXPECT_NE(diff.out.find("\n-2 野狼 | 编号=2 | 名称=野狼 | 类型=0 | 等级=5 |"), std::string::npos)
      << diff.out;
  EXPECT_NE(diff.out.find("\n+2 野狼 | 编号=2 | 名称=野狼 | 类型=0 | 等级=6 |"), std::string::npos);
  EXPECT_EQ(diff.out.find("Binary"), std::string::npos);
  ASSERT_EQ(Git("commit -q -am level").status, 0);
  Shell log = Git("log -p -1");
  EXPECT_NE(log.out.find("\n+2 野狼 | 编号=2 | 名称=野狼 | 类型=0 | 等级=6 |"), std::string::npos)
      << log.out;
}

}  // namespace
}  // namespace tbl::test
