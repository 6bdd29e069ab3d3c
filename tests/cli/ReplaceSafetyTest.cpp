// What replacing a file must not do: replace a device or a pipe given as
// the output, lose the replaced file's owner, group or mode, leave
// temporary files behind for ever; and what import must report: faults of
// the input with their place, and not more of them than anyone can read.
#ifndef _WIN32  // pipes, devices, owners and modes of POSIX
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "schemas/Catalogue.h"
#include "support/FaultyEnv.h"
#include "support/ToolFixtures.h"
#include "support/ToolRun.h"
#include "tablefile/Env.h"
#include "tablefile/RawFile.h"

namespace tbl::test {
namespace {

const TableSchema& Levels() { return *FindTable("ExperienceBase"); }

class ReplaceSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(table_, EditorWrittenFile(Levels(), SampleRows(Levels(), 2)));
  }
  void WriteText(const std::string& path, const std::string& text) {
    WriteFileBytes(path, Bytes(text.begin(), text.end()));
  }

  TempDir dir_;
  std::string table_ = dir_.File("ExperienceBase.tbl");
};

TEST_F(ReplaceSafetyTest, ExportIntoAPipeOrDeviceWritesIntoIt) {
  const std::string expected = RunTool({"export", table_}).out;
  ASSERT_FALSE(expected.empty());

  ToolResult toNull = RunTool({"export", table_, "-o", "/dev/null"});
  EXPECT_EQ(toNull.status, 0) << toNull.err;
  struct stat st;
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  const std::string fifo = dir_.File("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] {
    std::ifstream in(fifo, std::ios::binary);
    received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  });
  ToolResult toFifo = RunTool({"export", table_, "-o", fifo});
  reader.join();
  EXPECT_EQ(toFifo.status, 0) << toFifo.err;
  EXPECT_EQ(received, expected);
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Writing into a device goes through the door to the system like every
// other file: a step of it that fails is a failed export, and the device
// stays what it was.
TEST_F(ReplaceSafetyTest, AFailingWriteIntoADeviceIsAFailedExport) {
  for (FileCall call : {FileCall::OpenStream, FileCall::WriteAt, FileCall::Sync}) {
    SCOPED_TRACE(FileCallName(call));
    FaultyEnv env(Fault{call, 1});
    InProcessRun run = RunInProcess(&env, {"export", table_, "-o", "/dev/null"});
    EXPECT_TRUE(env.struck());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("/dev/null"), std::string::npos) << run.err;
    struct stat st;
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
  }
}

TEST_F(ReplaceSafetyTest, ReplacedFilesKeepOwnerGroupAndMode) {
  const std::string csv = dir_.File("in.csv");
  WriteText(csv, "等级,所需经验\r\n1,100\r\n");
  const std::string out = dir_.File("out.csv");
  WriteText(out, "old\n");
  const bool root = ::geteuid() == 0;
  for (const std::string& path : {table_, out}) {
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    if (root) {
      ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
    }
  }
  ASSERT_EQ(RunTool({"import", table_, "--from", csv}).status, 0);
  ASSERT_EQ(RunTool({"export", table_, "-o", out}).status, 0);
  for (const std::string& path : {table_, out}) {
    SCOPED_TRACE(path);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
      EXPECT_EQ(st.st_uid, 4321u);
      EXPECT_EQ(st.st_gid, 4322u);
    }
  }
}

// A writer that died left its temporary file; the next write of the table,
// whichever it is, removes it, but never one that a live writer still uses.
TEST_F(ReplaceSafetyTest, StaleTemporaryFilesGoWithTheNextWrite) {
  const std::string stale = dir_.File(".ExperienceBase.tbl.tbltmp-0123456789abcdef");
  const std::string inUse = dir_.File(".ExperienceBase.tbl.tbltmp-fedcba9876543210");
  const std::string other = dir_.File(".Other.tbl.tbltmp-0123456789abcdef");
  const std::string csv = dir_.File("in.csv");
  WriteText(csv, "等级,所需经验\r\n1,100\r\n2,200\r\n");
  const std::vector<std::vector<std::string>> writers = {
      {"import", table_, "--from", csv},
      {"add", table_, "等级=3"},
      {"set", table_, "0", "所需经验=5"},
      {"delete", table_, "1"},
  };
  for (const auto& writer : writers) {
    SCOPED_TRACE(writer[0]);
    for (const std::string& path : {stale, inUse, other}) WriteText(path, "half");
    std::unique_ptr<RawFile> live;
    ASSERT_TRUE(Env::Default()->OpenFile(inUse, Access::ReadWrite, &live).ok());
    bool taken = false;
    ASSERT_TRUE(live->TryLockByte(uint64_t{1} << 62, true, &taken).ok());
    ASSERT_TRUE(taken);
    ToolResult written = RunTool(writer);
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(inUse));
    EXPECT_TRUE(std::filesystem::exists(other));
  }
}

