// Changes to many records at once, as the grid makes them: a fill, a
// replace or a paste is checked whole, written as one change of the file
// and undone and redone as one step; a refused cell or a failing disk
// leaves the table as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/EditSession.h"
#include "exchange/GridChange.h"
#include "support/FaultyEnv.h"
#include "support/TestFiles.h"
#include "tablefile/Journal.h"
#include "words/Messages.h"
#include "words/OutcomeWords.h"
#include "words/Reasons.h"

namespace tbl {
namespace {

using test::Bytes;
using test::TableFileBytes;

// 20-byte records: 编号 int32, 名称 text of 8 bytes, 等级 uint8, a gap, 经验 int32.
const TableSchema& GridSchema() {
  static const TableSchema schema = [] {
    TableSchema s;
    s.name = "Grid";
    s.fileName = "Grid.tbl";
    s.recordSize = 20;
    s.columns = {ListColumn{"编号", 0, FieldKind::Int32, 60},
                 ListColumn{"名称", 4, FieldKind::Text, 100}};
    s.fields = {
        {"Edit1", "编号", "Label1", 0, 4, FieldKind::Int32, 0, ControlKind::Edit},
        {"Edit2", "名称", "Label2", 4, 8, FieldKind::Text, 0, ControlKind::Edit},
        {"Edit3", "等级", "Label3", 12, 1, FieldKind::UInt8, 0, ControlKind::Edit},
        {"Edit4", "经验", "Label4", 16, 4, FieldKind::Int32, 0, ControlKind::Edit},
    };
    return s;
  }();
  return schema;
}

constexpr uint32_t kId = 0, kName = 1, kLevel = 2, kExp = 3;

Bytes Record(int32_t id, const std::string& name, uint8_t level, int32_t exp) {
  Bytes r(20, 0);
  test::PutInt32(r, 0, id);
  test::PutText(r, 4, name);
  r[12] = level;
  r[13] = 0xEE;  // a byte no field covers: never touched
  test::PutInt32(r, 16, exp);
  return r;
}

class BulkEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    records_ = {Record(1, "wolf", 5, 100), Record(2, "bear", 250, 200),
                Record(3, "wolfcub", 7, 300)};
    test::WriteFileBytes(path_, TableFileBytes(3, records_));
  }

  std::unique_ptr<EditSession> Open(Env* env = Env::Default()) {
    std::unique_ptr<EditSession> session;
    Status opened = EditSession::Open(env, GridSchema(), path_, Access::ReadWrite, &session);
    EXPECT_TRUE(opened.ok()) << Describe(opened);
    return session;
  }

  // Every record of `field`.
  static std::vector<GridCell> Column(uint32_t field, int64_t records = 3) {
    std::vector<GridCell> cells;
    for (int64_t r = 0; r < records; ++r) cells.push_back({r, field});
    return cells;
  }

  // The fill of `text` over `cells` (all of one field), checked.
  static GridChange Fill(const EditSession& session, const std::vector<GridCell>& cells,
                         const std::string& text) {
    GridChange change(GridSchema().recordSize);
    const std::vector<uint32_t> fields = {cells.front().field};
    std::vector<FieldAssignment> perField;
    EXPECT_FALSE(ParseFill(GridSchema(), fields, text, &perField));
    EXPECT_TRUE(MakeFill(session, cells, fields, perField, &change).ok());
    return change;
  }

  Bytes FileBytes() const { return test::ReadFileBytes(path_); }
  Bytes With(std::vector<Bytes> records) const { return TableFileBytes(3, records); }

  test::TempDir dir_;
  std::string path_ = dir_.File("Grid.tbl");
  std::vector<Bytes> records_;
};

