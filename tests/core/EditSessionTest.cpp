// The editing session over a small made-up table: open, select, add, save
// and delete as the editor performs them, checked against the file's bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor/EditSession.h"
#include "support/FaultyEnv.h"
#include "support/SchemaBuilder.h"
#include "support/TestFiles.h"
#include "words/Reasons.h"

namespace tbl {
namespace {

using test::Bytes;
using test::TableFileBytes;

// 36-byte records: an ID, a name, a number whose parse default is -1, a
// fixed -1, a memo and a 64-bit value.
const TableSchema& MiniSchema() {
  static const TableSchema schema = test::SchemaBuilder("Mini")
                                        .Field("编号", FieldKind::Int32)
                                        .Field("名称", FieldKind::Text, 8)
                                        .Field("等级", FieldKind::Int32)
                                        .ParseDefault(-1)
                                        .Fixed(FieldKind::Int32, -1)
                                        .Memo("说明", 8)
                                        .Field("经验", FieldKind::Int64)
                                        .Build();
  return schema;
}

constexpr size_t kR = 36;

Bytes Record(int32_t id, const std::string& name, int32_t level, int32_t hidden,
             const std::string& memo, int64_t exp) {
  Bytes r(kR, 0);
  test::PutInt32(r, 0, id);
  test::PutText(r, 4, name);
  test::PutInt32(r, 12, level);
  test::PutInt32(r, 16, hidden);
  test::PutText(r, 20, memo);
  test::PutInt64(r, 28, exp);
  return r;
}

class EditSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("Mini.tbl");
    // "剑" and "盾" in code page 936.
    records_ = {Record(1, "\xBD\xA3", 5, 7, "ab\r\ncd", 100), Record(2, "\xB6\xDC", 6, 8, "", -1),
                Record(3, "x", 7, 9, "z", 1)};
    test::WriteFileBytes(path_, TableFileBytes(3, records_));
  }

  std::unique_ptr<EditSession> OpenSession(Access access = Access::ReadWrite) {
    std::unique_ptr<EditSession> session;
    Status s = EditSession::Open(tbl::Env::Default(), MiniSchema(), path_, access, &session);
    EXPECT_TRUE(s.ok()) << Describe(s);
    return session;
  }

  Bytes FileBytes() const { return test::ReadFileBytes(path_); }

  test::TempDir dir_;
  std::string path_;
  std::vector<Bytes> records_;
};

TEST_F(EditSessionTest, OpenListsEveryRecordAndShowsTheFirst) {
  auto session = OpenSession();
  ASSERT_EQ(session->rowCount(), 3);
  EXPECT_EQ(session->rows().Text(0, 0), "1");
  EXPECT_EQ(session->rows().Text(0, 1), "剑");
  EXPECT_EQ(session->rows().Text(1, 1), "盾");
  ASSERT_EQ(session->selectedRow(), 0);
  EXPECT_EQ(session->boxes(), (std::vector<std::string>{"1", "剑", "5", "ab\r\ncd", "100"}));
}

TEST_F(EditSessionTest, OpenFailsNamingTheFile) {
  std::unique_ptr<EditSession> session;
  std::string missing = dir_.File("NoSuch.tbl");
  Status s =
      EditSession::Open(tbl::Env::Default(), MiniSchema(), missing, Access::ReadWrite, &session);
  EXPECT_FALSE(s.ok());
  EXPECT_NE(Describe(s).find(missing), std::string::npos) << Describe(s);
  EXPECT_EQ(session, nullptr);
}

TEST_F(EditSessionTest, AddAppendsTheBoxesAndShowsTheNewRecordAsStored) {
  auto session = OpenSession();
  ASSERT_TRUE(session->Select(1).ok());
  session->ClearBoxes();
  session->SetBox(0, "$10");
  session->SetBox(1, "弓");
  session->SetBox(3, "x\r\ny");
  Outcome outcome = session->Add();
  ASSERT_TRUE(outcome.status.ok()) << Describe(outcome.status);
  EXPECT_EQ(outcome.change, EditChange::kAdd);
  // The empty level box stores its parse default -1 and is reported as such;
  // the empty 64-bit box stores 0.
  EXPECT_EQ(outcome.defaulted, (std::vector<size_t>{2, 4}));

  std::vector<Bytes> expected = records_;
  expected.push_back(Record(16, "\xB9\xAD", -1, -1, "x\r\ny", 0));
  EXPECT_EQ(FileBytes(), TableFileBytes(4, expected));
  ASSERT_EQ(session->rowCount(), 4);
  EXPECT_EQ(session->rows().Text(3, 0), "16");
  EXPECT_EQ(session->rows().Text(3, 1), "弓");
  // The new record is selected and shown as the file holds it.
  EXPECT_EQ(session->selectedRow(), 3);
  EXPECT_EQ(session->boxes(), (std::vector<std::string>{"16", "弓", "-1", "x\r\ny", "0"}));
  EXPECT_FALSE(session->modified());
}

