// Tables far beyond 2 GiB and at the record limit, on a file that only
// pretends to be that large: offsets and lengths must be 64-bit throughout.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/TestFiles.h"
#include "tablefile/TableFile.h"

namespace tbl {
namespace {

// A file of any length whose reads show, in the first 8 bytes of every
// record, that record's index (other bytes are left as they were). Writes,
// length changes and flushes are only noted down. The journal of a change
// is a real file beside the table's pretend path.
class PretendFile final : public RawFile {
 public:
  struct Write {
    uint64_t offset;
    std::vector<uint8_t> bytes;
  };

  PretendFile(uint64_t size, uint32_t recordSize) : size_(size), recordSize_(recordSize) {}

  Status Size(uint64_t* size) override {
    *size = size_;
    return Status::Ok();
  }
  Status ReadAt(uint64_t offset, void* buffer, size_t length, size_t* got) override {
    *got = offset >= size_ ? 0 : static_cast<size_t>(std::min<uint64_t>(length, size_ - offset));
    auto* bytes = static_cast<uint8_t*>(buffer);
    // The count field agrees with the length, as a writer wants it.
    const uint32_t count = size_ < 4 ? 0 : static_cast<uint32_t>((size_ - 4) / recordSize_);
    for (uint64_t at = offset; at < 4 && at < offset + *got; ++at) {
      bytes[at - offset] = static_cast<uint8_t>(count >> (8 * at));
    }
    uint64_t index = offset <= 4 ? 0 : (offset - 4 + recordSize_ - 1) / recordSize_;
    for (;; ++index) {
      uint64_t start = 4 + index * recordSize_;
      if (start + 8 > offset + *got) break;
      std::memcpy(bytes + (start - offset), &index, 8);
    }
    return Status::Ok();
  }
  Status WriteAt(uint64_t offset, const void* buffer, size_t length) override {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    writes.push_back({offset, std::vector<uint8_t>(bytes, bytes + length)});
    size_ = std::max<uint64_t>(size_, offset + length);
    return Status::Ok();
  }
  Status Truncate(uint64_t length) override {
    lengths.push_back(length);
    size_ = length;
    return Status::Ok();
  }
  Status Sync() override {
    ++syncs;
    return Status::Ok();
  }
  Status Close() override { return Status::Ok(); }
  Status Links(uint64_t* links) override {
    *links = 1;
    return Status::Ok();
  }
  Status CopyTo(uint64_t from, RawFile& target, uint64_t to, uint64_t length) override {
    return CopyThroughBuffer(*this, from, target, to, length);
  }
  Status TryLockByte(uint64_t, bool, bool* taken) override {
    *taken = true;
    return Status::Ok();
  }
  Status UnlockByte(uint64_t) override { return Status::Ok(); }

  std::vector<Write> writes;
  std::vector<uint64_t> lengths;
  int syncs = 0;

