// The reasons the file layer gives for system failures (POSIX codes).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "core/support/TestFiles.h"
#include "tablefile/Env.h"
#include "tablefile/Reasons.h"
#include "tablefile/SystemError.h"

namespace tbl {
namespace {

TEST(SystemErrorTest, CommonFailuresHaveTheirOwnCodeAndReason) {
  const struct {
    int error;
    StatusCode code;
    const char* reason;
  } cases[] = {
      {ENOENT, StatusCode::kNotFound, "文件不存在"},
      {EACCES, StatusCode::kNoAccess, "没有访问权限"},
      {EPERM, StatusCode::kNoAccess, "没有访问权限"},
      {EWOULDBLOCK, StatusCode::kLocked, "文件正被其他程序写入"},
      {ENOSPC, StatusCode::kNoSpace, "磁盘已满"},
      {EDQUOT, StatusCode::kNoSpace, "磁盘已满"},
  };
  for (const auto& c : cases) {
    Status status = SystemError(c.error);
    EXPECT_EQ(status.code(), c.code) << "errno " << c.error;
    EXPECT_EQ(status.errorNumber(), c.error);
    EXPECT_EQ(Describe(status), c.reason) << "errno " << c.error;
  }
}

TEST(SystemErrorTest, OtherFailuresCarryTheSystemMessageAndCode) {
  Status status = SystemError(EIO);
  EXPECT_EQ(status.code(), StatusCode::kIoError);
  EXPECT_EQ(Describe(status).rfind("系统错误：", 0), 0u) << Describe(status);
  EXPECT_NE(Describe(status).find("（错误码 " + std::to_string(EIO) + "）"), std::string::npos)
      << Describe(status);
}

TEST(SystemErrorTest, UnreadableFileIsReportedAsNoAccess) {
  test::TempDir dir;
  const std::string path = dir.File("PetBase.tbl");
  test::WriteFileBytes(path, {0, 0, 0, 0});
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  std::unique_ptr<RawFile> file;
  Status opened = Env::Default()->OpenFile(path, Access::ReadOnly, &file);
  if (opened.ok()) GTEST_SKIP() << "this user may read any file";
  EXPECT_EQ(opened.code(), StatusCode::kNoAccess);
}

TEST(SystemErrorTest, FolderIsNoTableFile) {
  test::TempDir dir;
  std::unique_ptr<RawFile> file;
  for (Access access : {Access::ReadWrite, Access::ReadOnly}) {
    EXPECT_FALSE(Env::Default()->OpenFile(dir.path().string(), access, &file).ok());
  }
}

}  // namespace
}  // namespace tbl