// Fill, replace and paste each write their cells as one change and are
// one step of undo and redo, byte for byte; the rows are told once.
TEST_F(BulkEditTest, AChangeIsOneWriteAndOneUndoStep) {
  struct Case {
    const char* name;
    std::function<GridChange(const EditSession&)> make;
    std::vector<Bytes> after;
    std::string said;
  };
  const Case cases[] = {
      {"fill +5 over 经验",
       [](const EditSession& s) { return Fill(s, Column(kExp), "+5"); },
       {Record(1, "wolf", 5, 105), Record(2, "bear", 250, 205), Record(3, "wolfcub", 7, 305)},
       "已修改 3 条记录的 3 个单元格"},
      {"fill *1.5 rounds to the kind",
       [](const EditSession& s) {
         return Fill(s, {{0, kLevel}, {2, kLevel}}, "*1.5");
       },
       {Record(1, "wolf", 8, 100), Record(2, "bear", 250, 200), Record(3, "wolfcub", 11, 300)},
       "已修改 2 条记录的 2 个单元格"},
      {"fill =200 sets, a value already there changes nothing",
       [](const EditSession& s) { return Fill(s, Column(kExp), "=200"); },
       {Record(1, "wolf", 5, 200), Record(2, "bear", 250, 200), Record(3, "wolfcub", 7, 200)},
       "已修改 2 条记录的 2 个单元格"},
      {"replace wolf by cat in 名称",
       [](const EditSession& s) {
         GridChange change(GridSchema().recordSize);
         ExpressionFault fault;
         EXPECT_TRUE(MakeReplace(s, Column(kName), "wolf", "cat", false, &fault, &change).ok());
         EXPECT_FALSE(fault);
         return change;
       },
       {Record(1, "cat", 5, 100), Record(2, "bear", 250, 200), Record(3, "catcub", 7, 300)},
       "已修改 2 条记录的 2 个单元格"},
      {"paste a block of two rows and two columns",
       [](const EditSession& s) {
         GridChange change(GridSchema().recordSize);
         EXPECT_TRUE(MakePaste(s, {{1, kName}, {1, kLevel}, {2, kName}, {2, kLevel}},
                               {"狼王", "9", "wolfcub", "8"}, &change)
                         .ok());
         return change;
       },
       {Record(1, "wolf", 5, 100), Record(2, "\xC0\xC7\xCD\xF5", 9, 200),
        Record(3, "wolfcub", 8, 300)},
       "已修改 2 条记录的 3 个单元格"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    auto session = Open();
    int changedEvents = 0;
    session->AddRowObserver([&](RowEvent event, int64_t) {
      if (event == RowEvent::ValuesChanged) ++changedEvents;
    });
    const Bytes before = FileBytes();
    GridChange change = c.make(*session);
    ASSERT_EQ(change.refusedCount, 0);
    Outcome done = session->ApplyBulk(std::move(change.edit));
    ASSERT_TRUE(done.status.ok()) << Describe(done.status);
    EXPECT_EQ(OutcomeSentence(done), c.said);
    EXPECT_EQ(changedEvents, 1);
    const Bytes after = With(c.after);
    EXPECT_EQ(FileBytes(), after);
    EXPECT_EQ(session->rows().Text(2, 1),
              DisplayField({4, 8, FieldKind::Text}, c.after[2].data(), LineMode::SingleLine));
    ASSERT_TRUE(session->Undo().status.ok());
    EXPECT_EQ(FileBytes(), before);
    EXPECT_FALSE(session->canUndo());
    ASSERT_TRUE(session->Redo().status.ok());
    EXPECT_EQ(FileBytes(), after);
    EXPECT_FALSE(std::filesystem::exists(JournalPath(path_)));
  }
}

// One cell that cannot take the change refuses the whole of it: the
// refused cells are named and nothing is written.
TEST_F(BulkEditTest, ARefusedCellLeavesNothingWritten) {
  struct Case {
    const char* name;
    std::function<GridChange(const EditSession&)> make;
    GridCell refused;
    // A pasted text is refused by the box check; arithmetic and a replaced
    // text (Fine here) by their problem.
    BoxCheck::Verdict check = BoxCheck::Verdict::Fine;
  };
  using Verdict = BoxCheck::Verdict;
  const Case cases[] = {
      {"+10 past uint8 in record 1",
       [](const EditSession& s) { return Fill(s, Column(kLevel), "+10"); },
       {1, kLevel}},
      {"a replaced text too long for 名称",
       [](const EditSession& s) {
         GridChange change(GridSchema().recordSize);
         ExpressionFault fault;
         EXPECT_TRUE(
             MakeReplace(s, Column(kName), "cub", "cubcubcub", false, &fault, &change).ok());
         return change;
       },
       {2, kName}},
      {"a pasted word into a number",
       [](const EditSession& s) {
         GridChange change(GridSchema().recordSize);
         EXPECT_TRUE(MakePaste(s, {{0, kExp}, {1, kExp}}, {"7", "七"}, &change).ok());
         return change;
       },
       {1, kExp},
       Verdict::Defaulted},
      {"a pasted text past 名称's 7 bytes",
       [](const EditSession& s) {
         GridChange change(GridSchema().recordSize);
         EXPECT_TRUE(MakePaste(s, {{0, kName}}, {"wolfking"}, &change).ok());
         return change;
       },
       {0, kName},
       Verdict::Refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto session = Open();
    GridChange change = c.make(*session);
    EXPECT_EQ(change.refusedCount, 1);
    ASSERT_EQ(change.refused.size(), 1u);
    EXPECT_EQ(change.refused[0].cell, c.refused);
    const RefusedCell& refused = change.refused[0];
    // Arithmetic and replacing refuse with a problem; a paste with the box
    // check's reason.
    EXPECT_EQ(static_cast<bool>(refused.problem), c.check == Verdict::Fine);
    EXPECT_EQ(refused.why.ok(), c.check == Verdict::Fine);
    EXPECT_EQ(FileBytes(), With(records_));
    EXPECT_FALSE(session->canUndo());
  }
}

// A paste that goes past the last record, when the person chose to append:
// the rows beyond become new records in the same change and the same undo
// step; a refused text in them names the record it would have been.
TEST_F(BulkEditTest, APasteThatAppendsIsOneChangeToo) {
  auto session = Open();
  int appendedRows = 0;
  session->AddRowObserver([&](RowEvent event, int64_t) {
    if (event == RowEvent::EndAppend) ++appendedRows;
    if (event == RowEvent::EndRemove) --appendedRows;
  });
  const Bytes before = FileBytes();
  GridChange change(GridSchema().recordSize);
  ASSERT_TRUE(MakePaste(*session, {{2, kName}, {2, kLevel}}, {"cub", "9"}, &change).ok());
  MakeAppend(*session, kName, {{"fox", "3"}, {"owl"}}, &change);
  ASSERT_EQ(change.refusedCount, 0);
  Outcome done = session->ApplyBulk(std::move(change.edit));
  ASSERT_TRUE(done.status.ok()) << Describe(done.status);
  EXPECT_EQ(OutcomeSentence(done), "已修改 1 条记录的 2 个单元格，追加 2 条记录");
  EXPECT_EQ(appendedRows, 2);
  EXPECT_EQ(session->rowCount(), 5);
  const Bytes after = TableFileBytes(5, {records_[0], records_[1], Record(3, "cub", 9, 300),
                                         [] {
                                           Bytes r = Record(0, "fox", 3, 0);
                                           r[13] = 0;  // a new record's gaps are zero
                                           return r;
                                         }(),
                                         [] {
                                           Bytes r = Record(0, "owl", 0, 0);
                                           r[13] = 0;
                                           return r;
                                         }()});
  EXPECT_EQ(FileBytes(), after);
  Outcome undone = session->Undo();
  ASSERT_TRUE(undone.status.ok());
  EXPECT_EQ(OutcomeSentence(undone), "撤销成功：1 条记录的 2 个单元格，追加 2 条记录");
  EXPECT_EQ(FileBytes(), before);
  EXPECT_EQ(session->rowCount(), 3);
  EXPECT_EQ(appendedRows, 0);
  ASSERT_TRUE(session->Redo().status.ok());
  EXPECT_EQ(FileBytes(), after);

  GridChange refused(GridSchema().recordSize);
  MakeAppend(*session, kName, {{"ok"}, {"much too long"}}, &refused);
  ASSERT_EQ(refused.refused.size(), 1u);
  EXPECT_EQ(refused.refused[0].cell, (GridCell{6, kName}));
  EXPECT_EQ(refused.refusedCount, 1);
}

// What a fill's text means for each field, and the texts it refuses before
// reading any record.
TEST_F(BulkEditTest, FillTextsAreReadPerField) {
  const struct {
    const char* text;
    uint32_t field;
    ExpressionFault::Kind fault;
  } cases[] = {
      {"+5", kExp, ExpressionFault::Kind::kNone},
      {"-3", kExp, ExpressionFault::Kind::kNone},
      {"*1.1", kExp, ExpressionFault::Kind::kNone},
      {"=100", kExp, ExpressionFault::Kind::kNone},
      {"-3", kName, ExpressionFault::Kind::kNone},  // a text field takes it as text
      {"abc", kExp, ExpressionFault::Kind::kBadNumber},
      {"+abc", kExp, ExpressionFault::Kind::kBadNumber},
      {"+1.5", kExp, ExpressionFault::Kind::kBadNumber},  // whole numbers for an integer
      {"toolongtext", kName, ExpressionFault::Kind::kDoesNotFit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<FieldAssignment> perField;
    const ExpressionFault fault = ParseFill(GridSchema(), {c.field}, c.text, &perField);
    EXPECT_EQ(fault.kind, c.fault);
    if (fault) {
      EXPECT_EQ(fault.text, GridSchema().fields[c.field].label);
    }
  }
}

// Every call the change makes failing in turn: the change either fails
// and the table is the old one, or (a failure after it committed) it
// succeeded and the table is the new one; never a mix.
TEST_F(BulkEditTest, AFailingDiskLeavesTheOldTable) {
  test::FaultyEnv probe;
  std::vector<test::Fault> faults;
  {
    auto session = Open(&probe);
    GridChange change = Fill(*session, Column(kExp), "+5");
    faults = test::EveryCallOf(
        probe, [&] { ASSERT_TRUE(session->ApplyBulk(std::move(change.edit)).status.ok()); });
  }
  ASSERT_FALSE(faults.empty());
  const Bytes before = With(records_);
  const Bytes after =
      With({Record(1, "wolf", 5, 105), Record(2, "bear", 250, 205), Record(3, "wolfcub", 7, 305)});
  int failed = 0;
  for (test::Fault fault : faults) {
    if (fault.call == test::FileCall::SyncFolder || fault.call == test::FileCall::Close) continue;
    SCOPED_TRACE(std::string(test::FileCallName(fault.call)) + " #" + std::to_string(fault.nth));
    SetUp();
    test::FaultyEnv env;
    auto session = Open(&env);
    GridChange change = Fill(*session, Column(kExp), "+5");
    fault.torn = fault.call == test::FileCall::WriteAt;
    env.Arm(fault);
    Outcome done = session->ApplyBulk(std::move(change.edit));
    env.Disarm();
    if (!env.struck()) continue;
    if (done.status.ok()) {
      EXPECT_EQ(FileBytes(), after);
      EXPECT_TRUE(session->canUndo());
      continue;
    }
    ++failed;
    EXPECT_EQ(OutcomeSentence(done), "修改失败");
    EXPECT_EQ(FileBytes(), before);
    EXPECT_FALSE(session->canUndo());
    EXPECT_EQ(session->rows().Text(0, 0), "1");
  }
  EXPECT_GT(failed, 0);
}

// A column over many records keeps only the bytes that change, for the
// change and its undo: a few bytes a record, not two copies of it.
TEST_F(BulkEditTest, AColumnKeepsOnlyTheChangedBytes) {
  constexpr int64_t kRecords = 20000;
  std::vector<Bytes> many;
  for (int64_t i = 0; i < kRecords; ++i) many.push_back(Record(static_cast<int32_t>(i), "n", 1, 0));
  test::WriteFileBytes(path_, TableFileBytes(kRecords, many));
  auto session = Open();
  GridChange change = Fill(*session, Column(kExp, kRecords), "=7");
  EXPECT_EQ(change.edit.records(), kRecords);
  EXPECT_EQ(change.edit.after().size(), static_cast<size_t>(kRecords));  // one byte of 经验 each
  EXPECT_EQ(change.edit.before().size(), static_cast<size_t>(kRecords));
  ASSERT_TRUE(session->ApplyBulk(std::move(change.edit)).status.ok());
  const Bytes file = FileBytes();
  EXPECT_EQ(test::GetInt32(file, 4 + 20 * (kRecords - 1) + 16), 7);
  EXPECT_EQ(file[4 + 20 * 5 + 13], 0xEE);
}

// What the grid and the status line say of a change: counts grouped by thousands.
TEST(BulkEditWordsTest, CountsAreGroupedByThousands) {
  const struct {
    int64_t records;
    int64_t cells;
    const char* said;
  } cases[] = {
      {0, 0, "0 条记录的 0 个单元格"},
      {999, 1000, "999 条记录的 1,000 个单元格"},
      {1234567, 12345678, "1,234,567 条记录的 12,345,678 个单元格"},
  };
  for (const auto& c : cases) EXPECT_EQ(RecordsAndCells(c.records, c.cells), c.said);
  EXPECT_EQ(GroupedCount(-1234), "-1,234");
}

}  // namespace
}  // namespace tbl