TEST_F(EditSessionTest, SaveRewritesTheSelectedRecordFromZero) {
  auto session = OpenSession();
  ASSERT_TRUE(session->Select(0).ok());
  session->SetBox(0, "007");
  Outcome outcome = session->Save();
  ASSERT_TRUE(outcome.status.ok()) << Describe(outcome.status);
  EXPECT_EQ(outcome.change, EditChange::kSave);

  // The fixed field gets its constant back; the row and the boxes show
  // what was stored, read back from the file.
  std::vector<Bytes> expected = records_;
  expected[0] = Record(7, "\xBD\xA3", 5, -1, "ab\r\ncd", 100);
  EXPECT_EQ(FileBytes(), TableFileBytes(3, expected));
  EXPECT_EQ(session->rows().Text(0, 0), "7");
  EXPECT_EQ(session->boxes()[0], "7");
  EXPECT_EQ(session->selectedRow(), 0);
  EXPECT_FALSE(session->modified());
}

TEST_F(EditSessionTest, DeleteRemovesTheRowAndShowsTheNextOne) {
  auto session = OpenSession();
  ASSERT_TRUE(session->Select(0).ok());
  Outcome outcome = session->Delete();
  ASSERT_TRUE(outcome.status.ok()) << Describe(outcome.status);
  EXPECT_EQ(outcome.change, EditChange::kDelete);
  EXPECT_EQ(FileBytes(), TableFileBytes(2, {records_[1], records_[2]}));
  ASSERT_EQ(session->rowCount(), 2);
  EXPECT_EQ(session->rows().Text(0, 1), "盾");
  EXPECT_EQ(session->rows().Text(1, 1), "x");
  EXPECT_EQ(session->selectedRow(), 0);
  EXPECT_EQ(session->boxes()[1], "盾");
  // At the end the one before takes the selection; the last leaves none.
  ASSERT_TRUE(session->Select(1).ok());
  ASSERT_TRUE(session->Delete().status.ok());
  EXPECT_EQ(session->selectedRow(), 0);
  EXPECT_EQ(session->boxes()[1], "盾");
  ASSERT_TRUE(session->Delete().status.ok());
  EXPECT_FALSE(session->selectedRow());
  EXPECT_EQ(session->rowCount(), 0);
}

// Another program changed the file: the list is read again and the
// selected record is found by its ID, wherever it went.
TEST_F(EditSessionTest, RereadFollowsTheFileAndKeepsTheRecordById) {
  auto session = OpenSession(Access::ReadOnly);
  ASSERT_TRUE(session->Select(1).ok());  // ID 2, "盾"
  const Bytes added = Record(4, "y", 0, 0, "", 0);
  struct Case {
    const char* name;
    std::vector<Bytes> file;
    std::optional<int64_t> selected;
    std::string shownName;
    bool replaced = false;  // a new file renamed over the old, as a large delete does
  } cases[] = {
      {"record changed in place", {records_[0], Record(2, "z", 1, 1, "", 0), records_[2]}, 1, "z"},
      {"one before deleted, one added", {Record(2, "z", 1, 1, "", 0), records_[2], added}, 0, "z"},
      {"file replaced whole", {records_[0], Record(2, "w", 1, 1, "", 0)}, 1, "w", true},
      {"the record deleted", {records_[2], added}, std::nullopt, {}},  // boxes as they were
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = TableFileBytes(static_cast<int32_t>(c.file.size()), c.file);
    if (c.replaced) {
#ifdef _WIN32
      continue;  // a file open for reading cannot be renamed over there
#endif
      const std::string beside = dir_.File("Mini.tbl.new");
      test::WriteFileBytes(beside, bytes);
      ASSERT_EQ(std::rename(beside.c_str(), path_.c_str()), 0);
    } else {
      test::WriteFileBytes(path_, bytes);
    }
    const std::string shownBefore = session->boxes()[1];
    ASSERT_TRUE(session->Reread().ok());
    EXPECT_EQ(session->rowCount(), static_cast<int64_t>(c.file.size()));
    EXPECT_EQ(session->selectedRow(), c.selected);
    EXPECT_EQ(session->boxes()[1], c.selected ? c.shownName : shownBefore);
    EXPECT_FALSE(session->modified());
  }
}

