/*
 * Defines SetObjectBase.tbl records of 232 bytes: an Int32 ID, a 32-byte name, five set texts from
 * 36 to 228 and an Int32 at 228. The offsets check as 36 + 64 + 4 × 32 = 228.
 */
#include "schemas/UnitSetObject.h"

namespace tbl {

// Only this schema sets textBoxWidth, here to 180, and all eight fields are counted in
// leftColumnFields.
const TableSchema& SetObjectBaseSchema() {
  using enum FieldKind;
  // The set entries run from "套装5" (64 bytes) down to "套装1" (32 bytes each).
  static const TableSchema schema{
      .name = "SetObjectBase",
      .fileName = "SetObjectBase.tbl",
      .editorClass = "TSetObjectBase",
      .unit = "UnitSetObject",
      .formName = "SetObjectBase",
      .recordSize = 232,
      .columns = {{{"编号", 0, Int32, 60}, {"名称", 4, Text, 100}}},
      .fields =
          {
              {"Edit1", "编号", "Label1", 0, 4, Int32},
              {"Edit2", "名称", "Label2", 4, 32, Text},
              {"Edit3", "套装5", "Label3", 36, 64, Text},
              {"Edit4", "套装4", "Label4", 100, 32, Text},
              {"Edit5", "套装3", "Label5", 132, 32, Text},
              {"Edit6", "套装2", "Label6", 164, 32, Text},
              {"Edit7", "套装1", "Label7", 196, 32, Text},
              {"Edit8", "属性标识", "Label8", 228, 4, Int32},
          },
      .fixed = {},
      .helpMemo = "Memo1",
      .window = {.clientWidth = 611,
                 .clientHeight = 317,
                 .leftColumnFields = 8,
                 .textBoxWidth = 180},
  };
  return schema;
}

}  // namespace tbl
