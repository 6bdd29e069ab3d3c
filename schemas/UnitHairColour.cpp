/*
 * Defines HairColour's 44-byte record of ID, 32-byte name, colour and cost, listed by ID and name.
 */
#include "schemas/UnitHairColour.h"

namespace tbl {

const TableSchema& HairColourSchema() {
  using enum FieldKind;
  // 4 + 32 + 4 + 4 = 44, so the fields cover the whole record and no fixed fields are needed.
  static const TableSchema schema{
      .name = "HairColour",
      .fileName = "HairColour.tbl",
      .editorClass = "THairColour",
      .unit = "UnitHairColour",
      .formName = "HairColour",
      .recordSize = 44,
      .columns = {{{"编号", 0, Int32, 60}, {"名称", 4, Text, 100}}},
      .fields =
          {
              {"Edit1", "编号", "Label1", 0, 4, Int32},
              {"Edit2", "名称", "Label2", 4, 32, Text},
              {"Edit3", "颜色", "Label3", 36, 4, Int32},
              {"Edit4", "费用", "Label4", 40, 4, Int32},
          },
      .fixed = {},
      .helpMemo = "Memo2",
      .window = {.clientWidth = 561, .clientHeight = 314, .leftColumnFields = 4},
  };
  return schema;
}

}  // namespace tbl
