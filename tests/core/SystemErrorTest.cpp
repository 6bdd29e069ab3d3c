// The reasons the file layer gives for system failures (errno codes on
// POSIX, GetLastError codes on Windows).
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <cerrno>
#include <string>

#include "support/SkipOnWindows.h"
#include "support/TestFiles.h"
#include "tablefile/Env.h"
#include "tablefile/SystemError.h"
#include "words/Reasons.h"

namespace tbl {
namespace {

TEST(SystemErrorTest, CommonFailuresHaveTheirOwnCodeAndReason) {
  const struct {
    // SystemErrorCode holds errno values on POSIX and GetLastError values on Windows, so each
    // platform gets its own table of codes.
    SystemErrorCode error;
    StatusCode code;
    const char* reason;
  } cases[] = {
#ifdef _WIN32
      {ERROR_FILE_NOT_FOUND, StatusCode::kNotFound, "文件不存在"},
      {ERROR_PATH_NOT_FOUND, StatusCode::kNotFound, "文件不存在"},
      {ERROR_ACCESS_DENIED, StatusCode::kNoAccess, "没有访问权限"},
      {ERROR_SHARING_VIOLATION, StatusCode::kLocked, "文件正被其他程序写入"},
      {ERROR_LOCK_VIOLATION, StatusCode::kLocked, "文件正被其他程序写入"},
      {ERROR_DISK_FULL, StatusCode::kNoSpace, "磁盘已满"},
      {ERROR_HANDLE_DISK_FULL, StatusCode::kNoSpace, "磁盘已满"},
#else
      {ENOENT, StatusCode::kNotFound, "文件不存在"},
      {EACCES, StatusCode::kNoAccess, "没有访问权限"},
      {EPERM, StatusCode::kNoAccess, "没有访问权限"},
      {EWOULDBLOCK, StatusCode::kLocked, "文件正被其他程序写入"},
      {ENOSPC, StatusCode::kNoSpace, "磁盘已满"},
      {EDQUOT, StatusCode::kNoSpace, "磁盘已满"},
#endif
  };
  // Several system codes share one StatusCode and reason, such as both disk-full codes giving
  // kNoSpace.
  for (const auto& c : cases) {
    Status status = SystemError(c.error);
    EXPECT_EQ(status.code(), c.code) << "error " << c.error;
    // errorNumber() is a long, so the platform code is widened before the comparison.
    EXPECT_EQ(status.errorNumber(), static_cast<long>(c.error));
    // Describe gives only the short reason here, with no system message or code number added.
    EXPECT_EQ(Describe(status), c.reason) << "error " << c.error;
  }
}

// A code with no mapping of its own falls back to kIoError, and its description carries a prefix
// and the number in a parenthesised note.
TEST(SystemErrorTest, OtherFailuresCarryTheSystemMessageAndCode) {
#ifdef _WIN32
  const SystemErrorCode kIoFailure = ERROR_CRC;
#else
  const SystemErrorCode kIoFailure = EIO;
#endif
  Status status = SystemError(kIoFailure);
  EXPECT_EQ(status.code(), StatusCode::kIoError);
  // rfind with start position 0 can only return 0 when the text begins with the prefix, so this
  // checks a prefix without searching the whole text.
  EXPECT_EQ(Describe(status).rfind("系统错误：", 0), 0u) << Describe(status);
  EXPECT_NE(Describe(status).find("（错误码 " + std::to_string(kIoFailure) + "）"),
            std::string::npos)
      << Describe(status);
}

TEST(SystemErrorTest, UnreadableFileIsReportedAsNoAccess) {
  TBL_SKIP_ON_WINDOWS("a file is made unreadable through POSIX mode bits");
  test::TempDir dir;
  const std::string path = dir.File("PetBase.tbl");
  test::WriteFileBytes(path, {0, 0, 0, 0});
  // Mode 0 clears every permission bit, so an ordinary user cannot open the file for reading.
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  std::unique_ptr<RawFile> file;
  Status opened = Env::Default()->OpenFile(path, Access::ReadOnly, &file);
  // A user who bypasses permission bits, such as root, can still open it, so the test skips rather
  // than fails.
  if (opened.ok()) GTEST_SKIP() << "this user may read any file";
  EXPECT_EQ(opened.code(), StatusCode::kNoAccess);
}

TEST(SystemErrorTest, FolderIsNoTableFile) {
  test::TempDir dir;
  std::unique_ptr<RawFile> file;
  // Opening a directory must fail for writing and for reading alike, so a folder is never taken as
  // a table file.
  for (Access access : {Access::ReadWrite, Access::ReadOnly}) {
    EXPECT_FALSE(Env::Default()->OpenFile(dir.path().string(), access, &file).ok());
  }
}

}  // namespace
}  // namespace tbl
