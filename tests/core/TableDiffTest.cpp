// Comparing two versions of a table file: matching records by ID (the k-th
// record of an ID with the k-th), by index, field differences including
// bytes no box shows, and carrying the differences over with a change set.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/RecordBoxes.h"
#include "exchange/TableDiff.h"
#include "exchange/TablePatch.h"
#include "schemas/Catalogue.h"
#include "support/CaseName.h"
#include "support/TestFiles.h"
#include "words/Reasons.h"

namespace tbl::test {
namespace {

// A record of 8 bytes: its ID, then a value.
struct Rec {
  int32_t id;
  int32_t value;
};

Bytes FileOf(const std::vector<Rec>& records, size_t partialTail = 0) {
  Bytes bytes(4 + records.size() * 8 + partialTail, 0xEE);
  PutInt32(bytes, 0, static_cast<int32_t>(records.size()));
  for (size_t i = 0; i < records.size(); ++i) {
    PutInt32(bytes, 4 + i * 8, records[i].id);
    PutInt32(bytes, 8 + i * 8, records[i].value);
  }
  return bytes;
}

// The differences between two files of these records, each followed by a
// partial record of the given length (no record at all).
TableDifferences DiffOf(const std::vector<Rec>& oldRecords, const std::vector<Rec>& newRecords,
                        DiffMatch match, size_t oldTail = 0, size_t newTail = 0) {
  TempDir dir;
  WriteFileBytes(dir.File("old.tbl"), FileOf(oldRecords, oldTail));
  WriteFileBytes(dir.File("new.tbl"), FileOf(newRecords, newTail));
  TableDifferences d;
  const Status s =
      DiffTableFiles(Env::Default(), dir.File("old.tbl"), dir.File("new.tbl"), 8, match, &d);
  EXPECT_TRUE(s.ok()) << Describe(s);
  return d;
}

// The changed records as (old index, new index).
std::vector<std::pair<int64_t, int64_t>> ChangedPairs(const TableDifferences& d) {
  std::vector<std::pair<int64_t, int64_t>> pairs;
  for (const RecordPair& p : d.changed) pairs.emplace_back(p.oldIndex, p.newIndex);
  return pairs;
}

struct MatchCase {
  const char* name;
  std::vector<Rec> oldRecords;
  std::vector<Rec> newRecords;
  DiffMatch match;
  std::vector<int64_t> added;
  std::vector<int64_t> removed;
  std::vector<std::pair<int64_t, int64_t>> changed;
};

const std::vector<MatchCase> kMatchCases = {
    {"Same", {{1, 0}, {2, 0}}, {{1, 0}, {2, 0}}, DiffMatch::ById, {}, {}, {}},
    {"MovedIsNotChanged",
     {{1, 0}, {2, 0}, {3, 0}},
     {{3, 0}, {1, 0}, {2, 0}},
     DiffMatch::ById,
     {},
     {},
     {}},
    {"AddedRemovedChanged",
     {{1, 0}, {2, 0}, {3, 0}},
     {{3, 9}, {4, 0}, {1, 0}},
     DiffMatch::ById,
     {1},
     {1},
     {{2, 0}}},
    {"RepeatedIdsMatchInTurn",
     {{5, 1}, {7, 0}, {5, 2}, {5, 3}},
     {{5, 1}, {5, 9}, {7, 0}},
     DiffMatch::ById,
     {},
     {3},
     {{2, 1}}},
    {"RepeatedIdsMovedApart",
     {{5, 1}, {5, 2}},
     {{5, 1}, {6, 0}, {5, 2}, {5, 4}},
     DiffMatch::ById,
     {1, 3},
     {},
     {}},
    {"InStepThenApart",
     {{1, 0}, {2, 0}, {3, 0}, {4, 0}},
     {{1, 9}, {2, 0}, {4, 0}, {3, 1}},
     DiffMatch::ById,
     {},
     {},
     {{0, 0}, {2, 3}}},
    {"RepeatedIdInStepThenApart",
     {{5, 1}, {5, 2}, {6, 0}},
     {{5, 1}, {6, 0}, {5, 3}},
     DiffMatch::ById,
     {},
     {},
     {{1, 2}}},
    {"InStepThenLonger", {{1, 0}, {2, 0}}, {{1, 0}, {2, 0}, {2, 0}}, DiffMatch::ById, {2}, {}, {}},
    {"InStepThenShorter",
     {{1, 0}, {2, 0}, {1, 0}},
     {{1, 0}, {2, 5}},
     DiffMatch::ById,
     {},
     {2},
     {{1, 1}}},
    {"ByIndexPairsPositions",
     {{1, 0}, {2, 0}, {3, 0}},
     {{2, 0}, {1, 0}},
     DiffMatch::ByIndex,
     {},
     {2},
     {{0, 0}, {1, 1}}},
    {"ByIndexLongerNew", {{1, 0}}, {{1, 0}, {1, 0}}, DiffMatch::ByIndex, {1}, {}, {}},
    {"EmptyOld", {}, {{1, 0}, {1, 0}}, DiffMatch::ById, {0, 1}, {}, {}},
    {"EmptyNew", {{1, 0}, {2, 0}}, {}, DiffMatch::ById, {}, {0, 1}, {}},
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

class DiffMatching : public ::testing::TestWithParam<MatchCase> {};

TEST_P(DiffMatching, FindsTheDifferences) {
  const MatchCase& c = GetParam();
  const TableDifferences d = DiffOf(c.oldRecords, c.newRecords, c.match, 3, 5);

  EXPECT_EQ(d.added, c.added);
  EXPECT_EQ(d.removed, c.removed);
  EXPECT_EQ(ChangedPairs(d), c.changed);
}

INSTANTIATE_TEST_SUITE_P(Cases, DiffMatching, ::testing::ValuesIn(kMatchCases), test::ByName());

// Files of several read blocks, the new one in reverse order with every
// 97th record changed: nothing is lost between blocks or in out-of-order reads.
TEST(TableDiffTest, LargeFilesInReverseOrder) {
  std::vector<Rec> oldRecords;
  for (int32_t i = 0; i < 400000; ++i) oldRecords.push_back({i / 2, i});
  std::vector<Rec> newRecords(oldRecords.rbegin(), oldRecords.rend());
  // Swapping neighbours puts the two records of each ID back in their old
  // order, so each one matches its own old version.
  for (size_t j = 0; j + 1 < newRecords.size(); j += 2) std::swap(newRecords[j], newRecords[j + 1]);
  std::vector<int64_t> expected;
  for (size_t j = 0; j < newRecords.size(); j += 97) {
    newRecords[j].value = -1;
    expected.push_back(static_cast<int64_t>(j));
  }

  const TableDifferences d = DiffOf(oldRecords, newRecords, DiffMatch::ById);

  EXPECT_TRUE(d.added.empty());
  EXPECT_TRUE(d.removed.empty());
  std::vector<int64_t> changed;
  for (const RecordPair& p : d.changed) {
    changed.push_back(p.newIndex);
    EXPECT_EQ(p.oldIndex, static_cast<int64_t>(oldRecords.size()) - 1 - (p.newIndex ^ 1))
        << p.newIndex;
  }
  EXPECT_EQ(changed, expected);
}

// Files of several read blocks in the same order until one record is put in
// far past the first block: records before it pair by index, the later ones
// with their old selves one place back.
TEST(TableDiffTest, LargeFilesInStepUntilAnInsert) {
  std::vector<Rec> oldRecords;
  for (int32_t i = 0; i < 300000; ++i) oldRecords.push_back({i, i});
  std::vector<Rec> newRecords = oldRecords;
  const size_t inserted = 200003;
  newRecords.insert(newRecords.begin() + inserted, Rec{-7, 0});
  std::vector<std::pair<int64_t, int64_t>> expected;
  for (size_t j = 0; j < newRecords.size(); j += 97) {
    if (j == inserted) continue;
    newRecords[j].value = -1;
    const auto i = static_cast<int64_t>(j < inserted ? j : j - 1);
    expected.emplace_back(i, static_cast<int64_t>(j));
  }

  const TableDifferences d = DiffOf(oldRecords, newRecords, DiffMatch::ById);

  EXPECT_EQ(d.added, std::vector<int64_t>{static_cast<int64_t>(inserted)});
  EXPECT_TRUE(d.removed.empty());
  EXPECT_EQ(ChangedPairs(d), expected);
}

TEST(TableDiffTest, AMissingFileIsNamed) {
  TempDir dir;
  WriteFileBytes(dir.File("old.tbl"), FileOf({{1, 0}}));
  TableDifferences d;
  Status s = DiffTableFiles(Env::Default(), dir.File("old.tbl"), dir.File("gone.tbl"), 8,
                            DiffMatch::ById, &d);
  EXPECT_FALSE(s.ok());
  EXPECT_NE(Describe(s).find("gone.tbl"), std::string::npos) << Describe(s);
}

const TableSchema& Character() { return *FindTable("CharacterStateBase"); }

std::vector<uint8_t> Built(const std::vector<std::string>& boxes) {
  std::vector<uint8_t> record(Character().recordSize);
  EXPECT_TRUE(BoxesToRecord(Character(), boxes, record.data()).ok());
  return record;
}

std::vector<std::string> CharacterBoxes(const std::string& name, const std::string& first) {
  return {"7", name, first, "-1", "0", "一\r\n二", "0"};
}

// A record not written by the editor (junk after a text, fixed fields off
// their constants) saved with a new name: the name is one difference, the
// bytes the save cleared or set are others; applying them all gives the new
// record exactly.
TEST(TableDiffTest, DifferencesCarryEveryByteOver) {
  std::vector<uint8_t> oldRecord = Built(CharacterBoxes("山贼头目", "5"));
  oldRecord[4 + 12] = 0x41;    // after the name's zero
  oldRecord[46] = 0x00;        // inside the first fixed field
  oldRecord[56 + 300] = 0x42;  // far after the memo's text
  std::vector<uint8_t> newRecord = Built(CharacterBoxes("山贼", "5"));

  std::vector<FieldDifference> d = CompareRecords(Character(), oldRecord.data(), newRecord.data());

  ASSERT_EQ(d.size(), 3u);
  EXPECT_FALSE(d[0].hidden);
  EXPECT_EQ(Character().fields[d[0].field].label, "名称");
  EXPECT_EQ(d[0].oldValue, "山贼头目");
  EXPECT_EQ(d[0].newValue, "山贼");
  EXPECT_TRUE(d[1].hidden);
  EXPECT_EQ(d[1].offset, 44u);  // widened to the whole fixed field
  EXPECT_EQ(HexBytes(d[1].oldValue), "FF FF 00 FF");
  EXPECT_EQ(HexBytes(d[1].newValue), "FF FF FF FF");
  EXPECT_TRUE(d[2].hidden);
  EXPECT_EQ(d[2].offset, 356u);
  EXPECT_EQ(HexBytes(d[2].oldValue), "42");

  ChangeSet changes;
  ChangedRecord change{7, 0, {}, {}};
  for (const FieldDifference& f : d) {
    if (f.hidden) {
      change.oldValues.bytes.push_back({f.offset, f.oldValue});
      change.newValues.bytes.push_back({f.offset, f.newValue});
    } else {
      change.oldValues.fields.emplace_back(f.field, f.oldValue);
      change.newValues.fields.emplace_back(f.field, f.newValue);
    }
  }
  changes.changed.push_back(change);
  std::vector<uint8_t> records = oldRecord;
  std::vector<PatchConflict> conflicts;
  ASSERT_TRUE(ApplyChangeSet(Character(), changes, false, &records, &conflicts).ok());
  EXPECT_TRUE(conflicts.empty());
  EXPECT_EQ(records, newRecord);
}

TEST(TableDiffTest, AnEditorWrittenRecordHasNoBytesBeyondItsBoxes) {
  std::vector<uint8_t> record = Built(CharacterBoxes("野狼", "1"));
  EXPECT_TRUE(BytesBeyondBoxes(Character(), record.data()).empty());
  record[4 + 20] = 1;
  std::vector<ByteRun> runs = BytesBeyondBoxes(Character(), record.data());
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].offset, 24u);
  EXPECT_EQ(runs[0].bytes, std::string(1, '\x01'));
}

// Records that share an ID are found by their index while it still holds
// the ID, else the first one not yet taken.
TEST(TableDiffTest, PatchFindsRepeatedIdsByIndexThenInTurn) {
  std::vector<uint8_t> records;
  for (const char* name : {"甲", "乙", "丙"}) {
    std::vector<uint8_t> r = Built(CharacterBoxes(name, "0"));
    records.insert(records.end(), r.begin(), r.end());
  }
  ChangeSet changes;
  changes.removed.push_back({7, 2, {}});   // the third
  changes.removed.push_back({7, 40, {}});  // a stale index: the first left
  std::vector<PatchConflict> conflicts;
  ASSERT_TRUE(ApplyChangeSet(Character(), changes, false, &records, &conflicts).ok());
  EXPECT_TRUE(conflicts.empty());
  ASSERT_EQ(records.size(), Character().recordSize);
  EXPECT_EQ(RecordToBoxes(Character(), records.data())[1], "乙");
}

// A change set that cannot be carried over fails with where it could not
// (the record, the added record, the bytes past the record) and the cause
// beside it, and leaves the records as they were.
TEST(TableDiffTest, APatchThatCannotBeAppliedSaysWhereAndChangesNothing) {
  const std::string tooLong(40, 'x');  // 名称 holds 31 bytes
  const uint32_t size = Character().recordSize;
  struct Case {
    const char* name;
    ChangeSet changes;
    StatusCode code;
    std::vector<std::string> facts;
    bool caused;
  };
  const Case cases[] = {
      {"BytesPastTheRecord",
       {{}, {{7, 1, {}, {{}, {{size - 2, "abcd"}}}}}, {}},
       StatusCode::kBytesOutsideRecord,
       {std::to_string(size - 2), "4", std::to_string(size)},
       false},
      {"ChangedValueThatDoesNotFit",
       {{}, {{7, 1, {{{1, "乙"}}, {}}, {{{1, tooLong}}, {}}}}, {}},
       StatusCode::kInRecord,
       {"1"},
       true},
      {"AddedValueThatDoesNotFit",
       {{}, {}, {{{{0, "8"}}, {}}, {{{1, tooLong}}, {}}}},
       StatusCode::kInAddedRecord,
       {"2"},
       true},
  };
  std::vector<uint8_t> records;
  for (const char* name : {"甲", "乙"}) {
    std::vector<uint8_t> r = Built(CharacterBoxes(name, "0"));
    records.insert(records.end(), r.begin(), r.end());
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> patched = records;
    std::vector<PatchConflict> conflicts;
    const Status s = ApplyChangeSet(Character(), c.changes, false, &patched, &conflicts);
    EXPECT_EQ(s.code(), c.code) << Describe(s);
    for (size_t i = 0; i <= c.facts.size(); ++i) {
      EXPECT_EQ(s.fact(i), i < c.facts.size() ? c.facts[i] : "") << i;
    }
    EXPECT_EQ(s.cause() != nullptr, c.caused);
    EXPECT_TRUE(conflicts.empty());
    EXPECT_EQ(patched, records);
  }
}

// Two files that cannot be compared as versions of one table fail with
// the kind of fault and its facts, the first file's before the second's.
TEST(TableDiffTest, VersionsThatCannotBeComparedSayWhy) {
  TempDir dir;
  const Bytes honor = {1, 0, 0, 0, 5, 0, 0, 0, 9, 0, 0, 0};
  WriteFileBytes(dir.File("HonorBase.tbl"), honor);
  WriteFileBytes(dir.File("a.tbl"), honor);
  WriteFileBytes(dir.File("short.tbl"), Bytes{1, 0, 0, 0, 5, 0, 0});
  std::filesystem::create_directory(dir.path() / "d.tbl");
  const std::string base = dir.File("HonorBase.tbl");
  struct Case {
    const char* name;
    std::string oldPath;
    std::string newPath;
    std::string table;
    StatusCode code;
    std::vector<std::string> facts;
  };
  const Case cases[] = {
      {"Missing",
       dir.File("gone.tbl"),
       base,
       "HonorBase",
       StatusCode::kFileMissing,
       {dir.File("gone.tbl")}},
      {"Folder", base, dir.File("d.tbl"), "HonorBase", StatusCode::kNotAFile, {dir.File("d.tbl")}},
      {"WrongLength",
       base,
       dir.File("short.tbl"),
       "HonorBase",
       StatusCode::kLengthNotOfTable,
       {dir.File("short.tbl"), "7", "HonorBase", "8"}},
      {"UnknownTable", base, base, "Nope", StatusCode::kUnknownTable, {"Nope"}},
      {"TwoTables",
       base,
       dir.File("NpcBase.tbl"),
       "",
       StatusCode::kTwoTables,
       {base, "HonorBase", dir.File("NpcBase.tbl"), "NpcBase"}},
      {"NoNameTellsTheTable",
       dir.File("a.tbl"),
       dir.File("a.tbl"),
       "",
       StatusCode::kTableNotNamed,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TableSchema* schema = FindTable("NpcBase");
    const Status s = ComparedTable(Env::Default(), c.oldPath, c.newPath, c.table, &schema);
    EXPECT_EQ(s.code(), c.code) << Describe(s);
    for (size_t i = 0; i <= c.facts.size(); ++i) {
      EXPECT_EQ(s.fact(i), i < c.facts.size() ? c.facts[i] : "") << i;
    }
    EXPECT_EQ(schema, nullptr);
  }
}

TEST(TableDiffTest, HexBytesReadBack) {
  std::string bytes;
  EXPECT_TRUE(ParseHexBytes("00 1f FF", &bytes));
  EXPECT_EQ(bytes, std::string("\x00\x1F\xFF", 3));
  EXPECT_EQ(HexBytes(bytes), "00 1F FF");
  for (const char* bad : {"0", "0G", "00 1", "x0"}) EXPECT_FALSE(ParseHexBytes(bad, &bytes)) << bad;
}

}  // namespace
}  // namespace tbl::test
