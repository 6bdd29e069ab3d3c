// The rollback journal: every system step of every change failing, once or
// for good, ends with the old table or the new one (after recovery where
// the table says it needs it), never a mix and never a journal left over;
// a journal left by a writer that died is rolled back, a torn one ignored.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/FaultyEnv.h"
#include "support/TestFiles.h"
#include "tablefile/Journal.h"
#include "tablefile/LittleEndian.h"
#include "tablefile/TableFile.h"
#include "words/Reasons.h"

namespace tbl::test {
namespace {

constexpr uint32_t kR = 6;

// Record `seed`: six bytes that differ from every other record's.
Bytes Rec(uint8_t seed) { return SeedRecord(seed, kR); }

// One change and the file before and after it.
struct Change {
  const char* name;
  Bytes before;
  // Makes the change; *later as TableFile gives it.
  std::function<Status(TableFile&, Status* later)> run;
  Bytes after;
  // False for a change made by writing a new file and renaming it over the
  // table, which needs no journal.
  bool journalled = true;
};

// Parts of the three records rewritten at once: two bytes inside record 0,
// the last byte of record 1 with the whole of record 2 after it.
ByteRanges ThreeRanges() {
  ByteRanges ranges;
  ranges.Add(4 + 1, 2);
  ranges.Add(4 + kR + 5, 1);
  ranges.Add(4 + 2 * kR, kR);
  return ranges;
}

std::vector<Change> Changes() {
  const Bytes three = TableFileBytes(3, {Rec(1), Rec(2), Rec(3)});
  const Bytes nine = Rec(9);
  const Bytes patched = [&] {
    Bytes bytes = three;
    const Bytes fresh = {0xA1, 0xA2, 0xB1, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6};
    const ByteRanges ranges = ThreeRanges();
    size_t at = 0;
    for (size_t i = 0; i < ranges.size(); ++i) {
      for (uint32_t k = 0; k < ranges.lengths[i]; ++k) bytes[ranges.offsets[i] + k] = fresh[at++];
    }
    return bytes;
  }();
  return {
      {"overwrite ranges", three,
       [](TableFile& t, Status* later) {
         const Bytes fresh = {0xA1, 0xA2, 0xB1, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6};
         return t.OverwriteRanges(ThreeRanges(), fresh.data(), later);
       },
       patched},
      {"overwrite a range and append two", three,
       [](TableFile& t, Status* later) {
         ByteRanges ranges;
         ranges.Add(4 + kR + 1, 1);
         const Bytes fresh = {0xEE};
         Bytes added = Rec(8);
         const Bytes nine = Rec(9);
         added.insert(added.end(), nine.begin(), nine.end());
         return t.OverwriteRanges(3, ranges, fresh.data(), {added.data(), 2, 0}, later);
       },
       [] {
         Bytes second = Rec(2);
         second[1] = 0xEE;
         return TableFileBytes(5, {Rec(1), second, Rec(3), Rec(8), Rec(9)});
       }()},
      {"overwrite a range and take the last two away", three,
       [](TableFile& t, Status* later) {
         ByteRanges ranges;
         ranges.Add(4 + 2, 2);
         const Bytes fresh = {0xEE, 0xEF};
         return t.OverwriteRanges(3, ranges, fresh.data(), {nullptr, 0, 2}, later);
       },
       [] {
         Bytes first = Rec(1);
         first[2] = 0xEE;
         first[3] = 0xEF;
         return TableFileBytes(1, {first});
       }()},
      {"append two to an empty file",
       {},
       [](TableFile& t, Status* later) {
         Bytes added = Rec(8);
         const Bytes nine = Rec(9);
         added.insert(added.end(), nine.begin(), nine.end());
         return t.OverwriteRanges(0, ByteRanges{}, nullptr, {added.data(), 2, 0}, later);
       },
       TableFileBytes(2, {Rec(8), Rec(9)})},
      {"append", three,
       [=](TableFile& t, Status* later) { return t.AppendRecord(3, nine.data(), later); },
       TableFileBytes(4, {Rec(1), Rec(2), Rec(3), Rec(9)})},
      {"append to an empty file",
       {},
       [=](TableFile& t, Status* later) { return t.AppendRecord(0, nine.data(), later); },
       TableFileBytes(1, {Rec(9)})},
      {"overwrite", three,
       [=](TableFile& t, Status* later) { return t.OverwriteRecord(1, nine.data(), later); },
       TableFileBytes(3, {Rec(1), Rec(9), Rec(3)})},
      {"delete first", three,
       [](TableFile& t, Status* later) { return t.DeleteRecord(0, 3, later); },
       TableFileBytes(2, {Rec(2), Rec(3)})},
      {"delete last", three,
       [](TableFile& t, Status* later) { return t.DeleteRecord(2, 3, later); },
       TableFileBytes(2, {Rec(1), Rec(2)})},
      {"insert first", three,
       [=](TableFile& t, Status* later) { return t.InsertRecord(0, 3, nine.data(), later); },
       TableFileBytes(4, {Rec(9), Rec(1), Rec(2), Rec(3)})},
      {"insert middle", three,
       [=](TableFile& t, Status* later) { return t.InsertRecord(2, 3, nine.data(), later); },
       TableFileBytes(4, {Rec(1), Rec(2), Rec(9), Rec(3)})},
      {"delete first by replacing the file", three,
       [](TableFile& t, Status* later) {
         t.ReplaceOnLargeDeletes(0);
         return t.DeleteRecord(0, 3, later);
       },
       TableFileBytes(2, {Rec(2), Rec(3)}), false},
  };
}

class JournalTest : public ::testing::Test {
 protected:
  // The fixture's file opened for writing through `env`, which is then armed
  // with `fault` (so the open itself does not count).
  std::unique_ptr<TableFile> OpenThrough(FaultyEnv& env, const Fault& fault) {
    std::unique_ptr<RawFile> file;
    Status opened = env.OpenFile(path_, Access::ReadWrite, &file);
    EXPECT_TRUE(opened.ok()) << Describe(opened);
    env.Arm(fault);
    return std::make_unique<TableFile>(&env, std::move(file), kR, path_);
  }
  static Env* System() { return Env::Default(); }

