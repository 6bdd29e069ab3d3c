/*
 * Builds the one four-field schema the window tests share, turns box texts into records of any
 * schema and records into table files in a temporary folder, and reads such a file back to its
 * IDs. RecordFromBoxes and FixtureRecords go through BoxesToRecord; TableBytes always writes a
 * count field equal to the number of records and no tail.
 */
#include "support/TableFixture.h"

#include <stdexcept>

#include "editor/RecordBoxes.h"
#include "words/Reasons.h"

namespace tbl::gui::test {

const TableSchema& FixtureSchema() {
  using enum FieldKind;
  // Built once on the first call, so every caller gets the same object; the offsets 0, 4, 20 and
  // 28 with widths 4, 16, 8 and 36 end exactly at the record size of 64.
  static const TableSchema schema{
      .name = "Fixture",
      .fileName = "Fixture.tbl",
      .editorClass = "TFixture",
      .unit = "UnitFixture",
      .formName = "Fixture",
      .recordSize = 64,
      .columns = {{{"编号", 0, Int32, 60}, {"名称", 4, Text, 100}}},
      .fields =
          {
              {"Edit1", "编号", "Label1", 0, 4, Int32},
              {"Edit2", "名称", "Label2", 4, 16, Text},
              {"Edit3", "经验", "Label3", 20, 8, Int64},
              {"Memo1", "说明", "Label4", 28, 36, Text, 0, ControlKind::Memo},
          },
      .fixed = {},
      .helpMemo = "Memo2",
      .window = {.clientWidth = 600, .clientHeight = 330, .leftColumnFields = 4},
  };
  return schema;
}

Bytes RecordFromBoxes(const TableSchema& schema, const std::vector<std::string>& boxes) {
  Bytes record(schema.recordSize);
  Status built = BoxesToRecord(schema, boxes, record.data());
  // A text the schema cannot take throws with the status described, so the test stops instead of
  // using a half-built record.
  if (!built.ok()) throw std::runtime_error(Describe(built));
  return record;
}

Bytes TableBytes(const std::vector<Bytes>& records) {
  return tbl::test::TableFileBytes(static_cast<int32_t>(records.size()), records);
}

std::string WriteTable(const QTemporaryDir& dir, const std::string& fileName,
                       const std::vector<Bytes>& records) {
  const std::string path = dir.filePath(QString::fromStdString(fileName)).toStdString();
  tbl::test::WriteFileBytes(path, TableBytes(records));
  return path;
}

std::vector<Bytes> FixtureRecords() {
  const TableSchema& schema = FixtureSchema();
  return {RecordFromBoxes(schema, {"1", "甲", "100", "第一行\r\n第二行"}),
          RecordFromBoxes(schema, {"2", "乙", "200", ""}),
          RecordFromBoxes(schema, {"3", "丙", "300", "丙说明"})};
}

QList<int> FileIds(const std::string& path) {
  const size_t recordSize = FixtureSchema().recordSize;
  const Bytes bytes = tbl::test::ReadFileBytes(path);
  QList<int> ids;
  // Each ID is the first four bytes of a record, after the 4-byte count; a trailing partial record
  // is left out: a 200-byte file gives records at 4, 68 and 132, and 196 + 64 passes the end.
  for (size_t at = 4; at + recordSize <= bytes.size(); at += recordSize) {
    ids << tbl::test::GetInt32(bytes, at);
  }
  // A file shorter than four bytes throws here, since GetInt32 reads through at().
  if (tbl::test::GetInt32(bytes, 0) != ids.size()) ids << -999;  // count field disagrees
  return ids;
}

}  // namespace tbl::gui::test