// A table no one may write is not replaced by an import, as a redirect
// would not write it, unless forced.
TEST_F(ReplaceSafetyTest, ImportRefusesATableNoOneMayWriteUnlessForced) {
  const Bytes before = ReadFileBytes(table_);
  const std::string csv = dir_.File("in.csv");
  WriteText(csv, "等级,所需经验\r\n1,100\r\n");
  ASSERT_EQ(::chmod(table_.c_str(), 0444), 0);
  ToolResult refused = RunTool({"import", table_, "--from", csv});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find(table_), std::string::npos) << refused.err;
  EXPECT_EQ(ReadFileBytes(table_), before);
  ToolResult forced = RunTool({"import", table_, "--from", csv, "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_NE(ReadFileBytes(table_), before);
}

// Where export -o writes, by what the target is: standard output as it
// stands (appended to, or between what others write into the same file),
// a regular file replaced whole, one the user may not write refused unless
// forced.
TEST_F(ReplaceSafetyTest, ExportTargets) {
  const std::string expected = RunTool({"export", table_}).out;
  ASSERT_FALSE(expected.empty());
  const std::string out = dir_.File("out.csv");
  const std::string tool = TBLTOOL_PATH;
  const std::string exportToStdout = "'" + tool + "' export '" + table_ + "' -o /dev/stdout";
  const struct {
    const char* name;
    std::string before;  // in `out` first
    std::string shell;   // run with sh -c; empty: run tbltool with `args`
    std::vector<std::string> args;
    int status;
    std::string after;  // in `out` afterwards
  } cases[] = {
      {"-o - is standard output",
       "",
       "'" + tool + "' export '" + table_ + "' -o - > '" + out + "'",
       {},
       0,
       expected},
      {"standard output appended to",
       "head\n",
       exportToStdout + " >> '" + out + "'",
       {},
       0,
       "head\n" + expected},
      {"between two writers of one file",
       "",
       "{ echo a; " + exportToStdout + "; echo b; } > '" + out + "'",
       {},
       0,
       "a\n" + expected + "b\n"},
      {"a larger regular file is replaced", std::string(5000, 'x'), "", {"-o", out}, 0, expected},
      {"a file no one may write is refused", "keep", "", {"-o", out}, 1, "keep"},
      {"unless forced", "keep", "", {"-o", out, "--force"}, 0, expected},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(out);
    WriteText(out, c.before);
    if (std::string(c.name).find("no one") != std::string::npos ||
        std::string(c.name) == "unless forced") {
      ASSERT_EQ(::chmod(out.c_str(), 0444), 0);
    }
    int status = 0;
    if (!c.shell.empty()) {
      const int raw = std::system(c.shell.c_str());
      status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    } else {
      std::vector<std::string> args = {"export", table_};
      args.insert(args.end(), c.args.begin(), c.args.end());
      ToolResult r = RunTool(args);
      status = r.status;
      if (c.status != 0) {
        EXPECT_NE(r.err.find(out), std::string::npos) << r.err;
      }
    }
    EXPECT_EQ(status, c.status);
    const Bytes left = ReadFileBytes(out);
    EXPECT_EQ(std::string(left.begin(), left.end()), c.after);
  }
}

TEST_F(ReplaceSafetyTest, InputFaultsAreProblemsWithTheirPlace) {
  const Bytes before = ReadFileBytes(table_);
  const struct {
    const char* name;
    const char* file;
    std::string text;
    std::vector<std::string> said;
  } cases[] = {
      {"number overflow",
       "in.json",
       "{\"records\":[{\"编号\":1E999}]}",
       {"第 1 行第 19 列", "数值超出范围"}},
      {"broken JSON", "in.json", "{\"records\":[\n{\"编号\": }]}", {"第 2 行"}},
      {"a huge cell",
       "in.csv",
       "等级\r\n" + std::string(1000, '9') + "x\r\n",
       {"“" + std::string(64, '9') + "…”不是 32 位整数"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = dir_.File(c.file);
    WriteText(input, c.text);
    ToolResult r = RunTool({"import", table_, "--from", input});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find("内部错误"), std::string::npos) << r.err;
    for (const std::string& s : c.said) EXPECT_NE(r.err.find(s), std::string::npos) << r.err;
    EXPECT_EQ(ReadFileBytes(table_), before);
  }
}

TEST_F(ReplaceSafetyTest, AtMostAHundredProblemsAreListed) {
  std::string csv = "等级\r\n";
  for (int i = 0; i < 250; ++i) csv += "q" + std::to_string(i) + "\r\n";
  const std::string input = dir_.File("in.csv");
  WriteText(input, csv);
  ToolResult r = RunTool({"import", table_, "--from", input});
  EXPECT_EQ(r.status, 1);
  size_t lines = 0;
  for (char c : r.err) lines += c == '\n';
  EXPECT_EQ(lines, 1u + 100u + 2u) << r.err;  // 导入失败, 100 problems, how many more, total
  EXPECT_NE(r.err.find("还有 150 个问题"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("“q99”"), std::string::npos);
  EXPECT_EQ(r.err.find("“q100”"), std::string::npos);
}

}  // namespace
}  // namespace tbl::test
#endif  // _WIN32
