/*
 * Builds the test table: a fixed 64-byte schema of four fields, record bytes made from box texts,
 * and whole table files. TableBytes writes a 4-byte record count followed by the records back to
 * back, so three records make 4 + 3 × 64 = 196 bytes. WriteTable puts those bytes in a scratch
 * folder and returns the path.
 */
#include "support/TableFixture.h"

#include <stdexcept>

#include "editor/RecordBoxes.h"
#include "tablefile/Reasons.h"

namespace tbl::gui::test {

const TableSchema& FixtureSchema() {
  using enum FieldKind;
  // The schema is built once and shared. Its fields cover bytes 0–4, 4–20, 20–28 and 28–64, which
  // fill the 64-byte record exactly.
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
  // A text that BoxesToRecord rejects throws, so a bad fixture stops the test instead of writing
  // zeroed bytes.
  if (!built.ok()) throw std::runtime_error(Describe(built));
  return record;
}

Bytes TableBytes(const std::vector<Bytes>& records) {
  Bytes bytes(4);
  // The count goes at offset 0, inside the 4 bytes reserved before the records.
  tbl::test::PutInt32(bytes, 0, static_cast<int32_t>(records.size()));
  for (const Bytes& record : records) bytes.insert(bytes.end(), record.begin(), record.end());
  return bytes;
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

}  // namespace tbl::gui::test