 private:
  uint64_t size_;
  uint32_t recordSize_;
};

std::vector<uint8_t> Count(int32_t value) {
  std::vector<uint8_t> bytes(4);
  std::memcpy(bytes.data(), &value, 4);  // the tests run on little-endian machines
  return bytes;
}

// 700,000 records of 7404 bytes: about 5.2 GB, well past 4 GiB.
constexpr uint32_t kR = 7404;
constexpr int64_t kN = 700000;
constexpr uint64_t kWholeSize = 4 + uint64_t{kN} * kR;
constexpr uint64_t kSize = kWholeSize + 100;  // and a partial tail

TEST(TableFileHugeTest, ListsRecordsPastFourGibibytes) {
  test::TempDir dir;  // where the journal of a change goes
  auto* file = new PretendFile(kSize, kR);
  TableFile table(Env::Default(), std::unique_ptr<RawFile>(file), kR, dir.File("NpcBase.tbl"));
  int64_t count = 0;
  int64_t misplaced = 0;
  ASSERT_TRUE(table
                  .ListRecords(
                      [&](int64_t index, const uint8_t* record) {
                        int64_t stamped;
                        std::memcpy(&stamped, record, 8);
                        if (stamped != index) ++misplaced;
                      },
                      &count)
                  .ok());
  EXPECT_EQ(count, kN);
  EXPECT_EQ(misplaced, 0);
}

TEST(TableFileHugeTest, RecordOperationsPastFourGibibytes) {
  test::TempDir dir;  // where the journal of a change goes
  const int64_t last = kN - 1;
  const uint64_t lastOffset = 4 + uint64_t{last} * kR;
  ASSERT_GT(lastOffset, uint64_t{1} << 32);
  std::vector<uint8_t> record(kR, 0x5A);

  {
    auto* file = new PretendFile(kWholeSize, kR);
    TableFile table(Env::Default(), std::unique_ptr<RawFile>(file), kR, dir.File("NpcBase.tbl"));
    std::vector<uint8_t> read(kR);
    ASSERT_TRUE(table.ReadRecord(last, read.data()).ok());
    int64_t stamped;
    std::memcpy(&stamped, read.data(), 8);
    EXPECT_EQ(stamped, last);

    ASSERT_TRUE(table.OverwriteRecord(last, record.data()).ok());
    ASSERT_EQ(file->writes.size(), 1u);
    EXPECT_EQ(file->writes[0].offset, lastOffset);
  }
  {
    auto* file = new PretendFile(kWholeSize, kR);
    TableFile table(Env::Default(), std::unique_ptr<RawFile>(file), kR, dir.File("NpcBase.tbl"));
    ASSERT_TRUE(table.AppendRecord(kN, record.data()).ok());
    EXPECT_EQ(file->lengths, std::vector<uint64_t>{lastOffset + 2 * kR});
    ASSERT_EQ(file->writes.size(), 2u);
    EXPECT_EQ(file->writes[0].offset, lastOffset + kR);
    EXPECT_EQ(file->writes[1].offset, 0u);
    EXPECT_EQ(file->writes[1].bytes, Count(kN + 1));
    EXPECT_EQ(file->syncs, 1);
  }
  {
    auto* file = new PretendFile(kWholeSize, kR);
    TableFile table(Env::Default(), std::unique_ptr<RawFile>(file), kR, dir.File("NpcBase.tbl"));
    ASSERT_TRUE(table.DeleteRecord(last, kN).ok());
    EXPECT_EQ(file->lengths, std::vector<uint64_t>{lastOffset});
    ASSERT_EQ(file->writes.size(), 1u);
    EXPECT_EQ(file->writes[0].bytes, Count(kN - 1));
  }
}

TEST(TableFileHugeTest, AppendStopsAtTheRecordLimit) {
  test::TempDir dir;  // where the journal of a change goes
  constexpr uint32_t kSmallR = 8;
  const int64_t max = TableFile::kMaxRecords;
  std::vector<uint8_t> record(kSmallR, 0x11);
  {
    auto* file = new PretendFile(4 + uint64_t{max} * kSmallR, kSmallR);
    TableFile table(Env::Default(), std::unique_ptr<RawFile>(file), kSmallR,
                    dir.File("NpcBase.tbl"));
    EXPECT_FALSE(table.AppendRecord(max, record.data()).ok());
    EXPECT_TRUE(file->writes.empty());
    EXPECT_TRUE(file->lengths.empty());
  }
  {
    auto* file = new PretendFile(4 + uint64_t(max - 1) * kSmallR, kSmallR);
    TableFile table(Env::Default(), std::unique_ptr<RawFile>(file), kSmallR,
                    dir.File("NpcBase.tbl"));
    ASSERT_TRUE(table.AppendRecord(max - 1, record.data()).ok());
    EXPECT_EQ(file->lengths, std::vector<uint64_t>{4 + uint64_t{max} * kSmallR});
    ASSERT_EQ(file->writes.size(), 2u);
    EXPECT_EQ(file->writes[1].bytes, Count(static_cast<int32_t>(max)));
  }
}

}  // namespace
}  // namespace tbl
