// What the platform's door to the system answers about paths: kinds, sizes,
// links, sameness, folders and their names, writing into a device, and
// renaming a new file over an old one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/TestFiles.h"
#include "tablefile/Env.h"
#include "tablefile/PieceMemory.h"
#include "tablefile/RawFile.h"
#include "words/Reasons.h"

namespace tbl::test {
namespace {

class EnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(dir_.File("a.tbl"), Bytes(7, 0xAA));
    WriteFileBytes(dir_.File("b.tbl"), Bytes(3, 0xBB));
    std::filesystem::create_directory(dir_.path() / "folder");
  }
  // Makes `name` a symbolic link to `target`; false where links cannot be made.
  bool Link(const std::string& target, const std::string& name) {
    std::error_code error;
    std::filesystem::create_symlink(target, dir_.path() / name, error);
    return !error;
  }

  Env* env_ = Env::Default();
  TempDir dir_;
};

TEST_F(EnvTest, TellsWhatIsAtAPath) {
  const struct {
    const char* name;
    PathKind kind;
  } cases[] = {
      {"a.tbl", PathKind::kRegular},
      {"folder", PathKind::kOther},
      {"missing.tbl", PathKind::kMissing},
      {"missing/a.tbl", PathKind::kMissing},
  };
  for (const auto& c : cases) {
    PathKind kind = PathKind::kOther;
    ASSERT_TRUE(env_->KindOf(dir_.File(c.name), &kind).ok()) << c.name;
    EXPECT_EQ(kind, c.kind) << c.name;
  }
  uint64_t size = 0;
  ASSERT_TRUE(env_->FileSize(dir_.File("a.tbl"), &size).ok());
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(env_->FileSize(dir_.File("missing.tbl"), &size).code(), StatusCode::kNotFound);
}

TEST_F(EnvTest, ListsTheNamesInAFolder) {
  WriteFileBytes(dir_.File("物品.tbl"), Bytes(1, 0));
  std::vector<std::string> names;
  ASSERT_TRUE(env_->ListFolder(Utf8FromPath(dir_.path()), &names).ok());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.tbl", "b.tbl", "folder", "物品.tbl"}));

  ASSERT_TRUE(env_->ListFolder(dir_.File("folder"), &names).ok());
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(env_->ListFolder(dir_.File("missing"), &names).code(), StatusCode::kNotFound);
}

// A device is written into as it is; a folder or a missing name is no
// place to write a stream.
TEST_F(EnvTest, OpensADeviceToWriteIntoIt) {
#ifdef _WIN32
  const std::string device = "NUL";
#else
  const std::string device = "/dev/null";
#endif
  std::unique_ptr<RawFile> stream;
  ASSERT_TRUE(env_->OpenStream(device, &stream).ok());
  const Bytes bytes(100000, 0x5A);
  EXPECT_TRUE(stream->WriteAt(0, bytes.data(), bytes.size()).ok());
  EXPECT_TRUE(stream->WriteAt(0, bytes.data(), bytes.size()).ok());
  EXPECT_TRUE(stream->Sync().ok());
  EXPECT_TRUE(stream->Close().ok());

  EXPECT_EQ(env_->OpenStream(dir_.File("folder"), &stream).code(), StatusCode::kNotRegular);
  EXPECT_EQ(env_->OpenStream(dir_.File("missing"), &stream).code(), StatusCode::kNotFound);
}

TEST_F(EnvTest, FollowsLinksToTheirFiles) {
  if (!Link("a.tbl", "link.tbl") || !Link("gone.tbl", "dangling.tbl")) {
    GTEST_SKIP() << "symbolic links cannot be made here";
  }
  std::string target;
  ASSERT_TRUE(env_->ResolveLink(dir_.File("link.tbl"), &target).ok());
  bool same = false;
  ASSERT_TRUE(env_->SameFile(target, dir_.File("a.tbl"), &same).ok());
  EXPECT_TRUE(same);
  ASSERT_TRUE(env_->ResolveLink(dir_.File("b.tbl"), &target).ok());
  EXPECT_EQ(target, dir_.File("b.tbl"));
  Status dangling = env_->ResolveLink(dir_.File("dangling.tbl"), &target);
  EXPECT_EQ(dangling.code(), StatusCode::kDanglingLink);
  EXPECT_EQ(Describe(dangling), "链接“" + dir_.File("dangling.tbl") + "”指向的文件不存在");

  PathKind kind = PathKind::kOther;
  ASSERT_TRUE(env_->KindOf(dir_.File("dangling.tbl"), &kind).ok());
  EXPECT_EQ(kind, PathKind::kMissing);
}