TEST_F(EditSessionTest, SaveAndDeleteNeedASelectedRowAddDoesNot) {
  auto session = OpenSession();
  session->ClearSelection();
  Bytes before = FileBytes();
  EXPECT_EQ(session->Save().status.code(), StatusCode::kNoRecordSelected);
  EXPECT_EQ(session->Delete().status.code(), StatusCode::kNoRecordSelected);
  EXPECT_EQ(session->Duplicate().status.code(), StatusCode::kNoRecordSelected);
  EXPECT_EQ(FileBytes(), before);
  EXPECT_FALSE(session->canUndo());
  EXPECT_TRUE(session->Add().status.ok());
  EXPECT_EQ(session->rowCount(), 4);
}

// The folder not flushed after a change that committed: the change stands,
// and its outcome carries that failure as a warning, for each kind of change.
TEST_F(EditSessionTest, AFailureAfterTheChangeCommittedComesWithItsOutcome) {
  const std::function<Outcome(EditSession&)> changes[] = {
      [](EditSession& s) { return s.Add(); },
      [](EditSession& s) { return s.Save(); },
      [](EditSession& s) { return s.Delete(); },
      [](EditSession& s) { return s.Duplicate(); },
  };
  for (const auto& change : changes) {
    SetUp();
    test::FaultyEnv env;
    std::unique_ptr<EditSession> session;
    ASSERT_TRUE(EditSession::Open(&env, MiniSchema(), path_, Access::ReadWrite, &session).ok());
    session->SetBox(0, "77");
    const Bytes before = FileBytes();
    env.Arm({test::FileCall::SyncFolder, 2});  // the first makes the journal last
    Outcome done = change(*session);
    ASSERT_TRUE(done.status.ok()) << Describe(done.status);
    EXPECT_EQ(done.warning.code(), StatusCode::kNoSpace);
    EXPECT_NE(FileBytes(), before);
    env.Disarm();
    // Undo commits cleanly: no warning is left over from the change before.
    Outcome undone = session->Undo();
    ASSERT_TRUE(undone.status.ok()) << Describe(undone.status);
    EXPECT_TRUE(undone.warning.ok());
    EXPECT_EQ(FileBytes(), before);
  }
}

TEST_F(EditSessionTest, ReselectingDiscardsTyping) {
  auto session = OpenSession();
  session->SetBox(1, "改过的");
  ASSERT_TRUE(session->Select(1).ok());
  ASSERT_TRUE(session->Select(0).ok());
  EXPECT_EQ(session->boxes()[1], "剑");
}

TEST_F(EditSessionTest, TextThatDoesNotFitIsRefusedAndNothingIsWritten) {
  struct Case {
    size_t box;
    std::string text;
    StatusCode code;
  };
  // 8 bytes in a field of width 8 leaves no room for the zero; an emoji has no code.
  for (const Case& c : {Case{1, "12345678", StatusCode::kFieldTooLong},
                        Case{1, "\xF0\x9F\x98\x80", StatusCode::kFieldNotEncodable},
                        Case{3, "四个汉字", StatusCode::kFieldTooLong}}) {
    auto session = OpenSession();
    Bytes before = FileBytes();
    session->SetBox(c.box, c.text);
    Outcome added = session->Add();
    EXPECT_EQ(added.change, EditChange::kAdd);
    EXPECT_EQ(added.status.code(), c.code) << Describe(added.status);
    EXPECT_EQ(added.status.fact(0), MiniSchema().fields[c.box].label);
    Outcome saved = session->Save();
    EXPECT_EQ(saved.change, EditChange::kSave);
    EXPECT_EQ(saved.status.code(), c.code) << Describe(saved.status);
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(session->rowCount(), 3);
  }
}

