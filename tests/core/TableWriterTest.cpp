// Writing a whole table file beside the old one and renaming it over.
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/FaultyEnv.h"
#include "support/SkipOnWindows.h"
#include "support/TestFiles.h"
#include "tablefile/RawFile.h"
#include "tablefile/SystemError.h"
#include "tablefile/TableWriter.h"
#include "words/Reasons.h"

namespace tbl::test {
namespace {

// Record i of `size` bytes: its index, then a pattern.
void MakeRecord(int64_t index, uint8_t* record, uint32_t size) {
  for (uint32_t i = 0; i < size; ++i) record[i] = static_cast<uint8_t>(index + i);
  record[0] = static_cast<uint8_t>(index);
}

Bytes Expected(uint32_t size, int64_t count) {
  Bytes file(4 + size * count);
  PutInt32(file, 0, static_cast<int32_t>(count));
  for (int64_t i = 0; i < count; ++i) MakeRecord(i, file.data() + 4 + i * size, size);
  return file;
}

RecordProducer Producer(uint32_t size) {
  return [size](int64_t index, uint8_t* record) {
    MakeRecord(index, record, size);
    return Status::Ok();
  };
}

// The records Producer makes, `count` of them, one at a time.
RecordStream Stream(uint32_t size, int64_t count) {
  auto index = std::make_shared<int64_t>(0);
  return [=](uint8_t* record, bool* ended) {
    if (*index == count) {
      *ended = true;
      return Status::Ok();
    }
    MakeRecord((*index)++, record, size);
    return Status::Ok();
  };
}

// Writes `count` records of Producer with the count known up front, or
// streamed with the count learnt at the end.
Status Replace(const std::string& path, uint32_t size, int64_t count, bool streamed) {
  if (streamed)
    return ReplaceTableFileStreamed(tbl::Env::Default(), path, size, Stream(size, count));
  return ReplaceTableFile(tbl::Env::Default(), path, size, count, Producer(size));
}

std::vector<std::string> Names(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(TableWriterTest, WritesCountAndRecordsOverWhateverWasThere) {
  const struct {
    const char* name;
    bool existing;
    Bytes old;
    uint32_t recordSize;
    int64_t count;
  } cases[] = {
      {"new file", false, {}, 5, 3},
      {"no records", true, Bytes(100, 0xFF), 5, 0},
      {"longer old file", true, Bytes(1000, 0xFF), 7, 4},
      {"several batches", true, {1, 2, 3}, 7404, 1500},  // about 11 MB
      // Files of 4 MiB and more are written past the cache in whole blocks of
      // 4096 bytes: ending on a block, and exactly at the end of a piece.
      {"ends on a block", true, Bytes(9000, 0xFF), 4092, 2049},
      {"one whole piece", false, {}, 4092, 1025},
  };
  for (const auto& c : cases) {
    for (bool streamed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (streamed ? ", streamed" : ""));
      TempDir dir;
      const std::string path = dir.File("SkillBase.tbl");
      if (c.existing) WriteFileBytes(path, c.old);
      Status written = Replace(path, c.recordSize, c.count, streamed);
      ASSERT_TRUE(written.ok()) << Describe(written);
      EXPECT_EQ(ReadFileBytes(path), Expected(c.recordSize, c.count));
      EXPECT_EQ(Names(dir), std::vector<std::string>{"SkillBase.tbl"});
    }
  }
}

TEST(TableWriterTest, KeepsTheOldFilesPermissions) {
  TBL_SKIP_ON_WINDOWS("permissions here are POSIX mode bits");
  TempDir dir;
  const std::string path = dir.File("SkillBase.tbl");
  WriteFileBytes(path, {});
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(ReplaceTableFile(tbl::Env::Default(), path, 5, 1, Producer(5)).ok());
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

#ifdef _WIN32
// Windows keeps a file's attributes on the file itself, so a file renamed
// over the old one must take them over (a hidden table stays hidden).
TEST(TableWriterTest, KeepsTheOldFilesAttributes) {
  TempDir dir;
  const std::string path = dir.File("SkillBase.tbl");
  WriteFileBytes(path, {});
  const std::wstring wide = PathFromUtf8(path).wstring();
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
  ASSERT_TRUE(SetFileAttributesW(wide.c_str(), kKept));
  ASSERT_TRUE(ReplaceTableFile(tbl::Env::Default(), path, 5, 1, Producer(5)).ok());
  EXPECT_EQ(GetFileAttributesW(wide.c_str()) & kKept, kKept);
  EXPECT_EQ(ReadFileBytes(path), Expected(5, 1));
}
#endif

TEST(TableWriterTest, HoldsTheOldFileAgainstWritersWhileWriting) {
  TempDir dir;
  const std::string path = dir.File("SkillBase.tbl");
  WriteFileBytes(path, Expected(5, 2));
  Status intruder;
  Status written =
      ReplaceTableFile(tbl::Env::Default(), path, 5, 1, [&](int64_t index, uint8_t* record) {
        std::unique_ptr<RawFile> other;
        intruder = Env::Default()->OpenFile(path, Access::ReadWrite, &other);
        MakeRecord(index, record, 5);
        return Status::Ok();
      });
  ASSERT_TRUE(written.ok()) << Describe(written);
  EXPECT_EQ(intruder.code(), StatusCode::kLocked);
  EXPECT_EQ(ReadFileBytes(path), Expected(5, 1));
}

TEST(TableWriterTest, RefusesAFileAnotherWriterHolds) {
  TempDir dir;
  const std::string path = dir.File("SkillBase.tbl");
  const Bytes old = Expected(5, 2);
  WriteFileBytes(path, old);
  std::unique_ptr<RawFile> editor;
  ASSERT_TRUE(Env::Default()->OpenFile(path, Access::ReadWrite, &editor).ok());

  Status written = ReplaceTableFile(tbl::Env::Default(), path, 5, 7, Producer(5));
  EXPECT_FALSE(written.ok());
  EXPECT_EQ(written.code(), StatusCode::kLocked);
  EXPECT_TRUE(editor->Close().ok());
  EXPECT_EQ(ReadFileBytes(path), old);
  EXPECT_EQ(Names(dir), std::vector<std::string>{"SkillBase.tbl"});
}

TEST(TableWriterTest, FailureLeavesTheOldFileAndNoTemporaryFile) {
  const struct {
    const char* name;
    bool existing;
    int64_t failingRecord;
  } cases[] = {
      {"old file, first record", true, 0},
      {"old file, late record", true, 1200},
      {"no old file", false, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("SkillBase.tbl");
    const Bytes old = Expected(7404, 2);
    if (c.existing) WriteFileBytes(path, old);
    Status written = ReplaceTableFile(tbl::Env::Default(), path, 7404, 1500,
                                      [&](int64_t index, uint8_t* record) {
                                        if (index == c.failingRecord)
                                          return Status::Invalid("第 4 行：数值无效");
                                        MakeRecord(index, record, 7404);
                                        return Status::Ok();
                                      });
    int64_t made = 0;
    Status streamed =
        ReplaceTableFileStreamed(tbl::Env::Default(), path, 7404, [&](uint8_t* record, bool*) {
          if (made == c.failingRecord) return Status::Invalid("第 4 行：数值无效");
          MakeRecord(made++, record, 7404);
          return Status::Ok();
        });
    for (const Status& s : {written, streamed}) {
      EXPECT_FALSE(s.ok());
      EXPECT_EQ(Describe(s), "第 4 行：数值无效");
    }
    if (c.existing) {
      EXPECT_EQ(ReadFileBytes(path), old);
      EXPECT_EQ(Names(dir), std::vector<std::string>{"SkillBase.tbl"});
    } else {
      EXPECT_TRUE(Names(dir).empty());
    }
  }
}

TEST(TableWriterTest, MissingFolderFailsAndCreatesNothing) {
  TempDir dir;
  Status written =
      ReplaceTableFile(tbl::Env::Default(), dir.File("nowhere/SkillBase.tbl"), 5, 1, Producer(5));
  EXPECT_FALSE(written.ok());
  EXPECT_EQ(written.code(), StatusCode::kNotFound);
  EXPECT_TRUE(Names(dir).empty());
}

// Every system call of writing a table whole, failed in turn: the old file
// stays whole, no temporary file is left and the failure is reported with
// its code; or, once the new file has its name (flushing the folder,
// letting go of a file), the new file is complete and the write succeeds,
// with the failure that came after as a warning.
TEST(TableWriterTest, EveryFailingSystemCallLeavesTheOldFileWhole) {
  // A small table, and one large enough to be written past the cache.
  for (const auto& table : {std::pair<uint32_t, int64_t>{5, 3}, {4092, 1100}}) {
    const uint32_t size = table.first;
    const int64_t count = table.second;
    SCOPED_TRACE(std::to_string(count) + " records");
    TempDir dir;
    const std::string path = dir.File("SkillBase.tbl");
    const Bytes old = Expected(5, 2);
    FaultyEnv env;
    Status later;
    auto write = [&] { return ReplaceTableFile(&env, path, size, count, Producer(size), &later); };
    WriteFileBytes(path, old);
    const std::vector<Fault> faults = EveryCallOf(env, [&] { ASSERT_TRUE(write().ok()); });
    ASSERT_EQ(ReadFileBytes(path), Expected(size, count));
    for (const Fault& fault : faults) {
      SCOPED_TRACE(std::string(FileCallName(fault.call)) + " #" + std::to_string(fault.nth));
      WriteFileBytes(path, old);
      env.Arm(fault);
      later = Status::Ok();
      Status written = write();
      ASSERT_TRUE(env.struck());
      const Bytes left = ReadFileBytes(path);
      if (written.ok()) {
        EXPECT_EQ(left, Expected(size, count));
        // Clearing away stale temporary files is worth a try, not a failure.
        EXPECT_TRUE(fault.call == FileCall::SyncFolder || fault.call == FileCall::Close ||
                    fault.call == FileCall::ListFolder);
        // Closing the old file after the rename changes nothing worth a word.
        if (fault.call == FileCall::SyncFolder) {
          EXPECT_EQ(later.code(), StatusCode::kNoSpace);
        }
      } else {
        EXPECT_EQ(written.code(), StatusCode::kNoSpace);
        EXPECT_EQ(left, old);
      }
      EXPECT_EQ(Names(dir), std::vector<std::string>{"SkillBase.tbl"});
    }
  }
}

// A table reached through a symbolic link: the file it leads to gets the new
// records and the link stays a link; a link that leads nowhere fails.
TEST(TableWriterTest, ReplacesTheFileALinkLeadsTo) {
  TBL_SKIP_ON_WINDOWS("making a symbolic link on Windows needs a privilege tests do not have");
  TempDir dir;
  WriteFileBytes(dir.File("real.tbl"), Bytes(9, 0xEE));
  std::filesystem::create_symlink("real.tbl", dir.path() / "SkillBase.tbl");
  ASSERT_TRUE(
      ReplaceTableFile(tbl::Env::Default(), dir.File("SkillBase.tbl"), 5, 2, Producer(5)).ok());
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "SkillBase.tbl"));
  EXPECT_EQ(ReadFileBytes(dir.File("real.tbl")), Expected(5, 2));

  std::filesystem::create_symlink("gone.tbl", dir.path() / "Dangling.tbl");
  EXPECT_FALSE(
      ReplaceTableFile(tbl::Env::Default(), dir.File("Dangling.tbl"), 5, 1, Producer(5)).ok());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "gone.tbl"));
}

}  // namespace
}  // namespace tbl::test