TEST_F(EnvTest, SameFileOnlyForOneExistingFile) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"a.tbl", "a.tbl", true},
      {"a.tbl", "folder/../a.tbl", true},
      {"a.tbl", "b.tbl", false},
      {"missing.tbl", "missing.tbl", false},
  };
  for (const auto& c : cases) {
    bool same = !c.same;
    ASSERT_TRUE(env_->SameFile(dir_.File(c.a), dir_.File(c.b), &same).ok());
    EXPECT_EQ(same, c.same) << c.a << " / " << c.b;
  }
}

TEST_F(EnvTest, MakesFoldersAndRefusesAFileInTheWay) {
  ASSERT_TRUE(env_->MakeFolders(dir_.File("x/y/z")).ok());
  ASSERT_TRUE(env_->MakeFolders(dir_.File("x/y/z")).ok());
  EXPECT_TRUE(std::filesystem::is_directory(dir_.path() / "x" / "y" / "z"));
  EXPECT_FALSE(env_->MakeFolders(dir_.File("a.tbl")).ok());
}

TEST_F(EnvTest, RenamesANewFileOverAnOldOne) {
  std::unique_ptr<RawFile> created;
  ASSERT_TRUE(env_->CreateNewFile(dir_.File("new.tmp"), &created).ok());
  EXPECT_FALSE(env_->CreateNewFile(dir_.File("new.tmp"), &created).ok());
  const uint8_t bytes[] = {1, 2};
  ASSERT_TRUE(created->WriteAt(0, bytes, sizeof bytes).ok());
  ASSERT_TRUE(created->Close().ok());
  std::unique_ptr<RawFile> held;
  ASSERT_TRUE(env_->OpenFile(dir_.File("a.tbl"), Access::ReadWrite, &held).ok());

  ASSERT_TRUE(env_->RenameOver(dir_.File("new.tmp"), dir_.File("a.tbl"), std::move(held)).ok());
  ASSERT_TRUE(env_->SyncFolder(dir_.File("a.tbl")).ok());
  EXPECT_EQ(ReadFileBytes(dir_.File("a.tbl")), (Bytes{1, 2}));
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "new.tmp"));
  // The old file's writer lock went with it: the new file takes a writer.
  ASSERT_TRUE(env_->OpenFile(dir_.File("a.tbl"), Access::ReadWrite, &held).ok());
  ASSERT_TRUE(held->Close().ok());
  ASSERT_TRUE(env_->RemoveFile(dir_.File("a.tbl")).ok());
  EXPECT_EQ(env_->RemoveFile(dir_.File("a.tbl")).code(), StatusCode::kNotFound);
}

// Writes past the cache, where the file system has them: whole aligned
// blocks go through as they are, and a write out of line with the blocks
// is still made, through the cache, as are the ones after it.
TEST_F(EnvTest, WritesPastTheCacheAndFallsBackForUnalignedWrites) {
  std::unique_ptr<RawFile> file;
  ASSERT_TRUE(env_->CreateNewFile(dir_.File("new.tmp"), &file).ok());
  bool uncached = false;
  ASSERT_TRUE(file->WriteUncached(&uncached).ok());
  constexpr size_t kBlock = RawFile::kUncachedBlock;
  PieceMemory blocks = AllocatePieceMemory(2 * kBlock);
  for (size_t i = 0; i < 2 * kBlock; ++i) blocks[i] = static_cast<uint8_t>(i * 7);
  Bytes expected(blocks.get(), blocks.get() + 2 * kBlock);
  ASSERT_TRUE(file->WriteAt(0, blocks.get(), 2 * kBlock).ok());
  const uint8_t odd[] = {1, 2, 3};
  ASSERT_TRUE(file->WriteAt(kBlock + 5, odd, sizeof odd).ok());
  std::copy(std::begin(odd), std::end(odd), expected.begin() + kBlock + 5);
  ASSERT_TRUE(file->WriteAt(2 * kBlock, odd, sizeof odd).ok());
  expected.insert(expected.end(), std::begin(odd), std::end(odd));
  ASSERT_TRUE(file->WriteAt(0, blocks.get(), kBlock).ok());
  ASSERT_TRUE(file->Sync().ok());
  ASSERT_TRUE(file->Close().ok());
  EXPECT_EQ(ReadFileBytes(dir_.File("new.tmp")), expected);
}

// Piece memory of any size is aligned for writes past the cache and holds
// every byte asked for (an address checker sees any shortfall).
TEST(PieceMemoryTest, IsAlignedForUncachedWritesAndWhole) {
  for (size_t bytes :
       {size_t{1}, RawFile::kUncachedBlock, size_t{3} << 20, (size_t{4} << 20) + 4096}) {
    SCOPED_TRACE(bytes);
    PieceMemory memory = AllocatePieceMemory(bytes);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(memory.get()) % RawFile::kUncachedBlock, 0u);
    std::memset(memory.get(), 0x5A, bytes);
    EXPECT_EQ(memory[bytes - 1], 0x5A);
  }
}

}  // namespace
}  // namespace tbl::test