TEST_F(EditSessionTest, RowEventsBracketEveryChange) {
  auto session = OpenSession();
  std::vector<std::pair<RowEvent, int64_t>> events;
  session->SetRowObserver([&](RowEvent e, int64_t row) { events.emplace_back(e, row); });
  ASSERT_TRUE(session->Add().status.ok());
  ASSERT_TRUE(session->Select(0).ok());  // add selected the new row
  ASSERT_TRUE(session->Save().status.ok());
  ASSERT_TRUE(session->Delete().status.ok());
  using E = RowEvent;
  EXPECT_EQ(events, (std::vector<std::pair<RowEvent, int64_t>>{{E::BeginAppend, 3},
                                                               {E::EndAppend, 3},
                                                               {E::Changed, 0},
                                                               {E::BeginRemove, 0},
                                                               {E::EndRemove, 0}}));
}

TEST_F(EditSessionTest, ReadersShareTheFileButCannotWrite) {
  auto writer = OpenSession();
  std::unique_ptr<EditSession> second;
  EXPECT_FALSE(
      EditSession::Open(tbl::Env::Default(), MiniSchema(), path_, Access::ReadWrite, &second).ok());
  auto reader = OpenSession(Access::ReadOnly);
  ASSERT_EQ(reader->rowCount(), 3);
  Bytes before = FileBytes();
  Outcome added = reader->Add();
  EXPECT_EQ(added.status.code(), StatusCode::kReadOnly);
  EXPECT_EQ(FileBytes(), before);
}

TEST_F(EditSessionTest, ClosedSessionRefusesToWrite) {
  auto session = OpenSession();
  ASSERT_TRUE(session->Close().ok());
  Outcome added = session->Add();
  EXPECT_EQ(added.status.code(), StatusCode::kClosed);
  // The file is free again for the next writer.
  auto next = OpenSession();
  EXPECT_EQ(next->rowCount(), 3);
}

// A write that fails half way through add, save or delete: the operation
// shows its failure sentence with the reason, and the rows are listed again
// so that they match the file's records, whatever the file now holds.
TEST_F(EditSessionTest, FailedWritesReportTheReasonAndKeepRowsMatchingTheFile) {
  enum class Op { Add, Save, Delete };
  struct Case {
    Op op;
    test::Fault fault;
    EditChange change;
  };
  const Case cases[] = {
      {Op::Add, {test::FileCall::WriteAt, 1, true}, EditChange::kAdd},
      {Op::Add, {test::FileCall::Sync, 1}, EditChange::kAdd},
      {Op::Save, {test::FileCall::WriteAt, 1, true}, EditChange::kSave},
      {Op::Delete, {test::FileCall::Truncate, 1}, EditChange::kDelete},
      {Op::Delete, {test::FileCall::WriteAt, 1, true}, EditChange::kDelete},
  };
  for (const Case& c : cases) {
    SetUp();
    test::FaultyEnv env(c.fault);
    std::unique_ptr<EditSession> session;
    ASSERT_TRUE(EditSession::Open(&env, MiniSchema(), path_, Access::ReadWrite, &session).ok());
    session->SetBox(1, "新");
    Outcome outcome = c.op == Op::Add    ? session->Add()
                      : c.op == Op::Save ? session->Save()
                                         : session->Delete();
    EXPECT_EQ(outcome.change, c.change);
    EXPECT_EQ(outcome.status.code(), StatusCode::kNoSpace) << Describe(outcome.status);
    ASSERT_TRUE(session->Close().ok());

    Bytes file = FileBytes();
    int64_t whole = (static_cast<int64_t>(file.size()) - 4) / static_cast<int64_t>(kR);
    ASSERT_EQ(session->rowCount(), whole);
    for (int64_t row = 0; row < whole; ++row) {
      EXPECT_EQ(session->rows().Text(row, 0),
                std::to_string(test::GetInt32(file, 4 + static_cast<size_t>(row) * kR)));
    }
  }
}

