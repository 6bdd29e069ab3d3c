// The tables whose records are not simply "a box per field", edited through
// the session on real files: the fixed fields of NpcBase and
// CharacterStateBase, parse defaults of -1, the memo fields, and list
// columns other than the name at offset 4. Over the whole catalogue: what
// an add from empty boxes writes, and the widest text every text field takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "editor/EditSession.h"
#include "editor/RecordBoxes.h"
#include "schemas/Catalogue.h"
#include "support/TestFiles.h"
#include "words/Reasons.h"

namespace tbl {
namespace {

using test::Bytes;

// The index of the field labelled `label`; fields.size() if there is none.
size_t FieldIndex(const TableSchema& schema, const std::string& label) {
  for (size_t i = 0; i < schema.fields.size(); ++i) {
    if (schema.fields[i].label == label) return i;
  }
  return schema.fields.size();
}

// A record of `schema` as add builds it from the given boxes (by label); the
// other boxes are empty.
Bytes RecordOf(const TableSchema& schema, const std::map<std::string, std::string>& texts) {
  std::vector<std::string> boxes(schema.fields.size());
  for (const auto& [label, text] : texts) boxes.at(FieldIndex(schema, label)) = text;
  Bytes record(schema.recordSize);
  Status built = BoxesToRecord(schema, boxes, record.data());
  EXPECT_TRUE(built.ok()) << Describe(built);
  return record;
}

Bytes Slice(const Bytes& bytes, size_t offset, size_t length) {
  return Bytes(bytes.begin() + static_cast<ptrdiff_t>(offset),
               bytes.begin() + static_cast<ptrdiff_t>(offset + length));
}

// `text` followed by zeros up to `width` bytes.
Bytes ZeroFilled(const std::string& text, size_t width) {
  Bytes field(width, 0);
  test::PutText(field, 0, text);
  return field;
}

class TableLayoutsTest : public ::testing::Test {
 protected:
  // Writes `records` as the table file of `schema` and opens it; row 0 is selected.
  std::unique_ptr<EditSession> OpenWith(const TableSchema& schema,
                                        const std::vector<Bytes>& records) {
    path_ = dir_.File(schema.fileName);
    Bytes file(4);
    test::PutInt32(file, 0, static_cast<int32_t>(records.size()));
    for (const Bytes& record : records) file.insert(file.end(), record.begin(), record.end());
    test::WriteFileBytes(path_, file);
    return Reopen(schema);
  }

  // Opens the table file written last, as it is now.
  std::unique_ptr<EditSession> Reopen(const TableSchema& schema) {
    std::unique_ptr<EditSession> session;
    Status opened =
        EditSession::Open(tbl::Env::Default(), schema, path_, Access::ReadWrite, &session);
    EXPECT_TRUE(opened.ok()) << Describe(opened);
    return session;
  }

  // Record `row` of the file as it is now.
  Bytes FileRecord(const TableSchema& schema, size_t row) const {
    return Slice(test::ReadFileBytes(path_), 4 + row * schema.recordSize, schema.recordSize);
  }

  static void SetBox(EditSession& session, const std::string& label, const std::string& text) {
    const size_t field = FieldIndex(session.schema(), label);
    ASSERT_LT(field, session.schema().fields.size()) << label;
    session.SetBox(field, text);
  }

  static void ExpectSaved(EditSession& session) {
    Outcome saved = session.Save();
    EXPECT_TRUE(saved.status.ok()) << Describe(saved.status);
  }

