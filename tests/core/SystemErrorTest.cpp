// The reasons the file layer gives for system failures (POSIX codes).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "core/support/TestFiles.h"
#include "tablefile/RawFile.h"
#include "tablefile/SystemError.h"

namespace tbl {
namespace {

TEST(SystemErrorTest, CommonFailuresHaveTheirOwnReason) {
  const struct {
    int code;
    const char* reason;
  } cases[] = {
      {ENOENT, kReasonMissing},     {EACCES, kReasonNoAccess}, {EPERM, kReasonNoAccess},
      {EWOULDBLOCK, kReasonLocked}, {ENOSPC, kReasonDiskFull}, {EDQUOT, kReasonDiskFull},
  };
  for (const auto& c : cases) {
    Status status = SystemError(c.code);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.reason(), c.reason) << "errno " << c.code;
  }
}

TEST(SystemErrorTest, OtherFailuresCarryTheSystemMessageAndCode) {
  Status status = SystemError(EIO);
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.reason().rfind("系统错误：", 0), 0u) << status.reason();
  EXPECT_NE(status.reason().find("（错误码 " + std::to_string(EIO) + "）"), std::string::npos)
      << status.reason();
}

TEST(SystemErrorTest, UnreadableFileIsReportedAsNoAccess) {
  test::TempDir dir;
  const std::string path = dir.File("PetBase.tbl");
  test::WriteFileBytes(path, {0, 0, 0, 0});
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  std::unique_ptr<RawFile> file;
  Status opened = OpenRawFile(path, Access::ReadOnly, &file);
  if (opened.ok()) GTEST_SKIP() << "this user may read any file";
  EXPECT_EQ(opened.reason(), kReasonNoAccess);
}

TEST(SystemErrorTest, FolderIsNoTableFile) {
  test::TempDir dir;
  std::unique_ptr<RawFile> file;
  for (Access access : {Access::ReadWrite, Access::ReadOnly}) {
    EXPECT_FALSE(OpenRawFile(dir.path().string(), access, &file).ok());
  }
}

}  // namespace
}  // namespace tbl
