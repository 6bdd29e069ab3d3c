// Finding records: what one record answers to a query, and a search that
// scans a table in slices and keeps its matches in step with added and
// deleted records. Records come from memory through the same reader the
// window hands over the session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/RecordCopy.h"
#include "editor/RecordSearch.h"
#include "support/CaseName.h"
#include "support/SchemaBuilder.h"
#include "support/TestFiles.h"

namespace tbl {
namespace {

using test::Bytes;

// 24-byte records: an ID, a name of 12 bytes, a level and a memo-less note.
const TableSchema& FindSchema() {
  // The fields follow one another: 编号 at 0, the 12-byte 名称 at 4, 等级 at 16 and the unlabelled int
  // at 20, the offsets Record writes to. It is a function-local static, so the schema is built
  // once and the returned reference stays valid.
  static const TableSchema schema = test::SchemaBuilder("Find")
                                        .Field("编号", FieldKind::Int32)
                                        .Field("名称", FieldKind::Text, 12)
                                        .Field("等级", FieldKind::Int32)
                                        .Field("", FieldKind::Int32)
                                        .Build();
  return schema;
}

// Builds one 24-byte record; the name is given in code page 936 bytes, as kDragonGbk shows.
Bytes Record(int32_t id, const std::string& gbkName, int32_t level, int32_t extra = 0) {
  Bytes r(24, 0);
  test::PutInt32(r, 0, id);
  test::PutText(r, 4, gbkName);
  test::PutInt32(r, 16, level);
  test::PutInt32(r, 20, extra);
  return r;
}

// The same character in two encodings: records hold the first and queries are given as the second,
// so ChineseInName matches only if the stored name is decoded before comparing.
const std::string kDragonGbk = "\xC1\xFA";  // 龙 in code page 936
const std::string kDragonUtf8 = "\xE9\xBE\x99";

struct MatchCase {
  const char* name;
  std::string text;
  bool allFields;
  MatchKind expected;
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

class RecordMatcherTest : public testing::TestWithParam<MatchCase> {};

TEST_P(RecordMatcherTest, AnswersAsTheListShowsTheRecord) {
  const MatchCase& c = GetParam();
  const Bytes record = Record(1205, "Fire" + kDragonGbk + "Wolf", 77, 4321);
  EXPECT_EQ(RecordMatcher(FindSchema(), {c.text, c.allFields}).Test(record.data()), c.expected);
}

// Every case tests ID 1205, name Fire龙Wolf, level 77 and 4321 in the unlabelled field. Spaces
// around the text still give an exact ID match. Without allFields only the ID and name are
// searched, so 77 is not found. An empty text matches as Contains.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordMatcherTest,
    testing::Values(MatchCase{"IdExactly", "1205", false, MatchKind::ExactId},
                    MatchCase{"IdExactlyWithSpaces", "  1205 ", false, MatchKind::ExactId},
                    MatchCase{"PartOfId", "20", false, MatchKind::Contains},
                    MatchCase{"NameAnyCase", "fIRE", false, MatchKind::Contains},
                    MatchCase{"ChineseInName", kDragonUtf8 + "w", false, MatchKind::Contains},
                    MatchCase{"OtherFieldNotByDefault", "77", false, MatchKind::None},
                    MatchCase{"OtherFieldWhenAsked", "77", true, MatchKind::Contains},
                    MatchCase{"UnlabelledFieldWhenAsked", "4321", true, MatchKind::Contains},
                    MatchCase{"Absent", "ice", true, MatchKind::None},
                    MatchCase{"EmptyMatchesAll", "", false, MatchKind::Contains}),
    test::ByName());

// The table as a reader over memory, counting what it was asked for.
class MemoryTable {
 public:
  explicit MemoryTable(std::vector<Bytes> records) : records_(std::move(records)) {}
  RecordReader Reader() {
    // The reader captures this, so the table must outlive the search and must not move. It copies
    // rows first to first+count−1 into buffer, 24 bytes apiece, and refuses with kNoSuchRecord
    // when that range runs past the end.
    return [this](int64_t first, int64_t count, uint8_t* buffer) {
      ++reads;
      if (first + count > static_cast<int64_t>(records_.size())) {
        return Status::Failure(StatusCode::kNoSuchRecord);
      }
      for (int64_t i = 0; i < count; ++i) {
        const Bytes& r = records_[static_cast<size_t>(first + i)];
        std::copy(r.begin(), r.end(), buffer + i * 24);
      }
      return Status::Ok();
    };
  }
  std::vector<Bytes>& records() { return records_; }
  int reads = 0;