  test::TempDir dir_;
  std::string path_;
};

// Whatever a record held in the two fields no box shows, save leaves the
// text "0" in each; every other byte is what the boxes show.
TEST_F(TableLayoutsTest, NpcBaseSaveWritesItsFixedTexts) {
  const TableSchema& npc = *FindTable("NpcBase");
  Bytes held =
      RecordOf(npc, {{"编号", "7"}, {"名称", "村长"}, {"携带物品", "药水"}, {"回血", "5"}});
  std::fill(held.begin() + 5260, held.begin() + 7296, 0xAB);
  auto session = OpenWith(npc, {held});

  ExpectSaved(*session);

  Bytes expected = held;
  const Bytes first = ZeroFilled("0", 1024);
  const Bytes second = ZeroFilled("0", 1012);
  std::copy(first.begin(), first.end(), expected.begin() + 5260);
  std::copy(second.begin(), second.end(), expected.begin() + 6284);
  EXPECT_EQ(FileRecord(npc, 0), expected);
}

// "未知1" and "未知2" store -1 for text that is no number, the two fixed
// fields are -1 after every save, and "未知3" keeps the usual default 0.
TEST_F(TableLayoutsTest, CharacterStateBaseDefaultsAndFixedFields) {
  const TableSchema& state = *FindTable("CharacterStateBase");
  Bytes held = RecordOf(state, {{"编号", "3"}, {"未知1", "8"}, {"未知2", "9"}, {"未知3", "4"}});
  test::PutInt32(held, 44, 5);
  test::PutInt32(held, 48, 6);
  auto session = OpenWith(state, {held});
  SetBox(*session, "未知2", "abc");
  SetBox(*session, "未知3", "abc");

  ExpectSaved(*session);

  const Bytes saved = FileRecord(state, 0);
  const struct {
    size_t offset;
    int32_t value;
  } numbers[] = {{0, 3}, {36, 8}, {40, -1}, {44, -1}, {48, -1}, {52, 0}, {568, 0}};
  for (const auto& n : numbers) EXPECT_EQ(test::GetInt32(saved, n.offset), n.value) << n.offset;
  ASSERT_TRUE(session->Select(0).ok());
  EXPECT_EQ(session->boxes()[FieldIndex(state, "未知2")], "-1");
  EXPECT_EQ(session->boxes()[FieldIndex(state, "未知3")], "0");
}

// A memo's lines are stored joined by CR LF, zeros to the end of the field,
// and come back as the same lines.
TEST_F(TableLayoutsTest, MemoLinesAreStoredWithCrLf) {
  const struct {
    const char* table;
    const char* label;
    size_t offset;
    size_t width;
  } memos[] = {
      {"CharacterStateBase", "说明", 56, 512},
      {"SkillLevelBase", "效果", 164, 524},
  };
  for (const auto& m : memos) {
    SCOPED_TRACE(m.table);
    const TableSchema& schema = *FindTable(m.table);
    Bytes held = RecordOf(schema, {});
    std::fill(held.begin() + static_cast<ptrdiff_t>(m.offset),
              held.begin() + static_cast<ptrdiff_t>(m.offset + m.width), 'z');
    auto session = OpenWith(schema, {held});
    SetBox(*session, m.label, "ab\r\ncd");

    ExpectSaved(*session);

    const Bytes saved = FileRecord(schema, 0);
    EXPECT_EQ(Slice(saved, m.offset, m.width), ZeroFilled("ab\r\ncd", m.width));
    ASSERT_TRUE(session->Select(0).ok());
    EXPECT_EQ(session->boxes()[FieldIndex(schema, m.label)], "ab\r\ncd");
  }
}

// The second list column shows the field the table names, when the list is
// filled and after a save alike.
TEST_F(TableLayoutsTest, SecondColumnFollowsItsOwnField) {
  const struct {
    const char* table;
    std::map<std::string, std::string> held;
    std::string listed;  // column 2 once opened
    const char* changed;
    const char* typed;
    std::string saved;  // column 2 after the save
  } cases[] = {
      {"PetBase", {{"编号", "1"}, {"等级", "10"}}, "10", "等级", "11", "11"},
      {"UpgradeObjectBase",
       {{"编号", "1"}, {"物品ID", "5"}, {"名称", "强化石"}},
       "强化石",
       "物品ID",
       "6",
       "强化石"},
      {"FiveSetBase", {{"编号", "1"}, {"物理伤害减小", "5%"}}, "5%", "物理伤害减小", "8%", "8%"},
      {"ExperienceBase",
       {{"等级", "1"}, {"所需经验", "2147483648"}},
       "2147483648",
       "所需经验",
       "$7FFFFFFFFFFFFFFF",
       "9223372036854775807"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    const TableSchema& schema = *FindTable(c.table);
    auto session = OpenWith(schema, {RecordOf(schema, c.held)});
    EXPECT_EQ(session->rows().Text(0, 1), c.listed);
    SetBox(*session, c.changed, c.typed);

    ExpectSaved(*session);

    EXPECT_EQ(session->rows().Text(0, 1), c.saved);
    ASSERT_TRUE(session->Close().ok());
    EXPECT_EQ(Reopen(schema)->rows().Text(0, 1), c.saved);
  }
}

// An add with every box empty appends zeros, apart from the fixed fields
// and the parse defaults that are not 0; its row shows ID 0.
TEST_F(TableLayoutsTest, EmptyBoxesAddZerosButFixedFieldsAndDefaults) {
  const std::map<std::string, std::map<size_t, Bytes>> notZero = {
      {"NpcBase", {{5260, ZeroFilled("0", 2)}, {6284, ZeroFilled("0", 2)}}},
      {"CharacterStateBase",
       {{36, Bytes(4, 0xFF)}, {40, Bytes(4, 0xFF)}, {44, Bytes(4, 0xFF)}, {48, Bytes(4, 0xFF)}}},
  };
  for (const TableSchema* schema : Catalogue()) {
    SCOPED_TRACE(schema->name);
    auto session = OpenWith(*schema, {});
    session->ClearBoxes();
    Outcome added = session->Add();
    ASSERT_TRUE(added.status.ok()) << Describe(added.status);

    Bytes expected(4 + schema->recordSize, 0);
    test::PutInt32(expected, 0, 1);
    if (auto found = notZero.find(schema->name); found != notZero.end()) {
      for (const auto& [offset, bytes] : found->second) {
        std::copy(bytes.begin(), bytes.end(),
                  expected.begin() + 4 + static_cast<ptrdiff_t>(offset));
      }
    }
    EXPECT_EQ(test::ReadFileBytes(path_), expected);
    ASSERT_EQ(session->rowCount(), 1);
    EXPECT_EQ(session->rows().Text(0, 0), "0");
    EXPECT_EQ(session->rows().Text(0, 1), schema->columns[1].kind == FieldKind::Text ? "" : "0");
    ASSERT_TRUE(session->Close().ok());
  }
}

// Every text field of every table takes width - 1 bytes with the zero in
// its last byte, leaving every other field as it was, and refuses width bytes.
TEST_F(TableLayoutsTest, EveryTextFieldTakesItsWidthLessOneByte) {
  for (const TableSchema* schema : Catalogue()) {
    SCOPED_TRACE(schema->name);
    std::vector<std::string> boxes;
    for (const FieldSpec& field : schema->fields) {
      boxes.push_back(field.kind == FieldKind::Text ? "t" : "7");
    }
    Bytes base(schema->recordSize);
    ASSERT_TRUE(BoxesToRecord(*schema, boxes, base.data()).ok());

    for (size_t i = 0; i < schema->fields.size(); ++i) {
      const FieldSpec& field = schema->fields[i];
      if (field.kind != FieldKind::Text) continue;
      SCOPED_TRACE(field.label);
      std::vector<std::string> widest = boxes;
      widest[i] = std::string(field.width - 1, 'x');
      Bytes record(schema->recordSize);
      Status built = BoxesToRecord(*schema, widest, record.data());
      ASSERT_TRUE(built.ok()) << Describe(built);
      Bytes expected = base;
      test::PutText(expected, field.offset, widest[i] + '\0');
      EXPECT_EQ(record, expected);

      widest[i] += 'x';
      Status refused = BoxesToRecord(*schema, widest, record.data());
      EXPECT_FALSE(refused.ok());
      EXPECT_NE(Describe(refused).find(field.label), std::string::npos) << Describe(refused);
    }
  }
}

}  // namespace
}  // namespace tbl
