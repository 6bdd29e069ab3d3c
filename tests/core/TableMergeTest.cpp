// Merging two versions of a table made from a common one: every rule of
// the merge, each with OURS and THEIRS both ways round, checked against the
// bytes expected; conflicts and the choices that settle them.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "exchange/TableMerge.h"
#include "support/SchemaBuilder.h"
#include "support/TestFiles.h"
#include "words/Reasons.h"

namespace tbl::test {
namespace {

// Records of 16 bytes: 编号 (int32), 名称 (text, 6 bytes), 等级 (int16),
// then 4 bytes no box shows.
const TableSchema& Small() {
  // Built once and shared by every merge here; its 16 bytes must line up with RecordOf below.
  static const TableSchema schema = SchemaBuilder("Small")
                                        .Field("编号", FieldKind::Int32)
                                        .Field("名称", FieldKind::Text, 6)
                                        .Field("等级", FieldKind::Int16)
                                        .Gap(4)
                                        .Build();
  return schema;
}

// One record as RecordOf writes it; level defaults to 1 and the unseen byte to 0.
struct R {
  int32_t id;
  std::string name;
  int16_t level = 1;
  uint8_t hidden = 0;  // byte 12
};

Bytes RecordOf(const R& r) {
  Bytes b(16, 0);
  PutInt32(b, 0, r.id);
  PutText(b, 4, r.name);
  // Level is stored little-endian at bytes 10 and 11: 300 gives 0x2C, then 0x01.
  b[10] = static_cast<uint8_t>(r.level & 0xFF);
  b[11] = static_cast<uint8_t>((r.level >> 8) & 0xFF);
  b[12] = r.hidden;
  return b;
}

Bytes FileOf(const std::vector<R>& records) {
  std::vector<Bytes> bytes;
  for (const R& r : records) bytes.push_back(RecordOf(r));
  return TableFileBytes(static_cast<int32_t>(records.size()), bytes);
}

struct Merged {
  Status status;
  std::vector<MergeConflict> conflicts;
  Bytes file;  // the count field and records, when there were no conflicts
};

// Writes base, OURS and THEIRS as three files and analyses them. `all` is applied to every
// conflict unless it is Undecided; while a conflict stays open, no records are read and `file`
// stays empty.
Merged Merge(const std::vector<R>& base, const std::vector<R>& ours, const std::vector<R>& theirs,
             DiffMatch match = DiffMatch::ById,
             MergeChoice::Take all = MergeChoice::Take::Undecided) {
  TempDir dir;
  WriteFileBytes(dir.File("b.tbl"), FileOf(base));
  WriteFileBytes(dir.File("o.tbl"), FileOf(ours));
  WriteFileBytes(dir.File("t.tbl"), FileOf(theirs));
  TableMerge merge;
  Merged result;
  result.status = merge.Analyze(Env::Default(), Small(), dir.File("b.tbl"), dir.File("o.tbl"),
                                dir.File("t.tbl"), match);
  if (!result.status.ok()) return result;
  result.conflicts = merge.conflicts();
  if (all != MergeChoice::Take::Undecided) merge.ChooseAll(all);
  if (!merge.Decided()) return result;
  std::vector<Bytes> records;
  // Next is called until it reports the end or fails; a failure leaves the status set and keeps
  // the records read so far.
  for (;;) {
    Bytes record(16, 0);
    bool ended = false;
    result.status = merge.Next(record.data(), &ended);
    if (!result.status.ok() || ended) break;
    records.push_back(record);
  }
  result.file = TableFileBytes(static_cast<int32_t>(records.size()), records);
  return result;
}

struct Case {
  const char* name;
  std::vector<R> base, ours, theirs;
  std::vector<R> expected;                          // when there is no conflict
  std::vector<MergeConflict::Kind> conflicts = {};  // else these
  DiffMatch match = DiffMatch::ById;
  std::vector<R> swappedExpected = {};  // with OURS and THEIRS swapped, when not `expected`
};

using K = MergeConflict::Kind;
// The common version most cases start from: IDs 1, 2 and 3 with levels 5, 7 and 9.
const std::vector<R> kBase = {{1, "wolf", 5}, {2, "bear", 7}, {3, "boar", 9}};

// Each case gives base, OURS and THEIRS, then either the merged records or the conflict kinds in
// order; each also runs with OURS and THEIRS swapped.
const std::vector<Case> kCases = {
    {"Unchanged", kBase, kBase, kBase, kBase},
    {"OneSideChangesAField",
     kBase,
     {{1, "wolf", 6}, {2, "bear", 7}, {3, "boar", 9}},
     kBase,
     {{1, "wolf", 6}, {2, "bear", 7}, {3, "boar", 9}}},
    {"DifferentFieldsOfOneRecord",
     kBase,
     {{1, "wolf", 6}, {2, "bear", 7}, {3, "boar", 9}},
     {{1, "grey", 5}, {2, "bear", 7}, {3, "boar", 9}},
     {{1, "grey", 6}, {2, "bear", 7}, {3, "boar", 9}}},
    {"SameChangeOnBothSidesTakenOnce",
     kBase,
     {{1, "wolf", 6}, {2, "bear", 7}, {3, "boar", 9}},
     {{1, "wolf", 6}, {2, "bear", 8}, {3, "boar", 9}},
     {{1, "wolf", 6}, {2, "bear", 8}, {3, "boar", 9}}},
    {"HiddenBytesMergeBesideAField",
     kBase,
     {{1, "wolf", 6}, {2, "bear", 7}, {3, "boar", 9}},
     {{1, "wolf", 5, 0x44}, {2, "bear", 7}, {3, "boar", 9}},
     {{1, "wolf", 6, 0x44}, {2, "bear", 7}, {3, "boar", 9}}},
    {"AddedOnBothSidesOursFirstThenTheirs",
     kBase,
     {{1, "wolf", 5}, {2, "bear", 7}, {3, "boar", 9}, {5, "fox", 1}, {4, "elk", 1}},
     {{1, "wolf", 5}, {2, "bear", 7}, {3, "boar", 9}, {7, "owl", 1}, {6, "cat", 1}},
     {{1, "wolf", 5},
      {2, "bear", 7},
      {3, "boar", 9},
      {5, "fox", 1},
      {4, "elk", 1},
      {7, "owl", 1},
      {6, "cat", 1}},
     {},
     DiffMatch::ById,
     {{1, "wolf", 5},
      {2, "bear", 7},
      {3, "boar", 9},
      {7, "owl", 1},
      {6, "cat", 1},
      {5, "fox", 1},
      {4, "elk", 1}}},
    {"SameRecordAddedOnBothSidesKeptOnce",
     kBase,
     {{1, "wolf", 5}, {2, "bear", 7}, {3, "boar", 9}, {4, "elk", 1}},
     {{1, "wolf", 5}, {2, "bear", 7}, {3, "boar", 9}, {4, "elk", 1}},
     {{1, "wolf", 5}, {2, "bear", 7}, {3, "boar", 9}, {4, "elk", 1}}},
    {"DeletedAndUnchanged",
     kBase,
     {{1, "wolf", 5}, {3, "boar", 9}},
     kBase,
     {{1, "wolf", 5}, {3, "boar", 9}}},
    {"DeletedOnOneChangedElsewhereOnTheOther",
     kBase,
     {{2, "bear", 7}, {3, "boar", 9}},
     {{1, "wolf", 5}, {2, "bear", 7}, {3, "boar", 2}},
     {{2, "bear", 7}, {3, "boar", 2}}},
    {"MovedRecordTakesTheOtherSidesChange",
     kBase,
     {{3, "boar", 9}, {1, "wolf", 5}, {2, "bear", 7}},
     {{1, "wolf", 5}, {2, "bear", 8}, {3, "boar", 9}},
     {{3, "boar", 9}, {1, "wolf", 5}, {2, "bear", 8}},
     {},
     DiffMatch::ById,
     {{1, "wolf", 5}, {2, "bear", 8}, {3, "boar", 9}}},
    {"ByIndexMatchesPlaces",
     kBase,
     {{9, "wolf", 5}, {2, "bear", 7}, {3, "boar", 9}},
     {{1, "wolf", 5}, {2, "bear", 7}, {3, "boar", 4}},
     {{9, "wolf", 5}, {2, "bear", 7}, {3, "boar", 4}},
     {},
     DiffMatch::ByIndex},
    {"RepeatedIdUnchangedStays",
     {{1, "a", 1}, {1, "b", 1}, {2, "c", 1}},
     {{2, "c", 1}, {1, "a", 1}, {1, "b", 1}},
     {{1, "a", 1}, {1, "b", 1}, {2, "c", 2}},
     {{2, "c", 2}, {1, "a", 1}, {1, "b", 1}},
     {},
     DiffMatch::ById,
     {{1, "a", 1}, {1, "b", 1}, {2, "c", 2}}},
    {"RepeatedIdChangedOnOneSideTakesThatSide",
     {{2, "c", 1}, {1, "a", 1}, {1, "b", 1}},
     {{1, "a", 2}, {1, "b", 1}, {2, "c", 1}},
     {{2, "c", 1}, {1, "a", 1}, {1, "b", 1}},
     {{1, "a", 2}, {1, "b", 1}, {2, "c", 1}},
     {},
     DiffMatch::ById,
     {{2, "c", 1}, {1, "a", 2}, {1, "b", 1}}},
    // Conflicts.
    {"FieldChangedDifferently",
     kBase,
     {{1, "wolf", 6}, {2, "bear", 7}, {3, "boar", 9}},
     {{1, "wolf", 8}, {2, "bear", 7}, {3, "boar", 9}},
     {},
     {K::Field}},
    {"HiddenBytesChangedDifferently",
     kBase,
     {{1, "wolf", 5, 1}, {2, "bear", 7}, {3, "boar", 9}},
     {{1, "wolf", 5, 2}, {2, "bear", 7}, {3, "boar", 9}},
     {},
     {K::Bytes}},
    {"DeletedAndChanged",
     kBase,
     {{1, "wolf", 5}, {3, "boar", 9}},
     {{1, "wolf", 5}, {2, "bear", 8}, {3, "boar", 9}},
     {},
     {K::DeletedChanged}},
    {"AddedOnBothSidesDifferently",
     kBase,
     {{1, "wolf", 5}, {2, "bear", 7}, {3, "boar", 9}, {4, "elk", 1}},
     {{1, "wolf", 5}, {2, "bear", 7}, {3, "boar", 9}, {4, "elk", 2}},
     {},
     {K::BothAdded}},
    {"RepeatedIdChangedOnBothSides",
     {{2, "c", 1}, {1, "a", 1}, {1, "b", 1}},
     {{1, "a", 2}, {1, "b", 1}, {2, "c", 1}},
     {{1, "a", 1}, {1, "b", 3}, {2, "c", 1}},
     {},
     {K::RepeatedId}},
    {"ByIndexAddedOnBothSidesDifferently",
     kBase,
     {{1, "wolf", 5}, {2, "bear", 7}, {3, "boar", 9}, {4, "elk", 1}},
     {{1, "wolf", 5}, {2, "bear", 7}, {3, "boar", 9}, {8, "yak", 1}},
     {},
     {K::BothAdded},
     DiffMatch::ByIndex},
};

// gtest prints a parameter through PrintTo; this shows a case by its name alone.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Each case runs twice, with false and then true for OURS and THEIRS swapped.
class MergeCases : public ::testing::TestWithParam<std::tuple<Case, bool>> {};

TEST_P(MergeCases, GivesTheExpectedBytes) {
  const Case& c = std::get<0>(GetParam());
  const bool swapped = std::get<1>(GetParam());
  const std::vector<R>& ours = swapped ? c.theirs : c.ours;
  const std::vector<R>& theirs = swapped ? c.ours : c.theirs;
  Merged m = Merge(c.base, ours, theirs, c.match);
  ASSERT_TRUE(m.status.ok()) << Describe(m.status);
  std::vector<K> kinds;
  for (const MergeConflict& conflict : m.conflicts) kinds.push_back(conflict.kind);
  // Conflict kinds must match in number and order.
  EXPECT_EQ(kinds, c.conflicts);
  // A conflict case has no merged bytes to check, since Merge stops before reading records.
  if (!c.conflicts.empty()) return;
  // Both orders give the same records; OURS's places and additions come
  // first, so where they differ the swapped order has its own.
  const std::vector<R>& expected =
      swapped && !c.swappedExpected.empty() ? c.swappedExpected : c.expected;
  EXPECT_EQ(m.file, FileOf(expected));
}

INSTANTIATE_TEST_SUITE_P(TableMerge, MergeCases,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const auto& info) {
                           // Case names become test names, hence no spaces in them; the swapped
                           // run adds "_Swapped", as in "Unchanged_Swapped".
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_Swapped" : "");
                         });

TEST(TableMerge, ConflictNamesTheRecordFieldAndThreeValues) {
  // Bear's level went from 7 to 6 in OURS and from 7 to 12 in THEIRS: one Field conflict.
  Merged m = Merge(kBase, {{1, "wolf", 5}, {2, "bear", 6}, {3, "boar", 9}},
                   {{1, "wolf", 5}, {2, "bear", 12}, {3, "boar", 9}});
  ASSERT_EQ(m.conflicts.size(), 1u);
  const MergeConflict& c = m.conflicts[0];
  EXPECT_EQ(c.id, 2);
  EXPECT_EQ(c.name, "bear");
  // field is an index into Small().fields; the three values are texts as boxes show them, and
  // oursIndex 1 is bear's place in OURS.
  EXPECT_EQ(Small().fields[c.field].label, "等级");
  EXPECT_EQ(c.baseValue, "7");
  EXPECT_EQ(c.oursValue, "6");
  EXPECT_EQ(c.theirsValue, "12");
  EXPECT_EQ(c.oursIndex, 1);
}

// Each choice settles the conflicts of every kind as it says.
TEST(TableMerge, ChoicesSettleConflicts) {
  // Three conflicts: wolf's level, 6 against 8 (Field); bear, deleted by OURS but set to level 1
  // by THEIRS (DeletedChanged); and elk, added by both with levels 1 and 2 (BothAdded).
  const std::vector<R> ours = {{1, "wolf", 6}, {3, "boar", 9}, {4, "elk", 1}};
  const std::vector<R> theirs = {{1, "wolf", 8}, {2, "bear", 1}, {3, "boar", 9}, {4, "elk", 2}};
  struct {
    MergeChoice::Take take;
    std::vector<R> expected;
  } cases[] = {
      {MergeChoice::Take::Ours, {{1, "wolf", 6}, {3, "boar", 9}, {4, "elk", 1}}},
      {MergeChoice::Take::Theirs, {{1, "wolf", 8}, {3, "boar", 9}, {4, "elk", 2}, {2, "bear", 1}}},
      {MergeChoice::Take::Base, {{1, "wolf", 5}, {3, "boar", 9}, {2, "bear", 7}}},
  };
  // Under Theirs the kept bear goes after OURS's records. Under Base, wolf returns to level 5 and
  // bear comes back with its base level 7 at the end, while elk, absent from base, is left out.
  for (const auto& c : cases) {
    Merged m = Merge(kBase, ours, theirs, DiffMatch::ById, c.take);
    ASSERT_TRUE(m.status.ok()) << Describe(m.status);
    // ChooseAll settles the conflicts, yet conflicts() still lists all three.
    EXPECT_EQ(m.conflicts.size(), 3u);
    EXPECT_EQ(m.file, FileOf(c.expected)) << static_cast<int>(c.take);
  }
}

// What merged by itself is listed for a person, a conflicted record left out.
TEST(TableMerge, ChangesListWhatOursGetsFromTheirs) {
  TempDir dir;
  const std::vector<R> base = {{1, "wolf", 5}, {2, "bear", 7}, {3, "boar", 9}, {5, "elk", 1}};
  WriteFileBytes(dir.File("b.tbl"), FileOf(base));
  WriteFileBytes(dir.File("o.tbl"),
                 FileOf({{1, "wolf", 6}, {2, "bear", 7}, {3, "boar", 9}, {5, "elk", 2}}));
  // THEIRS renames 1, deletes 2, raises 3 to level 10, sets 5 to 3 and adds 4. OURS sets 1 to 6
  // and 5 to 2, so only 5's level conflicts.
  WriteFileBytes(dir.File("t.tbl"),
                 FileOf({{1, "grey", 5}, {3, "boar", 10}, {5, "elk", 3}, {4, "elk", 1}}));
  TableMerge merge;
  ASSERT_TRUE(merge
                  .Analyze(Env::Default(), Small(), dir.File("b.tbl"), dir.File("o.tbl"),
                           dir.File("t.tbl"), DiffMatch::ById)
                  .ok());
  ASSERT_EQ(merge.conflicts().size(), 1u);  // 5's level
  using C = MergeChange::Kind;
  std::vector<std::tuple<C, int64_t, int64_t>> changes;
  for (const MergeChange& c : merge.Changes()) {
    changes.emplace_back(c.kind, c.oursIndex, c.theirsIndex);
  }
  // The changes come in order: 1 merged from both sides, 2 deleted, 3 taken from THEIRS, 4 added;
  // 5 is absent because it conflicts. Indexes are places in OURS and THEIRS, with -1 where an
  // entry gives none.
  EXPECT_EQ(
      changes,
      (std::vector<std::tuple<C, int64_t, int64_t>>{
          {C::Merged, 0, -1}, {C::Deleted, 1, -1}, {C::FromTheirs, 2, 1}, {C::Added, -1, 3}}));
}

TEST(TableMerge, TypedValueIsStoredAsSaveStoresItAndCheckedFirst) {
  TempDir dir;
  WriteFileBytes(dir.File("b.tbl"), FileOf(kBase));
  WriteFileBytes(dir.File("o.tbl"), FileOf({{1, "wolf", 6}, {2, "bear", 7}, {3, "boar", 9}}));
  WriteFileBytes(dir.File("t.tbl"), FileOf({{1, "lynx", 8}, {2, "bear", 7}, {3, "boar", 9}}));
  TableMerge merge;
  ASSERT_TRUE(merge
                  .Analyze(Env::Default(), Small(), dir.File("b.tbl"), dir.File("o.tbl"),
                           dir.File("t.tbl"), DiffMatch::ById)
                  .ok());
  ASSERT_EQ(merge.conflicts().size(), 1u);  // 名称 went one way only
  using Take = MergeChoice::Take;
  // There is only conflict 0, so choosing for conflict 1 is refused as kNoConflict.
  EXPECT_EQ(merge.Choose(1, {Take::Ours, ""}), ChoiceFault::kNoConflict);
  // Not a number: refused rather than stored as the parse default.
  EXPECT_EQ(merge.Choose(0, {Take::Value, "8级"}), ChoiceFault::kBadValue);
  // A refused value leaves the conflict open.
  EXPECT_FALSE(merge.Decided());
  ASSERT_EQ(merge.Choose(0, {Take::Value, "10"}), ChoiceFault::kNone);
  EXPECT_TRUE(merge.Decided());
  Bytes record(16, 0);
  bool ended = false;
  ASSERT_TRUE(merge.Next(record.data(), &ended).ok());
  // The typed 10 fills the level, while lynx, changed in THEIRS only, is merged in.
  EXPECT_EQ(record, RecordOf({1, "lynx", 10}));
}

TEST(TableMerge, ValuesThatDoNotFitAreRefused) {
  TempDir dir;
  WriteFileBytes(dir.File("b.tbl"), FileOf(kBase));
  // "wolfy" and "wolfz" clash in the name, the hidden byte is 1 against 2 at byte 12, and record 4
  // is added by both, as elk and as yak.
  WriteFileBytes(dir.File("o.tbl"),
                 FileOf({{1, "wolfy", 5, 1}, {2, "bear", 7}, {3, "boar", 9}, {4, "elk"}}));
  WriteFileBytes(dir.File("t.tbl"),
                 FileOf({{1, "wolfz", 5, 2}, {2, "bear", 7}, {3, "boar", 9}, {4, "yak"}}));
  TableMerge merge;
  ASSERT_TRUE(merge
                  .Analyze(Env::Default(), Small(), dir.File("b.tbl"), dir.File("o.tbl"),
                           dir.File("t.tbl"), DiffMatch::ById)
                  .ok());
  ASSERT_EQ(merge.conflicts().size(), 3u);
  EXPECT_EQ(merge.conflicts()[0].kind, K::Field);
  EXPECT_EQ(merge.conflicts()[1].kind, K::Bytes);
  EXPECT_EQ(merge.conflicts()[1].offset, 12u);
  EXPECT_EQ(merge.conflicts()[2].kind, K::BothAdded);
  using Take = MergeChoice::Take;
  Status why;
  // "far too long" is 12 bytes, more than the 6-byte name field takes; the status gives 12 as its
  // first fact.
  EXPECT_EQ(merge.Choose(0, {Take::Value, "far too long"}, &why), ChoiceFault::kBadValue);
  EXPECT_EQ(why.code(), StatusCode::kBoxTooLong);
  EXPECT_EQ(why.fact(0), "12");
  // Three zero bytes are refused for the byte conflict at offset 12.
  EXPECT_EQ(merge.Choose(1, {Take::Value, std::string(3, '\0')}), ChoiceFault::kBadBytes);
  // A both-added conflict takes no typed value.
  EXPECT_EQ(merge.Choose(2, {Take::Value, "x"}), ChoiceFault::kNoValue);
  // Every choice was refused, so nothing is decided.
  EXPECT_FALSE(merge.Decided());
}

}  // namespace
}  // namespace tbl::test