  std::string Journal() const { return JournalPath(path_); }
  bool JournalLeft() const { return std::filesystem::exists(Journal()); }
  // Whether anything but the table and its journal lies beside it (a
  // temporary file of a replacement).
  bool OthersLeft() const {
    const std::filesystem::path table = PathFromUtf8(path_);
    const std::filesystem::path journal = PathFromUtf8(Journal());
    for (const auto& entry : std::filesystem::directory_iterator(table.parent_path())) {
      const std::filesystem::path name = entry.path().filename();
      if (name != table.filename() && name != journal.filename()) return true;
    }
    return false;
  }

  TempDir dir_;
  std::string path_ = dir_.File("ObjectBase.tbl");
};

TEST_F(JournalTest, ChangesLeaveNoJournal) {
  for (const Change& c : Changes()) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(path_, c.before);
    std::unique_ptr<TableFile> table;
    ASSERT_TRUE(TableFile::Open(System(), path_, kR, Access::ReadWrite, &table).ok());
    // A change that commits sets it: success, as nothing failed after it.
    Status later = Status::Failure(StatusCode::kIoError);
    Status changed = c.run(*table, &later);
    EXPECT_TRUE(changed.ok()) << Describe(changed);
    EXPECT_TRUE(later.ok()) << Describe(later);
    ASSERT_TRUE(table->Close().ok());
    EXPECT_EQ(ReadFileBytes(path_), c.after);
    EXPECT_FALSE(JournalLeft());
  }
}

TEST_F(JournalTest, InsertPlacesTheRecord) {
  const struct {
    const char* name;
    Bytes before;
    int64_t index;
    int64_t listed;
    Bytes after;
  } cases[] = {
      {"into an empty file", {}, 0, 0, TableFileBytes(1, {Rec(9)})},
      {"at the end", TableFileBytes(1, {Rec(1)}), 1, 1, TableFileBytes(2, {Rec(1), Rec(9)})},
      {"first", TableFileBytes(2, {Rec(1), Rec(2)}), 0, 2,
       TableFileBytes(3, {Rec(9), Rec(1), Rec(2)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(path_, c.before);
    std::unique_ptr<TableFile> table;
    ASSERT_TRUE(TableFile::Open(System(), path_, kR, Access::ReadWrite, &table).ok());
    EXPECT_TRUE(table->InsertRecord(c.index, c.listed, Rec(9).data()).ok());
    EXPECT_FALSE(table->InsertRecord(c.listed + 2, c.listed + 1, Rec(9).data()).ok());
    EXPECT_FALSE(table->InsertRecord(0, c.listed, Rec(9).data()).ok());  // stale listed count
    ASSERT_TRUE(table->Close().ok());
    EXPECT_EQ(ReadFileBytes(path_), c.after);
  }
}

TEST_F(JournalTest, RangesOutsideTheRecordsOrOutOfOrderAreRefusedWithNothingWritten) {
  const Bytes three = TableFileBytes(3, {Rec(1), Rec(2), Rec(3)});
  const struct {
    const char* name;
    std::vector<std::pair<uint64_t, uint32_t>> ranges;
    StatusCode code;
    int64_t removed = 0;
    int64_t listed = 3;
  } cases[] = {
      {"over the count field", {{2, 3}}, StatusCode::kNoSuchRecord},
      {"in a record taken away", {{4 + 2 * kR, 1}}, StatusCode::kNoSuchRecord, 1},
      {"more records taken away than there are", {}, StatusCode::kNoSuchRecord, 4},
      {"past the last record", {{4 + 2 * kR + 4, 3}}, StatusCode::kNoSuchRecord},
      {"overlapping", {{5, 3}, {6, 1}}, StatusCode::kRangesOutOfOrder},
      {"descending", {{4 + kR, 1}, {4, 1}}, StatusCode::kRangesOutOfOrder},
      {"empty range", {{4, 0}}, StatusCode::kRangesOutOfOrder},
      {"a listed count the file does not have", {{4, 1}}, StatusCode::kLengthChanged, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(path_, three);
    ByteRanges ranges;
    for (const auto& [offset, length] : c.ranges) {
      ranges.offsets.push_back(offset);
      ranges.lengths.push_back(length);
    }
    const Bytes fresh(64, 0xEE);
    std::unique_ptr<TableFile> table;
    ASSERT_TRUE(TableFile::Open(System(), path_, kR, Access::ReadWrite, &table).ok());
    EXPECT_EQ(
        table->OverwriteRanges(c.listed, ranges, fresh.data(), {nullptr, 0, c.removed}).code(),
        c.code);
    ASSERT_TRUE(table->Close().ok());
    EXPECT_EQ(ReadFileBytes(path_), three);
    EXPECT_FALSE(JournalLeft());
  }
}

// Every call of every kind, on the table and on its journal, failing once
// and failing for good: the change either reports success and the file is
// the new one, or reports failure and the file is the old one, or says the
// table needs recovery, and a recovery later brings back the old one.
TEST_F(JournalTest, EveryFailingStepEndsOldOrNewNeverMixed) {
  int struckRuns = 0;
  for (const Change& c : Changes()) {
    for (int kind = 0; kind < kFileCallKinds; ++kind) {
      const auto call = static_cast<FileCall>(kind);
      for (bool persistent : {false, true}) {
        for (bool torn : {false, true}) {
          if (torn && call != FileCall::WriteAt) continue;
          for (int nth = 1;; ++nth) {
            SCOPED_TRACE(std::string(c.name) + ", " + FileCallName(call) + " #" +
                         std::to_string(nth) + (torn ? " torn" : "") +
                         (persistent ? " for good" : " once"));
            WriteFileBytes(path_, c.before);
            FaultyEnv env;
            Fault fault{call, nth, torn};
            fault.persistent = persistent;
            auto table = OpenThrough(env, fault);
            Status changed = c.run(*table, nullptr);
            const bool needsRecovery = table->needsRecovery();
            table->Close();
            if (!env.struck()) break;  // past the last call of that kind
            ASSERT_LT(nth, 100) << "the calls of that kind never end";
            ++struckRuns;
            EXPECT_FALSE(OthersLeft());
            if (changed.ok()) {
              EXPECT_FALSE(needsRecovery);
              EXPECT_EQ(ReadFileBytes(path_), c.after);
              EXPECT_FALSE(JournalLeft());
              continue;
            }
            EXPECT_NE(Describe(changed).find("磁盘已满"), std::string::npos) << Describe(changed);
            EXPECT_EQ(needsRecovery, changed.code() == StatusCode::kNeedsRecovery);
            if (needsRecovery || JournalLeft()) {
              if (!needsRecovery) {
                // Only a journal that never got complete may stay: it is harmless.
                JournalState state = JournalState::None;
                ASSERT_TRUE(InspectJournal(System(), Journal(), nullptr, 0, &state).ok());
                EXPECT_EQ(state, JournalState::Torn);
              }
              bool found = false;
              Status recovered = TableFile::Recover(System(), path_, &found);
              ASSERT_TRUE(recovered.ok()) << Describe(recovered);
            }
            EXPECT_EQ(ReadFileBytes(path_), c.before);
            EXPECT_FALSE(JournalLeft());
          }
        }
      }
    }
  }
  EXPECT_GT(struckRuns, 0);
}

// A writer that died part way through a change: whatever the table holds,
// opening it for writing puts back the old bytes.
TEST_F(JournalTest, OpeningForWritingRollsBackALeftJournal) {
  for (const Change& c : Changes()) {
    if (!c.journalled) continue;
    // The journal as the writer left it, and the table at several points of
    // the change: untouched, half way (the new bytes half written), done.
    for (int stage = 0; stage < 3; ++stage) {
      SCOPED_TRACE(std::string(c.name) + ", stage " + std::to_string(stage));
      WriteFileBytes(path_, c.before);
      // Journal the change by running it against a table whose journal may
      // not be removed (the commit), then stopping the rollback for good.
      {
        FaultyEnv env;
        Fault stop{FileCall::Remove, 1};
        stop.persistent = true;
        auto table = OpenThrough(env, stop);
        c.run(*table, nullptr);
        table->Close();
      }
      ASSERT_TRUE(JournalLeft());
      Bytes mixed = c.after;
      if (stage == 0) mixed = c.before;
      if (stage == 1) {
        mixed = c.before;
        for (size_t i = 0; i < std::min(mixed.size(), c.after.size()) / 2; ++i) {
          mixed[i] = c.after[i];
        }
      }
      WriteFileBytes(path_, mixed);

      std::unique_ptr<TableFile> table;
      ASSERT_TRUE(TableFile::Open(System(), path_, kR, Access::ReadWrite, &table).ok());
      ASSERT_TRUE(table->Close().ok());
      EXPECT_EQ(ReadFileBytes(path_), c.before);
      EXPECT_FALSE(JournalLeft());
    }
  }
}

// A journal with `edit` made to its body (everything before the checksum)
// and a checksum that fits again: what only a person or another program
// makes, since the checksum no longer tells.
Bytes Resealed(const Bytes& journal, const std::function<void(Bytes&)>& edit) {
  Bytes body(journal.begin(), journal.end() - 8);
  edit(body);
  const uint64_t sum = JournalChecksum(body.data(), body.size());
  for (int k = 0; k < 8; ++k) body.push_back(static_cast<uint8_t>(sum >> (8 * k)));
  return body;
}

void Put64(Bytes& bytes, size_t at, uint64_t value) {
  for (int k = 0; k < 8; ++k) bytes[at + k] = static_cast<uint8_t>(value >> (8 * k));
}

// Every kind of journal a table may find beside it. A torn one (never
// sealed) is removed and the table left alone; a sealed one that is
// damaged, of an older build, no journal at all, or that does not belong
// to the table now there is kept and refused by name, by a writer's open,
// a reader and a recovery alike, and the table is left alone; one that
// belongs puts the old table back.
TEST_F(JournalTest, EveryKindOfJournalIsRolledBackRemovedOrRefused) {
  const Bytes before = TableFileBytes(3, {Rec(1), Rec(2), Rec(3)});
  const Bytes after = TableFileBytes(2, {Rec(2), Rec(3)});
  const Bytes half = TableFileBytes(3, {Rec(2), Rec(3), Rec(3)});  // a delete stopped half way
  // A sealed journal of deleting record 0.
  WriteFileBytes(path_, before);
  {
    std::unique_ptr<RawFile> raw;
    ASSERT_TRUE(System()->OpenFile(path_, Access::ReadOnly, &raw).ok());
    ASSERT_TRUE(WriteJournal(System(), Journal(), *raw, PlanDelete(kR, 3, 0)).ok());
    ASSERT_TRUE(raw->Close().ok());
  }
  const Bytes sealed = ReadFileBytes(Journal());
  Bytes unsealed = sealed;
  std::fill(unsealed.begin() + kJournalSealOffset, unsealed.begin() + kJournalSealOffset + 8, 0);
  const size_t oldBytesAt = sealed.size() - 8 - 16 - (before.size() - 4);  // the last region's

  enum class Outcome { RolledBack, Removed, Refused };
  const struct {
    const char* name;
    Bytes journal;
    Bytes table;
    Outcome outcome;
    StatusCode code;
  } cases[] = {
      {"sealed, table half way", sealed, half, Outcome::RolledBack, StatusCode::kOk},
      {"sealed, table changed", sealed, after, Outcome::RolledBack, StatusCode::kOk},
      {"sealed, table untouched", sealed, before, Outcome::RolledBack, StatusCode::kOk},
      {"empty", {}, after, Outcome::Removed, StatusCode::kOk},
      {"zeros", Bytes(sealed.size(), 0), after, Outcome::Removed, StatusCode::kOk},
      {"never sealed", unsealed, after, Outcome::Removed, StatusCode::kOk},
      {"never sealed, cut short", Bytes(unsealed.begin(), unsealed.begin() + 40), after,
       Outcome::Removed, StatusCode::kOk},
      {"head cut short", Bytes(sealed.begin(), sealed.begin() + 5), after, Outcome::Removed,
       StatusCode::kOk},
      {"sealed, cut short", Bytes(sealed.begin(), sealed.end() - 5), half, Outcome::Refused,
       StatusCode::kJournalDamaged},
      {"sealed, last byte lost", Bytes(sealed.begin(), sealed.end() - 1), half, Outcome::Refused,
       StatusCode::kJournalDamaged},
      {"a bit flipped in the old bytes",
       [&] {
         Bytes b = sealed;
         b[oldBytesAt + 1] ^= 0x01;
         return b;
       }(),
       half, Outcome::Refused, StatusCode::kJournalDamaged},
      {"old bytes zeroed",
       [&] {
         Bytes b = sealed;
         std::fill(b.begin() + oldBytesAt, b.begin() + oldBytesAt + kR, 0);
         return b;
       }(),
       half, Outcome::Refused, StatusCode::kJournalDamaged},
      {"a bit flipped in the seal",
       [&] {
         Bytes b = sealed;
         b[kJournalSealOffset] ^= 0x04;
         return b;
       }(),
       half, Outcome::Refused, StatusCode::kJournalDamaged},
      {"bytes after the last region, checksum fitting",
       Resealed(sealed,
                [](Bytes& body) {
                  body.insert(body.end(), {1, 2, 3});
                }),
       half, Outcome::Refused, StatusCode::kJournalDamaged},
      {"of an older build", Bytes{'T', 'B', 'L', 'J', 'R', 'N', 'L', '1', 0, 0, 0, 0}, half,
       Outcome::Refused, StatusCode::kJournalOldFormat},
      {"no journal", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, half, Outcome::Refused,
       StatusCode::kNotAJournal},
      {"of a table of another record size",
       Resealed(sealed,
                [](Bytes& body) {
                  body[16] = kR / 2;
                  Put64(body, 32, 6);  // the same length in records of 3 bytes
                }),
       half, Outcome::Refused, StatusCode::kJournalRecordSize},
      {"beside a table of another length", sealed, TableFileBytes(1, {Rec(1)}), Outcome::Refused,
       StatusCode::kJournalLength},
      {"beside another table of the same length", sealed,
       TableFileBytes(3, {Rec(7), Rec(8), Rec(9)}), Outcome::Refused, StatusCode::kJournalContent},
      {"beside the table as it was, one byte differing", [&] { return sealed; }(),
       [&] {
         Bytes b = before;
         b[10] ^= 0x80;
         return b;
       }(),
       Outcome::Refused, StatusCode::kJournalContent},
      {"claiming an old length of 100 GiB",
       Resealed(sealed,
                [](Bytes& body) {
                  const uint64_t huge = uint64_t{100} << 30;
                  Put64(body, 24, 4 + (huge - 4) / kR * kR);
                  Put64(body, 32, (huge - 4) / kR);
                }),
       half, Outcome::Refused, StatusCode::kJournalLength},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(path_, c.table);
    WriteFileBytes(Journal(), c.journal);
    JournalState state = JournalState::None;
    Status inspected = InspectJournal(System(), Journal(), nullptr, 0, &state);
    if (c.outcome == Outcome::Removed) {
      EXPECT_TRUE(inspected.ok()) << Describe(inspected);
      EXPECT_EQ(state, JournalState::Torn);
    }
    if (c.outcome == Outcome::Refused) {
      // A reader and a writer stop, naming the journal; nothing changes.
      std::unique_ptr<TableFile> reader;
      ASSERT_TRUE(TableFile::Open(System(), path_, kR, Access::ReadOnly, &reader).ok());
      Bytes record(kR);
      Status read = reader->ReadRecord(0, record.data());
      EXPECT_EQ(read.code(), c.code) << Describe(read);
      EXPECT_TRUE(IsRefusedJournal(read));
      EXPECT_NE(Describe(read).find(Journal()), std::string::npos) << Describe(read);
      std::unique_ptr<TableFile> writer;
      Status opened = TableFile::Open(System(), path_, kR, Access::ReadWrite, &writer);
      EXPECT_EQ(opened.code(), c.code) << Describe(opened);
    }
    bool found = false;
    Status recovered = TableFile::Recover(System(), path_, &found, kR);
    if (c.outcome == Outcome::Refused) {
      EXPECT_EQ(recovered.code(), c.code) << Describe(recovered);
      EXPECT_EQ(ReadFileBytes(path_), c.table);
      ASSERT_TRUE(JournalLeft());
      EXPECT_EQ(ReadFileBytes(Journal()), c.journal);
      // Until a person discards it.
      ASSERT_TRUE(TableFile::DiscardJournal(System(), path_, &found).ok());
      EXPECT_TRUE(found);
      EXPECT_EQ(ReadFileBytes(path_), c.table);
    } else {
      EXPECT_TRUE(recovered.ok()) << Describe(recovered);
      EXPECT_TRUE(found);
      EXPECT_EQ(ReadFileBytes(path_), c.outcome == Outcome::RolledBack ? before : c.table);
    }
    EXPECT_FALSE(JournalLeft());
  }
}

// What is no regular file where the journal goes is no journal: refused by
// the journal's name, not blamed on the table.
TEST_F(JournalTest, AFolderWhereTheJournalGoesIsRefusedByName) {
  const Bytes before = TableFileBytes(1, {Rec(1)});
  WriteFileBytes(path_, before);
  std::filesystem::create_directory(PathFromUtf8(Journal()));
  std::unique_ptr<TableFile> table;
  Status opened = TableFile::Open(System(), path_, kR, Access::ReadWrite, &table);
  EXPECT_EQ(opened.code(), StatusCode::kNotAJournal) << Describe(opened);
  EXPECT_NE(Describe(opened).find(Journal()), std::string::npos) << Describe(opened);
  EXPECT_EQ(ReadFileBytes(path_), before);
}

// The journal's entry in its folder is flushed before the table is
// touched: a folder flush that fails stops the change with the table as it was.
TEST_F(JournalTest, TheJournalIsInItsFolderBeforeTheTableIsTouched) {
  for (const Change& c : Changes()) {
    if (!c.journalled) continue;
    SCOPED_TRACE(c.name);
    WriteFileBytes(path_, c.before);
    FaultyEnv env;
    auto table = OpenThrough(env, Fault{FileCall::SyncFolder, 1});
    Status changed = c.run(*table, nullptr);
    table->Close();
    EXPECT_EQ(changed.code(), StatusCode::kNoSpace) << Describe(changed);
    EXPECT_EQ(ReadFileBytes(path_), c.before);
    EXPECT_FALSE(JournalLeft());
  }
}

// A reader never reads through a journal that needs rolling back: it rolls
// it back itself when no writer holds the table, and otherwise refuses,
// saying how to recover.
TEST_F(JournalTest, ReadersRollBackOrRefuseALeftJournal) {
  const Bytes before = TableFileBytes(3, {Rec(1), Rec(2), Rec(3)});
  const Bytes half = TableFileBytes(3, {Rec(2), Rec(3), Rec(3)});  // a delete stopped half way
  auto leaveJournal = [&] {
    WriteFileBytes(path_, before);
    std::unique_ptr<RawFile> raw;
    ASSERT_TRUE(System()->OpenFile(path_, Access::ReadOnly, &raw).ok());
    ASSERT_TRUE(WriteJournal(System(), Journal(), *raw, PlanDelete(kR, 3, 0)).ok());
    WriteFileBytes(path_, half);
  };

  leaveJournal();
  std::unique_ptr<TableFile> reader;
  ASSERT_TRUE(TableFile::Open(System(), path_, kR, Access::ReadOnly, &reader).ok());
  Bytes record(kR);
  ASSERT_TRUE(reader->ReadRecord(0, record.data()).ok());
  EXPECT_EQ(record, Rec(1));
  EXPECT_EQ(ReadFileBytes(path_), before);
  EXPECT_FALSE(JournalLeft());

  // The journal's writer is alive (it failed to roll back and holds the table).
  leaveJournal();
  std::unique_ptr<RawFile> writer;
  ASSERT_TRUE(System()->OpenFile(path_, Access::ReadWrite, &writer).ok());
  Status refused = reader->ReadRecord(0, record.data());
  EXPECT_FALSE(refused.ok());
  EXPECT_NE(Describe(refused).find("tbltool recover"), std::string::npos) << Describe(refused);
  int64_t count = 0;
  EXPECT_FALSE(reader->ListRecords([](int64_t, const uint8_t*) {}, &count).ok());
  EXPECT_EQ(ReadFileBytes(path_), half);
}

// A change waiting for a reader that is still reading keeps new readers
// out, so the readers already in drain and the change gets its turn however
// many readers keep coming.
TEST_F(JournalTest, AWaitingChangeKeepsNewReadersOut) {
  WriteFileBytes(path_, TableFileBytes(3, {Rec(1), Rec(2), Rec(3)}));
  std::unique_ptr<TableFile> first;
  ASSERT_TRUE(TableFile::Open(System(), path_, kR, Access::ReadOnly, &first).ok());
  ASSERT_TRUE(first->BeginRead().ok());

  std::atomic<bool> deleted{false};
  Status changed;
  std::thread writer([&] {
    std::unique_ptr<TableFile> table;
    changed = TableFile::Open(System(), path_, kR, Access::ReadWrite, &table);
    if (changed.ok()) changed = table->DeleteRecord(0, 3);
    deleted = true;
  });
  // Readers that come while the change waits are turned away...
  bool turnedAway = false;
  for (int attempt = 0; attempt < 400 && !turnedAway; ++attempt) {
    std::unique_ptr<TableFile> late;
    ASSERT_TRUE(TableFile::Open(System(), path_, kR, Access::ReadOnly, &late).ok());
    late->SetLockWait(std::chrono::milliseconds(0));
    Status read = late->BeginRead();
    if (read.ok()) {
      late->EndRead();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } else {
      EXPECT_EQ(read.code(), StatusCode::kWriteInProgress);
      turnedAway = true;
    }
  }
  EXPECT_TRUE(turnedAway);
  EXPECT_FALSE(deleted);
  // ... and once the reader already in finishes, the change is made.
  first->EndRead();
  writer.join();
  EXPECT_TRUE(changed.ok()) << Describe(changed);
  EXPECT_EQ(ReadFileBytes(path_), TableFileBytes(2, {Rec(2), Rec(3)}));
}

// A delete made by replacing the file: a reader that had the old file open
// reads it whole, the writer goes on with the new file and keeps other
// writers out of it, and nothing is left beside the table.
TEST_F(JournalTest, ALargeDeleteReplacesTheFileAndTheWriterGoesOn) {
  WriteFileBytes(path_, TableFileBytes(4, {Rec(1), Rec(2), Rec(3), Rec(4)}));
  std::unique_ptr<TableFile> reader;
  ASSERT_TRUE(TableFile::Open(System(), path_, kR, Access::ReadOnly, &reader).ok());
  FaultyEnv env;
  std::unique_ptr<TableFile> table;
  ASSERT_TRUE(TableFile::Open(&env, path_, kR, Access::ReadWrite, &table).ok());
  table->ReplaceOnLargeDeletes(2 * kR);
  ASSERT_TRUE(table->DeleteRecord(2, 4).ok());  // moves 1 record: in place
  EXPECT_EQ(env.calls(FileCall::Rename), 0);
  Status later = Status::Failure(StatusCode::kIoError);
  Status replaced = table->DeleteRecord(0, 3, &later);  // moves 2 records of 2: replaced
  ASSERT_TRUE(replaced.ok()) << Describe(replaced);
  EXPECT_EQ(env.calls(FileCall::Rename), 1);
  EXPECT_TRUE(later.ok()) << Describe(later);

  std::unique_ptr<TableFile> other;
  EXPECT_EQ(TableFile::Open(System(), path_, kR, Access::ReadWrite, &other).code(),
            StatusCode::kLocked);
  ASSERT_TRUE(table->AppendRecord(2, Rec(9).data()).ok());
  Bytes read(kR);
  ASSERT_TRUE(table->ReadRecord(2, read.data()).ok());
  EXPECT_EQ(read, Rec(9));
  ASSERT_TRUE(table->Close().ok());
  const Bytes newFile = TableFileBytes(3, {Rec(2), Rec(4), Rec(9)});
  EXPECT_EQ(ReadFileBytes(path_), newFile);
  EXPECT_FALSE(OthersLeft());

  // The reader's file as the replacement found it.
  int64_t count = 0;
  ASSERT_TRUE(reader->CountRecords(&count).ok());
  ASSERT_EQ(count, 3);
  Bytes old(3 * kR);
  ASSERT_TRUE(reader->ReadRecords(0, 3, old.data()).ok());
  const Bytes oldFile = TableFileBytes(3, {Rec(1), Rec(2), Rec(4)});
#ifdef _WIN32
  // Where a reader's open keeps the name, the records moved in place.
  if (old == Bytes(newFile.begin() + 4, newFile.end())) return;
#endif
  EXPECT_EQ(old, Bytes(oldFile.begin() + 4, oldFile.end()));
}

// A table with a second name (a hard link) is never replaced: both names
// keep leading to the one table.
TEST_F(JournalTest, ADeleteKeepsATableWithTwoNamesInPlace) {
  WriteFileBytes(path_, TableFileBytes(2, {Rec(1), Rec(2)}));
  const std::string second = dir_.File("Second.tbl");
  std::error_code failed;
  std::filesystem::create_hard_link(PathFromUtf8(path_), PathFromUtf8(second), failed);
  if (failed) GTEST_SKIP() << "no hard links here: " << failed.message();
  FaultyEnv env;
  std::unique_ptr<TableFile> table;
  ASSERT_TRUE(TableFile::Open(&env, path_, kR, Access::ReadWrite, &table).ok());
  table->ReplaceOnLargeDeletes(0);
  ASSERT_TRUE(table->DeleteRecord(0, 2).ok());
  ASSERT_TRUE(table->Close().ok());
  EXPECT_EQ(env.calls(FileCall::Rename), 0);
  EXPECT_EQ(ReadFileBytes(path_), TableFileBytes(1, {Rec(2)}));
  EXPECT_EQ(ReadFileBytes(second), TableFileBytes(1, {Rec(2)}));
}

// Readers listing while a writer deletes and inserts at the front of a table
// of several megabytes see it before or after each change, never between.
TEST_F(JournalTest, ReadersNeverSeeAMix) {
  constexpr uint32_t kBigR = 1000;
  constexpr int kCount = 6000;
  auto record = [](int32_t id) {
    Bytes r(kBigR, static_cast<uint8_t>(id));
    PutInt32(r, 0, id);
    return r;
  };
  std::vector<Bytes> records;
  for (int i = 0; i < kCount; ++i) records.push_back(record(i));
  WriteFileBytes(path_, TableFileBytes(kCount, records));

  for (bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "deletes replace the file" : "deletes move in place");
    std::atomic<bool> done{false};
    std::thread writer([&] {
      struct Done {
        std::atomic<bool>& flag;
        ~Done() { flag = true; }
      } finally{done};
      std::unique_ptr<TableFile> table;
      ASSERT_TRUE(TableFile::Open(System(), path_, kBigR, Access::ReadWrite, &table).ok());
      if (replacing) table->ReplaceOnLargeDeletes(0);
      // A pause between changes, as between an editor's, lets waiting readers
      // in: changes back to back may keep a reader out longer than it waits.
      auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); };
      for (int round = 0; round < 8; ++round) {
        ASSERT_TRUE(table->DeleteRecord(0, kCount).ok());
        pause();
        ASSERT_TRUE(table->InsertRecord(0, kCount - 1, record(0).data()).ok());
        pause();
      }
    });
    int listings = 0;
    while (!done) {
      std::unique_ptr<TableFile> reader;
      ASSERT_TRUE(TableFile::Open(System(), path_, kBigR, Access::ReadOnly, &reader).ok());
      int64_t count = 0;
      int32_t expected = -1;
      int64_t wrong = 0;
      Status listed = reader->ListRecords(
          [&](int64_t, const uint8_t* r) {
            const int32_t id = LoadInt32(r);
            if (expected < 0) expected = id;  // 0 before a delete, 1 after it
            if (id != expected || r[kBigR - 1] != static_cast<uint8_t>(id)) ++wrong;
            ++expected;
          },
          &count);
      ASSERT_TRUE(listed.ok()) << Describe(listed);
      EXPECT_EQ(wrong, 0);
      EXPECT_EQ(expected, kCount);
      ++listings;
    }
    writer.join();
    EXPECT_GT(listings, 0);
  }
}

}  // namespace
}  // namespace tbl::test