// A table of thousands of records opens with a read or two whatever its
// size; the rows are read when shown, and stay right across the pages that
// the list reads after add, save and delete move the records.
TEST_F(EditSessionTest, RowsAreReadWhenShownAndFollowEveryChange) {
  constexpr int32_t kRecords = 5000;
  std::vector<Bytes> many;
  for (int32_t i = 0; i < kRecords; ++i) many.push_back(Record(i + 1, "n", 0, 0, "", 0));
  test::WriteFileBytes(path_, TableFileBytes(kRecords, many));
  test::FaultyEnv env;
  std::unique_ptr<EditSession> session;
  ASSERT_TRUE(EditSession::Open(&env, MiniSchema(), path_, Access::ReadWrite, &session).ok());
  EXPECT_LE(env.calls(test::FileCall::ReadAt), 2);
  ASSERT_EQ(session->rowCount(), kRecords);

  auto ids = [&](std::vector<int64_t> rows) {
    std::vector<std::string> texts;
    for (int64_t row : rows) texts.push_back(session->rows().Text(row, 0));
    return texts;
  };
  const std::vector<int64_t> probe = {0, 1, 1819, 1820, 2500, kRecords - 1};
  EXPECT_EQ(ids(probe), (std::vector<std::string>{"1", "2", "1820", "1821", "2501", "5000"}));
  const int readsBefore = env.calls(test::FileCall::ReadAt);
  EXPECT_EQ(session->rows().Text(1820, 0), "1821");
  EXPECT_EQ(env.calls(test::FileCall::ReadAt), readsBefore);  // from the cache

  ASSERT_TRUE(session->Select(1819).ok());
  ASSERT_TRUE(session->Delete().status.ok());
  session->ClearBoxes();
  session->SetBox(0, "9999");
  ASSERT_TRUE(session->Add().status.ok());
  ASSERT_TRUE(session->Select(0).ok());
  session->SetBox(0, "-5");
  ASSERT_TRUE(session->Save().status.ok());
  ASSERT_EQ(session->rowCount(), kRecords);
  EXPECT_EQ(ids(probe), (std::vector<std::string>{"-5", "2", "1821", "1822", "2502", "9999"}));
  EXPECT_EQ(session->rows().Text(kRecords, 0), "");  // no such row
}