 private:
  std::vector<Bytes> records_;
};

std::vector<int64_t> Matches(const RecordSearch& search) {
  std::vector<int64_t> rows;
  for (int64_t k = 0; k < search.size(); ++k) rows.push_back(search.At(k));
  return rows;
}

// IDs 7, 17, 3, 70, 7, 8 and 27 sit in rows 0 to 6: rows 0 and 4 are exact, rows 1, 3 and 6
// contain 7, and row 2 matches nothing although its name is "seven".
MemoryTable SevenRecords() {
  return MemoryTable({Record(7, "a", 0), Record(17, "b", 0), Record(3, "seven", 0),
                      Record(70, "c", 0), Record(7, "d", 0), Record(8, "e", 0),
                      Record(27, "f", 0)});
}

// Three scanned rows give {0, 1}. The finished list puts exact IDs first, {0, 4}, then the rest in
// row order, and IndexOf gives a row's position in that list.
TEST(RecordSearchTest, SlicesFindExactIdsFirstThenTheRestInRecordOrder) {
  MemoryTable table = SevenRecords();
  RecordSearch search(FindSchema(), {"7", false}, 7, table.Reader());
  ASSERT_TRUE(search.Step(3).ok());
  EXPECT_FALSE(search.done());
  EXPECT_EQ(search.scanned(), 3);
  EXPECT_EQ(Matches(search), (std::vector<int64_t>{0, 1}));
  ASSERT_TRUE(search.Step(100).ok());
  EXPECT_TRUE(search.done());
  EXPECT_EQ(Matches(search), (std::vector<int64_t>{0, 4, 1, 3, 6}));
  EXPECT_EQ(search.IndexOf(4), 1);
  EXPECT_EQ(search.IndexOf(6), 4);
  EXPECT_EQ(search.IndexOf(2), std::nullopt);  // "seven" is no 7
}

// Removing row 1 drops its match and lowers the rows above it, so {0, 4, 3, 6} becomes {0, 3, 2,
// 5}. Appended gives the position the new record takes in the match list: 77 joins the end of the
// contains group at 3, an exact 7 joins the end of the exact group at 2, and a non-match gives
// nothing.
TEST(RecordSearchTest, MatchesFollowDeletedAndAddedRecords) {
  MemoryTable table = SevenRecords();
  RecordSearch search(FindSchema(), {"7", false}, 7, table.Reader());
  ASSERT_TRUE(search.Step(7).ok());
  search.Removed(1);  // 17 goes; every later record moves down one
  EXPECT_EQ(Matches(search), (std::vector<int64_t>{0, 3, 2, 5}));
  search.Removed(5);
  EXPECT_EQ(Matches(search), (std::vector<int64_t>{0, 3, 2}));
  EXPECT_EQ(search.total(), 5);

  const Bytes added = Record(77, "g", 0);
  EXPECT_EQ(search.Appended(added.data()), 3);  // record 5, after the others
  const Bytes exact = Record(7, "h", 0);
  EXPECT_EQ(search.Appended(exact.data()), 2);  // record 6, after the exact ones
  const Bytes other = Record(1, "i", 0);
  EXPECT_EQ(search.Appended(other.data()), std::nullopt);
  EXPECT_EQ(Matches(search), (std::vector<int64_t>{0, 3, 6, 2, 5}));
}

TEST(RecordSearchTest, AScanStillRunningReachesRecordsAddedMeanwhile) {
  MemoryTable table = SevenRecords();
  RecordSearch search(FindSchema(), {"7", false}, 7, table.Reader());
  ASSERT_TRUE(search.Step(2).ok());
  search.Removed(0);  // a scanned record goes: the scan position moves with it
  table.records().erase(table.records().begin());
  table.records().push_back(Record(47, "j", 0));
  // The appended 47 is in a row the scan has not reached, so Appended answers nothing. The next
  // Step finds it, and it appears once, as row 6.
  EXPECT_EQ(search.Appended(table.records().back().data()), std::nullopt);
  ASSERT_TRUE(search.Step(100).ok());
  EXPECT_EQ(Matches(search), (std::vector<int64_t>{3, 0, 2, 5, 6}));
}

TEST(RecordSearchTest, ARecordPutBackInFrontMovesLaterMatchesAndIsTestedWhereScanned) {
  MemoryTable table = SevenRecords();
  RecordSearch search(FindSchema(), {"7", false}, 7, table.Reader());
  ASSERT_TRUE(search.Step(7).ok());  // matches 0, 4 (exact), then 1, 3, 6
  const Bytes exact = Record(7, "k", 0);
  search.Inserted(2, exact.data());
  // Inserting at row 2 moves rows 2 and above up one, so 4, 3 and 6 become 5, 4 and 7, and the new
  // exact 7 joins the exact group in row order.
  EXPECT_EQ(Matches(search), (std::vector<int64_t>{0, 2, 5, 1, 4, 7}));
  const Bytes none = Record(5, "m", 0);
  search.Inserted(0, none.data());
  // A non-matching insert at row 0 still shifts every match by one.
  EXPECT_EQ(Matches(search), (std::vector<int64_t>{1, 3, 6, 2, 5, 8}));
  EXPECT_EQ(search.total(), 9);

  // Where the scan has not been yet, the scan finds it.
  RecordSearch running(FindSchema(), {"7", false}, 7, table.Reader());
  ASSERT_TRUE(running.Step(2).ok());
  table.records().insert(table.records().begin() + 3, Record(27, "n", 0));
  // Row 3 has not been scanned, so the scan is left to test it; the table is changed first so that
  // the reader returns the inserted record at that row.
  running.Inserted(3, table.records()[3].data());
  ASSERT_TRUE(running.Step(100).ok());
  EXPECT_EQ(Matches(running), (std::vector<int64_t>{0, 5, 1, 3, 4, 7}));
}

TEST(RecordSearchTest, AFailedReadEndsTheScanKeepingTheMatchesFound) {
  MemoryTable table = SevenRecords();
  RecordSearch search(FindSchema(), {"7", false}, 9, table.Reader());  // two records too many
  ASSERT_TRUE(search.Step(7).ok());
  // Rows 7 and 8 are past the table, so the reader fails: the error is returned, the search is
  // done and the five matches already found stay.
  EXPECT_EQ(search.Step(2).code(), StatusCode::kNoSuchRecord);
  EXPECT_TRUE(search.done());
  EXPECT_EQ(search.size(), 5);
}

TEST(RecordCopyTest, LabelsThenValuesTabSeparatedWithAwkwardCellsQuoted) {
  const Bytes record = Record(-5, "a\tb\"c", 12, 0);
  // The unlabelled fourth field is headed by its control name, Edit4. The cell holding a tab and a
  // quote is quoted, with its inner quote doubled.
  EXPECT_EQ(RecordAsTabLines(FindSchema(), record.data()),
            "编号\t名称\t等级\tEdit4\n-5\t\"a\tb\"\"c\"\t12\t0\n");
}

}  // namespace
}  // namespace tbl
