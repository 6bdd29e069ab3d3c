// The parts of a path's name, reading a whole file through the door, and
// clearing away the temporary files a writer that died left.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/FaultyEnv.h"
#include "support/TestFiles.h"
#include "tablefile/FileSteps.h"

namespace tbl::test {
namespace {

// In these cases the folder is everything before the last slash: "/" for a file at the root and ""
// when there is none. The extension runs from the last dot of the name, but ".csv" and ".." have
// none. Its case is kept.
TEST(FileStepsTest, SplitsAPathIntoFolderNameAndExtension) {
  const struct {
    const char* path;
    const char* folder;
    const char* name;
    const char* extension;
  } cases[] = {
      {"npc.CSV", "", "npc.CSV", ".CSV"},
      {"out/数据.json", "out", "数据.json", ".json"},
      {"/data/a.b.tbl", "/data", "a.b.tbl", ".tbl"},
      {"/NpcBase.tbl", "/", "NpcBase.tbl", ".tbl"},
      {"dir/.csv", "dir", ".csv", ""},
      {"dir/noext", "dir", "noext", ""},
      {"dir/", "dir", "", ""},
      {"..", "", "..", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FolderOfPath(c.path), c.folder) << c.path;
    EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
    EXPECT_EQ(ExtensionOf(c.path), c.extension) << c.path;
  }
}

TEST(FileStepsTest, ReadsAWholeFileOrFailsWithTheReason) {
  TempDir dir;
  const std::string path = dir.File("in.csv");
  Bytes bytes(200000);
  // A repeating pattern of i × 31 over 200000 bytes, so a lost or misplaced chunk shows in the
  // comparison.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31);
  WriteFileBytes(path, bytes);
  std::string text;
  ASSERT_TRUE(ReadWholeFile(Env::Default(), path, &text).ok());
  EXPECT_EQ(Bytes(text.begin(), text.end()), bytes);

  // The armed fault makes a ReadAt call fail; ReadWholeFile returns that code and leaves text as
  // it was, not half filled.
  FaultyEnv env(Fault{FileCall::ReadAt, 1});
  text = "unchanged";
  EXPECT_EQ(ReadWholeFile(&env, path, &text).code(), StatusCode::kNoSpace);
  EXPECT_EQ(text, "unchanged");
  EXPECT_EQ(ReadWholeFile(Env::Default(), dir.File("missing.csv"), &text).code(),
            StatusCode::kNotFound);
}

// Only the temporary files of the named table that no writer holds go;
// when the folder cannot be listed nothing goes, and nothing fails.
TEST(FileStepsTest, RemovesTheStaleTemporaryFilesOfATable) {
  TempDir dir;
  const std::string table = dir.File("物品.tbl");
  // The stale name is a dot, the table's file name, ".tbltmp-" and a 16-character suffix. other
  // belongs to another table and odd has a shorter suffix, so both must stay.
  const std::string stale = dir.File(".物品.tbl.tbltmp-0123456789abcdef");
  const std::string other = dir.File(".Other.tbl.tbltmp-0123456789abcdef");
  const std::string odd = dir.File(".物品.tbl.tbltmp-01234");
  for (const std::string& path : {table, stale, other, odd}) WriteFileBytes(path, Bytes(3, 1));
  std::string live;
  std::unique_ptr<RawFile> held;
  // A temporary made beside the table and held open stands for a live writer; it must survive the
  // removal below.
  ASSERT_TRUE(CreateFileBeside(Env::Default(), table, &live, &held).ok());

  FaultyEnv env(Fault{FileCall::ListFolder, 1});
  // The listing fault did strike, yet the count is 0 and the stale file stays.
  EXPECT_EQ(RemoveStaleTemporaries(&env, table), 0);
  EXPECT_TRUE(env.struck());
  EXPECT_TRUE(std::filesystem::exists(PathFromUtf8(stale)));

  EXPECT_EQ(RemoveStaleTemporaries(Env::Default(), table), 1);
  EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(stale)));
  for (const std::string& path : {table, other, odd, live}) {
    EXPECT_TRUE(std::filesystem::exists(PathFromUtf8(path))) << path;
  }
  held->Close();
}

}  // namespace
}  // namespace tbl::test