// Undo of each kind of change gives back the file byte for byte, and redo
// the changed file; the rows and the selection follow both.
TEST_F(EditSessionTest, UndoRestoresTheExactBytesAndRedoMakesTheChangeAgain) {
  struct Case {
    const char* name;
    int64_t select;  // the row selected before the change
    std::function<bool(EditSession&)> change;
    std::optional<int64_t> shownAfterUndo;  // the row selected after the undo
    std::optional<int64_t> shownAfterRedo;
  };
  const Case cases[] = {
      {"add", 1,
       [](EditSession& s) {
         s.SetBox(0, "40");
         return s.Add().status.ok();
       },
       std::nullopt, 3},
      {"save", 1,
       [](EditSession& s) {
         s.SetBox(1, "弓");
         s.SetBox(2, "junk");  // stored as its parse default
         return s.Save().status.ok();
       },
       1, 1},
      {"delete first", 0, [](EditSession& s) { return s.Delete().status.ok(); }, 0, std::nullopt},
      {"delete last", 2, [](EditSession& s) { return s.Delete().status.ok(); }, 2, std::nullopt},
      {"duplicate", 2, [](EditSession& s) { return s.Duplicate().status.ok(); }, std::nullopt, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    test::WriteFileBytes(path_, TableFileBytes(3, records_));
    const Bytes original = FileBytes();
    auto session = OpenSession();
    ASSERT_TRUE(session->Select(c.select).ok());
    EXPECT_FALSE(session->canUndo());
    ASSERT_TRUE(c.change(*session));
    const Bytes changed = FileBytes();
    ASSERT_NE(changed, original);
    const int64_t changedRows = session->rowCount();

    Outcome undone = session->Undo();
    ASSERT_TRUE(undone.status.ok()) << Describe(undone.status);
    EXPECT_EQ(FileBytes(), original);
    EXPECT_EQ(session->rowCount(), 3);
    EXPECT_EQ(session->selectedRow(), c.shownAfterUndo);
    EXPECT_FALSE(session->modified());
    for (int64_t row = 0; row < 3; ++row) {
      EXPECT_EQ(session->rows().Text(row, 0), std::to_string(row + 1));
    }
    EXPECT_FALSE(session->canUndo());
    ASSERT_TRUE(session->canRedo());

    Outcome redone = session->Redo();
    ASSERT_TRUE(redone.status.ok()) << Describe(redone.status);
    EXPECT_EQ(FileBytes(), changed);
    EXPECT_EQ(session->rowCount(), changedRows);
    EXPECT_EQ(session->selectedRow(), c.shownAfterRedo);
    EXPECT_FALSE(session->canRedo());
    EXPECT_EQ(session->Redo().status.code(), StatusCode::kNothingToRedo);
  }
}

TEST_F(EditSessionTest, SeveralChangesUndoAndRedoInOrderAndANewChangeEndsRedo) {
  test::WriteFileBytes(path_, TableFileBytes(3, records_));
  const Bytes original = FileBytes();
  auto session = OpenSession();
  std::vector<Bytes> states = {original};
  session->SetBox(0, "50");
  ASSERT_TRUE(session->Add().status.ok());  // 1 2 3 50
  states.push_back(FileBytes());
  ASSERT_TRUE(session->Select(1).ok());
  ASSERT_TRUE(session->Delete().status.ok());  // 1 3 50
  states.push_back(FileBytes());
  ASSERT_TRUE(session->Select(2).ok());
  session->SetBox(0, "60");
  ASSERT_TRUE(session->Save().status.ok());  // 1 3 60
  states.push_back(FileBytes());
  ASSERT_TRUE(session->Select(0).ok());
  ASSERT_TRUE(session->Delete().status.ok());  // 3 60
  states.push_back(FileBytes());

  for (size_t i = states.size() - 1; i > 0; --i) {
    ASSERT_TRUE(session->Undo().status.ok());
    EXPECT_EQ(FileBytes(), states[i - 1]) << "after undoing change " << i;
  }
  EXPECT_EQ(session->Undo().status.code(), StatusCode::kNothingToUndo);
  for (size_t i = 1; i < states.size(); ++i) {
    ASSERT_TRUE(session->Redo().status.ok());
    EXPECT_EQ(FileBytes(), states[i]) << "after redoing change " << i;
  }
  ASSERT_TRUE(session->Undo().status.ok());
  ASSERT_TRUE(session->Undo().status.ok());
  ASSERT_TRUE(session->canRedo());
  ASSERT_TRUE(session->Select(0).ok());
  session->SetBox(0, "70");
  ASSERT_TRUE(session->Save().status.ok());
  EXPECT_FALSE(session->canRedo());
  ASSERT_TRUE(session->Undo().status.ok());
  EXPECT_EQ(FileBytes(), states[2]);
}

// An undo or redo whose write fails reports it, leaves the file as it was
// and the rows matching it, and can be tried again.
TEST_F(EditSessionTest, FailedUndoAndRedoKeepFileAndRowsInStepAndCanBeRetried) {
  const struct {
    const char* name;
    int64_t select;
    bool save;  // save (else delete) the selected row
    test::Fault fault;
  } cases[] = {
      {"undo of delete first, write fails", 0, false, {test::FileCall::WriteAt, 1, true}},
      {"undo of delete last, flush fails", 2, false, {test::FileCall::Sync, 1}},
      {"undo of save, write fails", 1, true, {test::FileCall::WriteAt, 1, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    test::WriteFileBytes(path_, TableFileBytes(3, records_));
    const Bytes original = FileBytes();
    test::FaultyEnv env;
    std::unique_ptr<EditSession> session;
    ASSERT_TRUE(EditSession::Open(&env, MiniSchema(), path_, Access::ReadWrite, &session).ok());
    ASSERT_TRUE(session->Select(c.select).ok());
    session->SetBox(0, "77");
    ASSERT_TRUE(c.save ? session->Save().status.ok() : session->Delete().status.ok());
    const Bytes changed = FileBytes();

    test::Fault fault = c.fault;
    fault.persistent = true;
    env.Arm(fault);
    Outcome undone = session->Undo();
    EXPECT_EQ(undone.change, EditChange::kUndo);
    EXPECT_EQ(undone.status.code(), StatusCode::kNoSpace) << Describe(undone.status);
    EXPECT_EQ(FileBytes(), changed);
    const int64_t whole = (static_cast<int64_t>(changed.size()) - 4) / static_cast<int64_t>(kR);
    EXPECT_EQ(session->rowCount(), whole);
    EXPECT_TRUE(session->canUndo());

    env.Disarm();
    ASSERT_TRUE(session->Undo().status.ok());
    EXPECT_EQ(FileBytes(), original);
    env.Arm(fault);
    Outcome redone = session->Redo();
    EXPECT_FALSE(redone.status.ok());
    EXPECT_EQ(redone.change, EditChange::kRedo);
    EXPECT_EQ(FileBytes(), original);
    EXPECT_EQ(session->rowCount(), 3);
    env.Disarm();
    ASSERT_TRUE(session->Redo().status.ok());
    EXPECT_EQ(FileBytes(), changed);
  }
}

TEST_F(EditSessionTest, ModifiedWhileTheBoxesDifferFromWhatWasLastShown) {
  auto session = OpenSession();
  EXPECT_FALSE(session->modified());
  session->SetBox(1, "弓");
  EXPECT_TRUE(session->modified());
  session->SetBox(1, "剑");  // typed back to what the record holds
  EXPECT_FALSE(session->modified());
  session->SetBox(2, "8");
  ASSERT_TRUE(session->Save().status.ok());
  EXPECT_FALSE(session->modified());
  session->SetBox(0, "9");
  ASSERT_TRUE(session->Add().status.ok());
  EXPECT_FALSE(session->modified());
  session->SetBox(0, "10");
  ASSERT_TRUE(session->Select(1).ok());
  EXPECT_FALSE(session->modified());
  session->SetBox(0, "11");
  ASSERT_TRUE(session->Undo().status.ok());  // of the add: row 1 shows the file again
  EXPECT_FALSE(session->modified());
  EXPECT_EQ(session->boxes()[0], "2");
}

// Some tables repeat IDs: add asks about a taken ID, and duplicate takes the
// largest + 1; both follow every change, undo included.
TEST_F(EditSessionTest, UsedIdsAndTheNextFreeIdFollowEveryChange) {
  test::WriteFileBytes(
      path_, TableFileBytes(4, {Record(7, "a", 0, 0, "", 0), Record(2, "b", 0, 0, "", 0),
                                Record(2, "c", 0, 0, "", 0), Record(-3, "d", 0, 0, "", 0)}));
  auto session = OpenSession();
  auto used = [&](const std::string& id) {
    session->SetBox(0, id);
    std::optional<UsedId> found;
    EXPECT_TRUE(session->FindUsedId(&found).ok());
    return found ? found->row : int64_t{-1};
  };
  EXPECT_EQ(used("2"), 1);
  EXPECT_EQ(used("$7"), 0);
  EXPECT_EQ(used("-3"), 3);
  EXPECT_EQ(used("8"), -1);
  EXPECT_EQ(used("junk"), -1);  // stores 0, which no record has

  ASSERT_TRUE(session->Select(2).ok());
  ASSERT_TRUE(session->Duplicate().status.ok());
  EXPECT_EQ(session->rowCount(), 5);
  EXPECT_EQ(session->selectedRow(), 4);
  EXPECT_EQ(session->boxes()[0], "8");
  EXPECT_EQ(session->boxes()[1], "c");
  EXPECT_EQ(used("8"), 4);
  ASSERT_TRUE(session->Select(0).ok());
  session->SetBox(0, "20");
  ASSERT_TRUE(session->Save().status.ok());
  EXPECT_EQ(used("7"), -1);
  ASSERT_TRUE(session->Delete().status.ok());
  EXPECT_EQ(used("20"), -1);
  EXPECT_EQ(used("8"), 3);
  ASSERT_TRUE(session->Undo().status.ok());  // the delete
  EXPECT_EQ(used("20"), 0);
  ASSERT_TRUE(session->Select(1).ok());
  ASSERT_TRUE(session->Duplicate().status.ok());
  EXPECT_EQ(session->boxes()[0], "21");
  ASSERT_TRUE(session->Undo().status.ok());
  ASSERT_TRUE(session->Undo().status.ok());  // the save
  EXPECT_EQ(used("20"), -1);
  ASSERT_TRUE(session->Select(3).ok());
  ASSERT_TRUE(session->Duplicate().status.ok());
  EXPECT_EQ(session->boxes()[0], "9");
}

}  // namespace
}  // namespace tbl
