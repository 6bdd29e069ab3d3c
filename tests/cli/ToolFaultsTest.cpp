// tbltool's commands run in-process over an Env that fails one system call
// at a time, every call each command makes: a command that reports success
// has written the whole new file; any other outcome leaves the old file as
// it was (or, once the new file has its name, the new file whole). Failing
// to create the new file or to rename it over the old one is exit status 1
// with the reason.
// diff, which writes nothing, ends with exit status 2 at any failing call.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/Tool.h"
#include "schemas/Catalogue.h"
#include "support/CaseName.h"
#include "support/FaultyEnv.h"
#include "support/ToolFixtures.h"
#include "words/Reasons.h"

namespace tbl::test {
namespace {

const TableSchema& Hair() { return *FindTable("HairColour"); }

Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

struct Command {
  const char* name;
  // The arguments after "tbltool", given the table file, the input file
  // and the output file.
  std::function<std::vector<std::string>(const std::string& table, const std::string& in,
                                         const std::string& out)>
      args;
  bool writesOutput;            // the file that changes is `out`, not the table
  bool replacesWhole;           // writes a new file and renames it over the old one
  const char* input = nullptr;  // the input file's text, when not the fixture's CSV
};

void PrintTo(const Command& c, std::ostream* os) { *os << c.name; }

// The names in `dir`, in no particular order.
std::vector<std::string> NamesIn(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ToolFaultsTest : public ::testing::TestWithParam<Command> {
 protected:
  void SetUp() override {
    original_ = EditorWrittenFile(Hair(), {Boxes(Hair(), {{"编号", "1"}, {"名称", "旧"}}),
                                           Boxes(Hair(), {{"编号", "2"}, {"名称", "二"}})});
    if (GetParam().input) csv_ = TextBytes(GetParam().input);
    WriteFileBytes(in_, csv_);
  }
  void Reset() {
    WriteFileBytes(table_, original_);
    WriteFileBytes(out_, oldOut_);
  }
  std::string Changed() const { return GetParam().writesOutput ? out_ : table_; }
  Bytes Old() const { return GetParam().writesOutput ? oldOut_ : original_; }
  std::vector<std::string> Args() const { return GetParam().args(table_, in_, out_); }

  TempDir dir_;
  std::string table_ = dir_.File("HairColour.tbl");
  std::string in_ = dir_.File("in.csv");
  std::string out_ = dir_.File("out.csv");
  Bytes original_;
  Bytes oldOut_ = TextBytes("old\n");
  Bytes csv_ = TextBytes("编号,名称\r\n7,新\r\n8,新二\r\n");
};

TEST_P(ToolFaultsTest, EveryFailingSystemCallLeavesTheOldFileWhole) {
  FaultyEnv env;
  Reset();
  const std::vector<Fault> faults = EveryCallOf(env, [&] {
    InProcessRun clean = RunInProcess(&env, Args());
    ASSERT_EQ(clean.status, 0) << clean.err;
  });
  const Bytes after = ReadFileBytes(Changed());
  ASSERT_NE(after, Old());
  const std::vector<std::string> names = NamesIn(dir_);
  if (GetParam().replacesWhole) {
    auto has = [&](FileCall call) {
      return std::any_of(faults.begin(), faults.end(),
                         [&](const Fault& f) { return f.call == call; });
    };
    EXPECT_TRUE(has(FileCall::Create) && has(FileCall::Rename) && has(FileCall::SyncFolder));
  }
  for (const Fault& fault : faults) {
    SCOPED_TRACE(std::string(FileCallName(fault.call)) + " #" + std::to_string(fault.nth));
    Reset();
    env.Arm(fault);
    InProcessRun run = RunInProcess(&env, Args());
    ASSERT_TRUE(env.struck());
    const Bytes left = ReadFileBytes(Changed());
    if (run.status == 0) {
      EXPECT_EQ(left, after) << "success reported for an incomplete file";
      continue;
    }
    EXPECT_TRUE(left == Old() || left == after) << "the file is neither old nor new";
    EXPECT_EQ(NamesIn(dir_), names) << "a temporary file was left behind";
    if (fault.call == FileCall::Create || fault.call == FileCall::Rename) {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(left, Old());
      EXPECT_NE(run.err.find(Describe(fault.failure)), std::string::npos) << run.err;
    }
  }
  EXPECT_EQ(ReadFileBytes(in_), csv_) << "the input file was touched";
}

// The same calls failing for good, as a disk that stays broken: a command
// either succeeds with the new file, or fails with the old one, or says the
// table needs recovery, and recovering on a healthy system gives the old one.
// No journal and no temporary file stays.
TEST_P(ToolFaultsTest, EveryCallFailingForGoodEndsOldOrNewAfterRecovery) {
  FaultyEnv env;
  Reset();
  std::vector<Fault> faults = EveryCallOf(env, [&] {
    InProcessRun clean = RunInProcess(&env, Args());
    ASSERT_EQ(clean.status, 0) << clean.err;
  });
  const Bytes after = ReadFileBytes(Changed());
  const std::vector<std::string> names = NamesIn(dir_);
  for (Fault fault : faults) {
    fault.persistent = true;
    SCOPED_TRACE(std::string(FileCallName(fault.call)) + " #" + std::to_string(fault.nth) +
                 " for good");
    Reset();
    env.Arm(fault);
    InProcessRun run = RunInProcess(&env, Args());
    env.Disarm();
    const Bytes left = ReadFileBytes(Changed());
    if (run.status == 0) {
      EXPECT_EQ(left, after);
    } else if (run.status == 3) {
      EXPECT_NE(run.err.find("tbltool recover"), std::string::npos) << run.err;
      InProcessRun recovered = RunInProcess(Env::Default(), {"recover", table_});
      EXPECT_EQ(recovered.status, 0) << recovered.err;
      EXPECT_EQ(ReadFileBytes(Changed()), Old());
    } else {
      // 1: failed; 2: the file could not even be looked at, nothing was tried.
      EXPECT_TRUE(run.status == 1 || run.status == 2) << run.status << run.err;
      EXPECT_EQ(left, Old());
      // A journal that never got complete may stay; recovering removes it.
      RunInProcess(Env::Default(), {"recover", table_});
    }
    EXPECT_EQ(NamesIn(dir_), names) << "a journal or temporary file was left behind";
  }
}

// diff writes nothing; any call that fails ends it with status 2 (trouble,
// never 1, which means "different") and one line that says why.
TEST(ToolFaultsDiffTest, EveryFailingSystemCallIsTrouble) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "new");
  const std::string oldFile = dir.File("HairColour.tbl");
  const std::string newFile = dir.File("new/HairColour.tbl");
  WriteFileBytes(oldFile, EditorWrittenFile(Hair(), {Boxes(Hair(), {{"编号", "1"}})}));
  WriteFileBytes(newFile, EditorWrittenFile(Hair(), {Boxes(Hair(), {{"编号", "2"}})}));
  FaultyEnv env;
  const std::vector<Fault> faults = EveryCallOf(env, [&] {
    InProcessRun clean = RunInProcess(&env, {"diff", oldFile, newFile});
    ASSERT_EQ(clean.status, 1) << clean.err;
  });
  ASSERT_FALSE(faults.empty());
  for (const Fault& fault : faults) {
    SCOPED_TRACE(std::string(FileCallName(fault.call)) + " #" + std::to_string(fault.nth));
    env.Arm(fault);
    InProcessRun run = RunInProcess(&env, {"diff", oldFile, newFile});
    ASSERT_TRUE(env.struck());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

// merge writes OUT beside itself and renames it over: any call that fails
// ends it with status 2 and OUT as it was (or, once renamed, the merge),
// no temporary file left; success only with the merge in place.
TEST(ToolFaultsMergeTest, EveryFailingSystemCallLeavesOutOldOrMerged) {
  TempDir dir;
  for (const char* sub : {"base", "ours", "theirs"})
    std::filesystem::create_directory(dir.path() / sub);
  const std::string base = dir.File("base/HairColour.tbl");
  const std::string ours = dir.File("ours/HairColour.tbl");
  const std::string theirs = dir.File("theirs/HairColour.tbl");
  const std::string out = dir.File("out.tbl");
  WriteFileBytes(base, EditorWrittenFile(Hair(), {Boxes(Hair(), {{"编号", "1"}, {"名称", "一"}})}));
  WriteFileBytes(ours, EditorWrittenFile(Hair(), {Boxes(Hair(), {{"编号", "1"}, {"名称", "甲"}})}));
  WriteFileBytes(theirs, EditorWrittenFile(Hair(), {Boxes(Hair(), {{"编号", "1"}, {"名称", "一"}}),
                                                    Boxes(Hair(), {{"编号", "2"}})}));
  const Bytes old = TextBytes("old\n");
  const std::vector<std::string> args = {"merge", base, ours, theirs, "-o", out};
  FaultyEnv env;
  WriteFileBytes(out, old);
  const std::vector<Fault> faults = EveryCallOf(env, [&] {
    InProcessRun clean = RunInProcess(&env, args);
    ASSERT_EQ(clean.status, 0) << clean.err;
  });
  const Bytes merged = ReadFileBytes(out);
  ASSERT_NE(merged, old);
  const std::vector<std::string> names = NamesIn(dir);
  for (const Fault& fault : faults) {
    SCOPED_TRACE(std::string(FileCallName(fault.call)) + " #" + std::to_string(fault.nth));
    WriteFileBytes(out, old);
    env.Arm(fault);
    InProcessRun run = RunInProcess(&env, args);
    ASSERT_TRUE(env.struck());
    const Bytes left = ReadFileBytes(out);
    if (run.status == 0) {
      EXPECT_EQ(left, merged) << "success reported for an incomplete file";
      continue;
    }
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_TRUE(left == old || left == merged) << "the file is neither old nor merged";
    if (fault.call == FileCall::Create || fault.call == FileCall::Rename) {
      EXPECT_EQ(left, old);
    }
    EXPECT_EQ(NamesIn(dir), names) << "a temporary file was left behind";
  }
}

INSTANTIATE_TEST_SUITE_P(
    WritingCommands, ToolFaultsTest,
    ::testing::Values(
        Command{"import",
                [](const std::string& table, const std::string& in, const std::string&) {
                  return std::vector<std::string>{"import", table, "--from", in};
                },
                false, true},
        Command{"export_o",
                [](const std::string& table, const std::string&, const std::string& out) {
                  return std::vector<std::string>{"export", table, "-o", out};
                },
                true, true},
        Command{"add",
                [](const std::string& table, const std::string&, const std::string&) {
                  return std::vector<std::string>{"add", table, "编号=9", "名称=加"};
                },
                false, false},
        Command{"set",
                [](const std::string& table, const std::string&, const std::string&) {
                  return std::vector<std::string>{"set", table, "1", "名称=改"};
                },
                false, false},
        Command{"delete",
                [](const std::string& table, const std::string&, const std::string&) {
                  return std::vector<std::string>{"delete", table, "0"};
                },
                false, false},
        Command{"patch",
                [](const std::string& table, const std::string& in, const std::string&) {
                  return std::vector<std::string>{"patch", table, "--from", in};
                },
                false, true,
                R"({"table": "HairColour",
                    "removed": [{"index": 0, "id": 1, "record": {"编号": 1, "名称": "旧"}}],
                    "changed": [{"oldIndex": 1, "newIndex": 0, "id": 2,
                                 "fields": {"名称": {"old": "二", "new": "改"}}}],
                    "added": [{"index": 1, "id": 9, "record": {"编号": 9, "名称": "加"}}]})"}),
    test::ByName());

}  // namespace
}  // namespace tbl::test
