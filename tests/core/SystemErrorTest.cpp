// The reasons the file layer gives for system failures (errno codes on
// POSIX, GetLastError codes on Windows).
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <cerrno>
#include <string>

#include "core/support/SkipOnWindows.h"
#include "core/support/TestFiles.h"
#include "tablefile/RawFile.h"
#include "tablefile/SystemError.h"

namespace tbl {
namespace {

TEST(SystemErrorTest, CommonFailuresHaveTheirOwnReason) {
  const struct {
    SystemErrorCode code;
    const char* reason;
  } cases[] = {
#ifdef _WIN32
      {ERROR_FILE_NOT_FOUND, kReasonMissing},    {ERROR_PATH_NOT_FOUND, kReasonMissing},
      {ERROR_ACCESS_DENIED, kReasonNoAccess},    {ERROR_SHARING_VIOLATION, kReasonLocked},
      {ERROR_LOCK_VIOLATION, kReasonLocked},     {ERROR_DISK_FULL, kReasonDiskFull},
      {ERROR_HANDLE_DISK_FULL, kReasonDiskFull},
#else
      {ENOENT, kReasonMissing},     {EACCES, kReasonNoAccess}, {EPERM, kReasonNoAccess},
      {EWOULDBLOCK, kReasonLocked}, {ENOSPC, kReasonDiskFull}, {EDQUOT, kReasonDiskFull},
#endif
  };
  for (const auto& c : cases) {
    Status status = SystemError(c.code);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.reason(), c.reason) << "errno " << c.code;
  }
}

TEST(SystemErrorTest, OtherFailuresCarryTheSystemMessageAndCode) {
#ifdef _WIN32
  const SystemErrorCode kIoFailure = ERROR_CRC;
#else
  const SystemErrorCode kIoFailure = EIO;
#endif
  Status status = SystemError(kIoFailure);
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.reason().rfind("系统错误：", 0), 0u) << status.reason();
  EXPECT_NE(status.reason().find("（错误码 " + std::to_string(kIoFailure) + "）"),
            std::string::npos)
      << status.reason();
}

TEST(SystemErrorTest, UnreadableFileIsReportedAsNoAccess) {
  TBL_SKIP_ON_WINDOWS("a file is made unreadable through POSIX mode bits");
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
