// The container arithmetic: where records lie, how many whole records a
// length holds and what is left over as a partial tail.
#include <gtest/gtest.h>

#include "tablefile/TableLayout.h"

namespace tbl {
namespace {

// Below 4 bytes there is no whole count field, giving 0 records and no tail; from 4 on, the bytes
// after the field split into records and a tail. For size 5 and length 13, the 9 bytes give 1
// record and a 4-byte tail. The last case is the largest int32 count.
TEST(TableLayoutTest, WholeRecordsAndTailFollowFromTheLength) {
  const struct {
    uint32_t recordSize;
    uint64_t length;
    int64_t whole;
    uint64_t tail;
  } cases[] = {
      {5, 0, 0, 0},       {5, 3, 0, 0},          {5, 4, 0, 0},
      {5, 8, 0, 4},       {5, 9, 1, 0},          {5, 13, 1, 4},
      {5, 14, 2, 0},      {1, 4, 0, 0},          {1, 10, 6, 0},
      {7404, 7408, 1, 0}, {7404, 7407, 0, 7403}, {4, 4 + 4ull * 2147483647, 2147483647, 0},
  };
  for (const auto& c : cases) {
    const TableLayout layout(c.recordSize);
    EXPECT_EQ(layout.WholeRecords(c.length), c.whole) << c.recordSize << "/" << c.length;
    EXPECT_EQ(layout.TailBytes(c.length), c.tail) << c.recordSize << "/" << c.length;
    // FileLength(0) is 4, so shorter lengths cannot round-trip; the check starts at 4.
    if (c.length >= 4) {
      EXPECT_EQ(layout.FileLength(c.whole) + c.tail, c.length);
    }
  }
}

TEST(TableLayoutTest, CountFieldIsSignedLittleEndian) {
  const struct {
    int64_t count;
    TableLayout::CountField bytes;
  } cases[] = {
      {0, {0, 0, 0, 0}},
      {1, {1, 0, 0, 0}},
      {0x01020304, {4, 3, 2, 1}},
      {2147483647, {0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TableLayout::EncodeCount(c.count), c.bytes) << c.count;
    EXPECT_EQ(TableLayout::DecodeCount(c.bytes.data()), c.count) << c.count;
  }
  const TableLayout::CountField negative = {0xFF, 0xFF, 0xFF, 0xFF};
  // All 0xFF decodes to -1, so the field is read as signed.
  EXPECT_EQ(TableLayout::DecodeCount(negative.data()), -1);
}

}  // namespace
}  // namespace tbl
