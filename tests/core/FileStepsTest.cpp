// The parts of a path's name, and reading a whole file through the door.
#include <gtest/gtest.h>

#include <string>

#include "core/support/TestFiles.h"
#include "support/FaultyEnv.h"
#include "tablefile/FileSteps.h"

namespace tbl::test {
namespace {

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
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31);
  WriteFileBytes(path, bytes);
  std::string text;
  ASSERT_TRUE(ReadWholeFile(Env::Default(), path, &text).ok());
  EXPECT_EQ(Bytes(text.begin(), text.end()), bytes);

  FaultyEnv env(Fault{FileCall::ReadAt, 1});
  text = "unchanged";
  EXPECT_EQ(ReadWholeFile(&env, path, &text).code(), StatusCode::kNoSpace);
  EXPECT_EQ(text, "unchanged");
  EXPECT_EQ(ReadWholeFile(Env::Default(), dir.File("missing.csv"), &text).code(),
            StatusCode::kNotFound);
}

}  // namespace
}  // namespace tbl::test
