// Windows: a file that another program holds open without letting others
// delete or rename it cannot be replaced. import and export -o then fail
// with exit status 1 and a reason, and the held file keeps its old bytes.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "schemas/Catalogue.h"
#include "support/ToolFixtures.h"
#include "support/ToolRun.h"

namespace tbl::test {
namespace {

// Holds `path` open for reading as a viewer would, sharing reading only.
class HeldByAnotherProgram {
 public:
  explicit HeldByAnotherProgram(const std::string& path)
      : handle_(CreateFileW(PathFromUtf8(path).wstring().c_str(), GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldByAnotherProgram() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HeldByAnotherProgram(const HeldByAnotherProgram&) = delete;
  HeldByAnotherProgram& operator=(const HeldByAnotherProgram&) = delete;
  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

TEST(HeldFile, WholeFileWritesRefuseAHeldFileAndLeaveItWhole) {
  const TableSchema& hair = *FindTable("HairColour");
  const Bytes table = EditorWrittenFile(hair, {Boxes(hair, {{"编号", "1"}, {"名称", "旧"}})});
  TempDir dir;
  const std::string tableFile = dir.File("表/HairColour.tbl");
  const std::string csv = dir.File("表/导出.csv");
  CreateDirectoryW(PathFromUtf8(dir.File("表")).wstring().c_str(), nullptr);
  WriteFileBytes(tableFile, table);
  ASSERT_EQ(RunTool({"export", tableFile, "-o", csv}).status, 0);
  const Bytes csvBytes = ReadFileBytes(csv);

  struct Case {
    const char* name;
    std::string held;
    std::vector<std::string> args;
    const char* sentence;
  };
  const Case cases[] = {
      {"import", tableFile, {"import", tableFile, "--from", csv}, "导入失败\n"},
      // Refused when the target is opened for writing, as a redirect opens it.
      {"export -o", csv, {"export", tableFile, "-o", csv}, "无法打开文件“"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes before = ReadFileBytes(c.held);
    HeldByAnotherProgram holder(c.held);
    ASSERT_TRUE(holder.held());

    ToolResult r = RunTool(c.args);

    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err.rfind(c.sentence, 0), 0u) << r.err;
    EXPECT_EQ(ReadFileBytes(c.held), before);
  }
  EXPECT_EQ(ReadFileBytes(tableFile), table);
  EXPECT_EQ(ReadFileBytes(csv), csvBytes);
}

}  // namespace
}  // namespace tbl::test
