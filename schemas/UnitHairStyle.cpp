/*
 * Defines the layout of HairStyle.tbl records: 52 bytes each, an Int32 ID at 0, a 32-byte name at
 * 4 and four Int32 values packed from 36 to 52. The list shows the ID and the name.
 */
#include "schemas/UnitHairStyle.h"

namespace tbl {

// Built once on the first call as a function-local static; every call returns the same object.
const TableSchema& HairStyleSchema() {
  using enum FieldKind;
  static const TableSchema schema{
      .name = "HairStyle",
      .fileName = "HairStyle.tbl",
      .editorClass = "THairStyle",
      .unit = "UnitHairStyle",
      .formName = "HairStyle",
      .recordSize = 52,
      .columns = {{{"编号", 0, Int32, 60}, {"名称", 4, Text, 100}}},
      .fields =
          {
              {"Edit1", "编号", "Label1", 0, 4, Int32},
              {"Edit2", "名称", "Label2", 4, 32, Text},
              {"Edit3", "性别", "Label3", 36, 4, Int32},
              {"Edit4", "动作发型图片", "Label4", 40, 4, Int32},
              {"Edit5", "纸娃娃发型图片", "Label5", 44, 4, Int32},
              {"Edit6", "费用", "Label6", 48, 4, Int32},
          },
      .fixed = {},
      .helpMemo = "Memo2",
      .window = {.clientWidth = 561, .clientHeight = 314, .leftColumnFields = 6},
  };
  return schema;
}

}  // namespace tbl
