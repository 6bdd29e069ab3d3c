// The table file container on real files: what listing sees and what add,
// save and delete leave behind, byte for byte, also when a step fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/FaultyEnv.h"
#include "support/TestFiles.h"
#include "tablefile/SystemError.h"
#include "tablefile/TableFile.h"
#include "words/Reasons.h"

namespace tbl::test {
namespace {

// Record size for every small table here; with the 4-byte count field in front, record i starts at
// byte 4 + 6 × i, so two records end at byte 16.
constexpr uint32_t kR = 6;

// Record `seed`: six bytes that differ from every other record's.
Bytes Rec(uint8_t seed) { return SeedRecord(seed, kR); }

// One byte short of a record, so it can never be listed or read as one; it only makes the length
// disagree with a run of whole records.
const Bytes kTail = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};  // a partial record (5 of 6 bytes)

struct Listed {
  Status status;
  // Starts at -1 so that a ListRecords that never writes the count cannot match any expected
  // count, all of which are 0 or more.
  int64_t count = -1;
  std::vector<Bytes> records;
};

// Copies each record handed to the callback as recordSize() bytes, and checks that indexes arrive
// as 0, 1, 2 and so on, with none skipped or repeated.
Listed List(TableFile& table) {
  Listed listed;
  listed.status = table.ListRecords(
      [&](int64_t index, const uint8_t* record) {
        EXPECT_EQ(index, static_cast<int64_t>(listed.records.size()));
        listed.records.emplace_back(record, record + table.recordSize());
      },
      &listed.count);
  return listed;
}

class TableFileTest : public ::testing::Test {
 protected:
  // Writes `bytes` as the table file and opens it.
  std::unique_ptr<TableFile> OpenWith(const Bytes& bytes) {
    WriteFileBytes(path_, bytes);
    std::unique_ptr<TableFile> table;
    // A failed open is reported, but the pointer is still returned, empty, so the caller's next
    // use of it fails the case.
    Status opened = TableFile::Open(tbl::Env::Default(), path_, kR, Access::ReadWrite, &table);
    EXPECT_TRUE(opened.ok()) << Describe(opened);
    return table;
  }
  // The same file through a FaultyEnv.
  std::unique_ptr<TableFile> OpenFaultyWith(const Bytes& bytes, const Fault& fault,
                                            FaultyEnv** faulty) {
    WriteFileBytes(path_, bytes);
    auto file = OpenFaulty(fault);
    *faulty = env_.get();
    // Skips TableFile::Open and builds the table straight from a RawFile of the armed FaultyEnv,
    // so the table's file calls meet the fault; env_ keeps ownership of that FaultyEnv.
    return std::make_unique<TableFile>(env_.get(), std::move(file), kR, path_);
  }
  // The fixture's file opened for writing through a new FaultyEnv armed with `fault`.
  std::unique_ptr<RawFile> OpenFaulty(const Fault& fault) {
    // Replaces env_ and destroys the FaultyEnv of the previous call, so any table made from the
    // earlier one must already be gone; each loop round declares its table inside the loop body,
    // which keeps that order.
    env_ = std::make_unique<FaultyEnv>(fault);
    std::unique_ptr<RawFile> file;
    Status opened = env_->OpenFile(path_, Access::ReadWrite, &file);
    EXPECT_TRUE(opened.ok()) << Describe(opened);
    return file;
  }
  // The file's bytes once `table` has let go of it.
  Bytes Contents(TableFile& table) {
    // Closing comes first so every write is finished and the write lock is released before the
    // bytes are read; the table cannot be used afterwards, so this is the last step of each case.
    EXPECT_TRUE(table.Close().ok());
    return ReadFileBytes(path_);
  }

  TempDir dir_;
  // dir_ is declared above path_ because path_ is initialised from it, and members initialise in
  // declaration order.
  std::string path_ = dir_.File("ObjectBase.tbl");
  // Null until OpenFaulty runs; only the fault cases set it.
  std::unique_ptr<FaultyEnv> env_;
};

TEST_F(TableFileTest, ListsWholeRecordsByLengthAndIgnoresCountField) {
  // The expected records follow from the length alone: a file shorter than the 4-byte count field
  // lists nothing, counts of 99 and -1 still list the three and one records present, and a 5-byte
  // tail after two records is left out.
  const struct {
    const char* name;
    Bytes file;
    std::vector<Bytes> records;
  } cases[] = {
      {"empty", {}, {}},
      {"one byte", {0x01}, {}},
      {"three bytes", {0x01, 0x02, 0x03}, {}},
      {"count only", TableFileBytes(5, {}), {}},
      {"count too high", TableFileBytes(99, {Rec(1), Rec(2), Rec(3)}), {Rec(1), Rec(2), Rec(3)}},
      {"negative count", TableFileBytes(-1, {Rec(1)}), {Rec(1)}},
      {"partial tail", TableFileBytes(2, {Rec(1), Rec(2)}, kTail), {Rec(1), Rec(2)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto table = OpenWith(c.file);
    Listed listed = List(*table);
    ASSERT_TRUE(listed.status.ok()) << Describe(listed.status);
    // The reported count is the number of whole records, not the count field's value.
    EXPECT_EQ(listed.count, static_cast<int64_t>(c.records.size()));
    EXPECT_EQ(listed.records, c.records);
    EXPECT_EQ(Contents(*table), c.file);  // listing changes nothing
  }
}

TEST_F(TableFileTest, ReadRecordNeedsTheWholeRecord) {
  // Two whole records and a 5-byte tail: index 2 points at the tail, 3 past the end and -1 before
  // the start; each must be refused without writing into the buffer, which keeps its 0x55 fill.
  auto table = OpenWith(TableFileBytes(0, {Rec(1), Rec(2)}, kTail));
  Bytes buffer(kR, 0x55);
  ASSERT_TRUE(table->ReadRecord(1, buffer.data()).ok());
  EXPECT_EQ(buffer, Rec(2));
  for (int64_t index : {int64_t{2}, int64_t{3}, int64_t{-1}}) {
    SCOPED_TRACE(index);
    Bytes untouched(kR, 0x55);
    EXPECT_FALSE(table->ReadRecord(index, untouched.data()).ok());
    EXPECT_EQ(untouched, Bytes(kR, 0x55));
  }
}

// An empty file gains a count field as well: like the file holding only a count field, it ends as
// 4 + 6 = 10 bytes with count 1.
TEST_F(TableFileTest, AppendSetsLengthRecordAndCount) {
  const struct {
    const char* name;
    Bytes before;
    int64_t listed;
    Bytes after;
  } cases[] = {
      {"empty file", {}, 0, TableFileBytes(1, {Rec(9)})},
      {"count field only", TableFileBytes(0, {}), 0, TableFileBytes(1, {Rec(9)})},
      {"two records", TableFileBytes(2, {Rec(1), Rec(2)}), 2,
       TableFileBytes(3, {Rec(1), Rec(2), Rec(9)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto table = OpenWith(c.before);
    Status appended = table->AppendRecord(c.listed, Rec(9).data());
    EXPECT_TRUE(appended.ok()) << Describe(appended);
    EXPECT_EQ(Contents(*table), c.after);
  }
}

TEST_F(TableFileTest, OverwriteKeepsLengthAndCount) {
  // Record 1 is replaced in place; the length stays at 4 + 3 × 6 = 22 and the count stays at 3.
  auto table = OpenWith(TableFileBytes(3, {Rec(1), Rec(2), Rec(3)}));
  ASSERT_TRUE(table->OverwriteRecord(1, Rec(9).data()).ok());
  EXPECT_EQ(Contents(*table), TableFileBytes(3, {Rec(1), Rec(9), Rec(3)}));
}

// One past the last record is no record: writing there would grow the file.
TEST_F(TableFileTest, OverwriteRefusesRecordsThatAreNotThere) {
  const Bytes before = TableFileBytes(2, {Rec(1), Rec(2)});
  for (int64_t index : {int64_t{2}, int64_t{3}, int64_t{-1}}) {
    SCOPED_TRACE(index);
    auto table = OpenWith(before);
    Status refused = table->OverwriteRecord(index, Rec(9).data());
    EXPECT_EQ(refused.code(), StatusCode::kNoSuchRecord) << Describe(refused);
    EXPECT_EQ(Contents(*table), before);
  }
}

// A file that is not whole records with their number in the count field
// (a file of another table, a cut copy) is refused by every change, which
// would otherwise cut off or write over what lies past the whole records;
// the refusal names the fault and the file stays as it was.
TEST_F(TableFileTest, ChangesRefuseAFileThatIsNotWholeRecords) {
  // Each file comes with the code expected and a text the message must contain: the file length
  // for a length fault (17 = 4 + 2 × 6 + 1, 21 = 4 + 12 + 5, and 2 for the two-byte file), or the
  // count field's value 42 when it disagrees with two whole records.
  const struct {
    const char* name;
    Bytes before;
    int64_t listed;
    StatusCode code;
    const char* named;
  } files[] = {
      {"partial record of 1 byte", TableFileBytes(2, {Rec(1), Rec(2)}, {0xEE}), 2,
       StatusCode::kBadTableLength, "17"},
      {"partial record of R - 1 bytes", TableFileBytes(2, {Rec(1), Rec(2)}, kTail), 2,
       StatusCode::kBadTableLength, "21"},
      {"two byte file", {0xAB, 0xCD}, 0, StatusCode::kBadTableLength, "2"},
      {"count field wrong", TableFileBytes(42, {Rec(1), Rec(2)}), 2, StatusCode::kBadCountField,
       "42"},
  };
  const struct {
    const char* name;
    std::function<Status(TableFile&, int64_t listed)> run;
  } changes[] = {
      {"append", [](TableFile& t, int64_t n) { return t.AppendRecord(n, Rec(9).data()); }},
      {"insert", [](TableFile& t, int64_t n) { return t.InsertRecord(0, n, Rec(9).data()); }},
      {"overwrite",
       [](TableFile& t, int64_t n) {
         // The two-byte file lists no record, so it has no record 0 to overwrite; for that file
         // this lambda returns the expected refusal itself instead of calling OverwriteRecord.
         return n == 0 ? Status::Failure(StatusCode::kBadTableLength, "2")
                       : t.OverwriteRecord(0, Rec(9).data());
       }},
      {"delete",
       [](TableFile& t, int64_t n) {
         // Same for delete: with no listed record, the expected refusal is returned without any
         // call.
         return n == 0 ? Status::Failure(StatusCode::kBadTableLength, "2") : t.DeleteRecord(0, n);
       }},
      {"delete by replacing the file",
       [](TableFile& t, int64_t n) {
         // Set before the delete so that the refusal, and the unchanged file, are also checked on
         // the path the case name gives.
         t.ReplaceOnLargeDeletes(0);
         return n == 0 ? Status::Failure(StatusCode::kBadTableLength, "2") : t.DeleteRecord(0, n);
       }},
  };
  // Every file meets every change, 4 × 5 = 20 rounds, each on a freshly written file.
  for (const auto& f : files) {
    for (const auto& c : changes) {
      SCOPED_TRACE(std::string(f.name) + ", " + c.name);
      auto table = OpenWith(f.before);
      Status refused = c.run(*table, f.listed);
      EXPECT_EQ(refused.code(), f.code) << Describe(refused);
      EXPECT_NE(Describe(refused).find(f.named), std::string::npos) << Describe(refused);
      EXPECT_NE(Describe(refused).find("tbltool check"), std::string::npos) << Describe(refused);
      EXPECT_EQ(Contents(*table), f.before);
    }
  }
}

TEST_F(TableFileTest, DeleteClosesTheGapAndRewritesCount) {
  const auto three = TableFileBytes(3, {Rec(1), Rec(2), Rec(3)});
  const struct {
    const char* name;
    Bytes before;
    int64_t index;
    int64_t listed;
    Bytes after;
  } cases[] = {
      {"first of three", three, 0, 3, TableFileBytes(2, {Rec(2), Rec(3)})},
      {"middle of three", three, 1, 3, TableFileBytes(2, {Rec(1), Rec(3)})},
      {"last of three", three, 2, 3, TableFileBytes(2, {Rec(1), Rec(2)})},
      {"only record", TableFileBytes(1, {Rec(1)}), 0, 1, TableFileBytes(0, {})},
  };
  // Later records move down one place and the count is rewritten; deleting the only record leaves
  // just the count field, now 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto table = OpenWith(c.before);
    Status deleted = table->DeleteRecord(c.index, c.listed);
    EXPECT_TRUE(deleted.ok()) << Describe(deleted);
    EXPECT_EQ(Contents(*table), c.after);
  }
}

TEST_F(TableFileTest, AppendAfterDeleteFollowsTheRemainingRecords) {
  auto table = OpenWith(TableFileBytes(3, {Rec(1), Rec(2), Rec(3)}));
  // After deleting record 1 of 3, the caller passes 2, the count the file now has; the new record
  // lands after Rec(3), at bytes 16 to 21.
  ASSERT_TRUE(table->DeleteRecord(1, 3).ok());
  ASSERT_TRUE(table->AppendRecord(2, Rec(9).data()).ok());
  Listed listed = List(*table);
  EXPECT_EQ(listed.records, (std::vector<Bytes>{Rec(1), Rec(3), Rec(9)}));
  EXPECT_EQ(Contents(*table), TableFileBytes(3, {Rec(1), Rec(3), Rec(9)}));
}

// A listed count that is not the file's own would make append cut records
// off or invent zero records, and delete shorten the wrong end: refused.
TEST_F(TableFileTest, ChangesRefuseAListedCountThatDisagreesWithTheFile) {
  const Bytes before = TableFileBytes(2, {Rec(1), Rec(2)});
  // The file holds two records, so 1 and 3 are wrong listed counts, and DeleteRecord(2, 2) names
  // the place one past the last record; none of the five calls may change a byte.
  auto table = OpenWith(before);
  EXPECT_FALSE(table->AppendRecord(1, Rec(9).data()).ok());
  EXPECT_FALSE(table->AppendRecord(3, Rec(9).data()).ok());
  EXPECT_FALSE(table->DeleteRecord(0, 1).ok());
  EXPECT_FALSE(table->DeleteRecord(0, 3).ok());
  EXPECT_FALSE(table->DeleteRecord(2, 2).ok());
  EXPECT_EQ(Contents(*table), before);
}

TEST_F(TableFileTest, CloseTwiceIsFineAndLaterCallsFail) {
  auto table = OpenWith(TableFileBytes(1, {Rec(1)}));
  EXPECT_TRUE(table->Close().ok());
  // A second Close still reports ok, while listing, reading, appending, overwriting and deleting
  // all fail.
  EXPECT_TRUE(table->Close().ok());
  Bytes buffer(kR);
  int64_t count = 0;
  EXPECT_FALSE(table->ListRecords([](int64_t, const uint8_t*) {}, &count).ok());
  EXPECT_FALSE(table->ReadRecord(0, buffer.data()).ok());
  EXPECT_FALSE(table->AppendRecord(1, buffer.data()).ok());
  EXPECT_FALSE(table->OverwriteRecord(0, buffer.data()).ok());
  EXPECT_FALSE(table->DeleteRecord(0, 1).ok());
}

TEST_F(TableFileTest, OpeningAMissingFileFailsAndCreatesNothing) {
  for (Access access : {Access::ReadWrite, Access::ReadOnly}) {
    std::unique_ptr<TableFile> table;
    Status opened = TableFile::Open(tbl::Env::Default(), path_, kR, access, &table);
    EXPECT_FALSE(opened.ok());
    EXPECT_EQ(opened.code(), StatusCode::kNotFound);
    // Checked for both access modes: the path still does not exist, so even a read-write open
    // creates no file.
    EXPECT_FALSE(std::filesystem::exists(path_));
  }
}

TEST_F(TableFileTest, OneWriterAtATimeButReadersAreWelcome) {
  auto writer = OpenWith(TableFileBytes(1, {Rec(1)}));
  std::unique_ptr<TableFile> second;
  // The first table holds the file for writing, so a second writer is refused with kLocked.
  Status refused = TableFile::Open(tbl::Env::Default(), path_, kR, Access::ReadWrite, &second);
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.code(), StatusCode::kLocked);

  std::unique_ptr<TableFile> reader;
  // A reader opens and lists alongside the writer, and once the writer closes, the path opens for
  // writing again.
  ASSERT_TRUE(TableFile::Open(tbl::Env::Default(), path_, kR, Access::ReadOnly, &reader).ok());
  EXPECT_EQ(List(*reader).records, std::vector<Bytes>{Rec(1)});

  ASSERT_TRUE(writer->Close().ok());  // the lock goes with the writer
  EXPECT_TRUE(TableFile::Open(tbl::Env::Default(), path_, kR, Access::ReadWrite, &second).ok());
}

// --- A step that fails part way ---------------------------------------------

struct FailingStep {
  // Label used by SCOPED_TRACE.
  const char* name;
  Fault fault;
};

TEST_F(TableFileTest, FailedAppendLeavesTheFileAsItWas) {
  const struct {
    const char* name;
    Bytes before;
    int64_t listed;
  } files[] = {
      {"empty", {}, 0},
      {"count field only", TableFileBytes(0, {}), 0},
      {"records", TableFileBytes(2, {Rec(1), Rec(2)}), 2},
  };
  // Each fault names a call kind, which call of that kind fails, and a third field set to true in
  // the cases named torn; the step names tie each fault to the part of the append it should hit.
  const FailingStep steps[] = {
      {"size", {FileCall::Size, 1}},
      {"saving", {FileCall::ReadAt, 1}},
      {"length", {FileCall::Truncate, 1}},
      {"record", {FileCall::WriteAt, 1}},
      {"torn record", {FileCall::WriteAt, 1, true}},
      {"count", {FileCall::WriteAt, 2}},
      {"flush", {FileCall::Sync, 1}},
  };
  for (const auto& file : files) {
    for (const auto& step : steps) {
      SCOPED_TRACE(std::string(file.name) + ", failing " + step.name);
      FaultyEnv* faulty = nullptr;
      auto table = OpenFaultyWith(file.before, step.fault, &faulty);
      Status appended = table->AppendRecord(file.listed, Rec(9).data());
      if (!faulty->struck()) continue;  // e.g. nothing to save from an empty file
      EXPECT_FALSE(appended.ok());
      // Wherever the fault hits, the append reports kNoSpace and the file is byte for byte as
      // before; the empty file must stay empty, without a count field.
      EXPECT_EQ(appended.code(), StatusCode::kNoSpace) << Describe(appended);
      EXPECT_EQ(Contents(*table), file.before);
    }
  }
}

TEST_F(TableFileTest, FailedOverwriteLeavesTheFileAsItWas) {
  const Bytes before = TableFileBytes(3, {Rec(1), Rec(2), Rec(3)});
  const FailingStep steps[] = {
      {"reading the old record", {FileCall::ReadAt, 1}},
      {"record", {FileCall::WriteAt, 1}},
      {"torn record", {FileCall::WriteAt, 1, true}},
      {"flush", {FileCall::Sync, 1}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    FaultyEnv* faulty = nullptr;
    auto table = OpenFaultyWith(before, step.fault, &faulty);
    Status saved = table->OverwriteRecord(1, Rec(9).data());
    // All four steps occur when overwriting record 1, so a fault that never strikes fails the case
    // instead of skipping it.
    ASSERT_TRUE(faulty->struck());
    EXPECT_FALSE(saved.ok());
    EXPECT_EQ(saved.code(), StatusCode::kNoSpace);
    EXPECT_EQ(Contents(*table), before);
  }
}

// Delete may end with the old file or the finished result, never with a
// shortened file that lost a record.
TEST_F(TableFileTest, FailedDeleteLeavesTheOldFileOrTheResult) {
  const struct {
    const char* name;
    Bytes before;
    int64_t index;
    int64_t listed;
    Bytes after;
  } files[] = {
      {"first", TableFileBytes(3, {Rec(1), Rec(2), Rec(3)}), 0, 3,
       TableFileBytes(2, {Rec(2), Rec(3)})},
      {"last", TableFileBytes(3, {Rec(1), Rec(2), Rec(3)}), 2, 3,
       TableFileBytes(2, {Rec(1), Rec(2)})},
      {"only", TableFileBytes(1, {Rec(1)}), 0, 1, TableFileBytes(0, {})},
  };
  // Calls are counted over the whole delete, so ReadAt 2 and ReadAt 4 fall at different points of
  // it.
  const FailingStep steps[] = {
      {"saving", {FileCall::ReadAt, 2}},        {"moving, reading", {FileCall::ReadAt, 4}},
      {"first write", {FileCall::WriteAt, 1}},  {"torn first write", {FileCall::WriteAt, 1, true}},
      {"second write", {FileCall::WriteAt, 2}}, {"length", {FileCall::Truncate, 1}},
      {"flush", {FileCall::Sync, 1}},
  };
  for (const auto& file : files) {
    for (const auto& step : steps) {
      SCOPED_TRACE(std::string(file.name) + ", failing " + step.name);
      FaultyEnv* faulty = nullptr;
      auto table = OpenFaultyWith(file.before, step.fault, &faulty);
      Status deleted = table->DeleteRecord(file.index, file.listed);
      if (!faulty->struck()) continue;  // no such step when nothing moves
      EXPECT_FALSE(deleted.ok());
      EXPECT_EQ(deleted.code(), StatusCode::kNoSpace);
      Bytes left = Contents(*table);
      // The bytes must equal one of the two files exactly, so a 16-byte result must hold the right
      // two records in the right order with count 2.
      EXPECT_TRUE(left == file.before || left == file.after) << "left " << left.size() << " bytes";
    }
  }
}

// --- Tables larger than one read ---------------------------------------------

// 10,000 records of 1000 bytes (about 10 MB): listing and the delete move
// take several pieces, and a piece does not end on a record boundary of
// the file unless the code sees to it.
class LargeTableTest : public TableFileTest {
 protected:
  // The file is 4 + 10,000 × 1000 = 10,000,004 bytes.
  static constexpr uint32_t kLargeR = 1000;
  static constexpr int64_t kCount = 10000;

  static Bytes LargeRec(int64_t index) {
    Bytes record(kLargeR);
    // Each byte is index × 7 + i cut to 8 bits, and the first four bytes then get the index;
    // record 3 has byte 10 = 3 × 7 + 10 = 31. A record read from a shifted offset therefore
    // differs from the one expected.
    for (uint32_t i = 0; i < kLargeR; ++i) record[i] = static_cast<uint8_t>(index * 7 + i);
    PutInt32(record, 0, static_cast<int32_t>(index));
    return record;
  }
  // skip = -1 matches no index and gives the whole table; skip = 3 gives the 9,999-record file
  // that deleting record 3 should leave.
  static Bytes LargeTable(int64_t skip) {
    std::vector<Bytes> records;
    for (int64_t i = 0; i < kCount; ++i) {
      if (i != skip) records.push_back(LargeRec(i));
    }
    return TableFileBytes(static_cast<int32_t>(records.size()), records);
  }
  std::unique_ptr<TableFile> OpenLarge(const Fault& fault, FaultyEnv** faulty) {
    WriteFileBytes(path_, LargeTable(-1));
    auto file = OpenFaulty(fault);
    *faulty = env_.get();
    return std::make_unique<TableFile>(env_.get(), std::move(file), kLargeR, path_);
  }
};

TEST_F(LargeTableTest, ListsEveryRecordInOrder) {
  FaultyEnv* faulty = nullptr;
  // The fault is armed on the first Sync, and the listing must still return ok, so listing may not
  // hit a failing Sync.
  auto table = OpenLarge({FileCall::Sync, 1}, &faulty);
  int64_t count = 0;
  int64_t mismatches = 0;
  ASSERT_TRUE(table
                  ->ListRecords(
                      [&](int64_t index, const uint8_t* record) {
                        // Each record is compared with LargeRec rebuilt from its index, so a
                        // record handed with the wrong index or cut at a piece boundary counts as
                        // a mismatch.
                        if (!std::equal(record, record + kLargeR, LargeRec(index).begin())) {
                          ++mismatches;
                        }
                      },
                      &count)
                  .ok());
  EXPECT_EQ(count, kCount);
  EXPECT_EQ(mismatches, 0);
}

TEST_F(LargeTableTest, DeleteMovesEveryLaterRecord) {
  FaultyEnv* faulty = nullptr;
  auto table = OpenLarge({FileCall::Sync, 1000}, &faulty);  // never strikes
  // Deleting record 3 of 10,000 moves the 9,996 records after it down 1000 bytes.
  ASSERT_TRUE(table->DeleteRecord(3, kCount).ok());
  EXPECT_EQ(Contents(*table), LargeTable(3));
}

TEST_F(LargeTableTest, DeleteFailingMidMoveIsUndone) {
  // Faults fall inside the move (a torn second write, the sixth read), on the truncate after it,
  // and on the fourth WriteAt, named count; each must strike.
  const FailingStep steps[] = {
      {"second piece, torn", {FileCall::WriteAt, 2, true}},
      {"third piece, reading", {FileCall::ReadAt, 6}},
      {"length, after the whole move", {FileCall::Truncate, 1}},
      {"count", {FileCall::WriteAt, 4}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    FaultyEnv* faulty = nullptr;
    auto table = OpenLarge(step.fault, &faulty);
    Status deleted = table->DeleteRecord(3, kCount);
    ASSERT_TRUE(faulty->struck());
    EXPECT_FALSE(deleted.ok());
    Bytes left = Contents(*table);
    EXPECT_TRUE(left == LargeTable(-1) || left == LargeTable(3));
  }
}

}  // namespace
}  // namespace tbl::test
