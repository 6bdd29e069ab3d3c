/*
 * Defines HeadListBase.tbl records of 32 bytes: an ID at 0, a 16-byte name at 4, then three Int32
 * values at 20, 24 and 28 that end exactly at the record size.
 */
#include "schemas/UnitHeadList.h"

namespace tbl {

// leftColumnFields equals the field count of five, and the window has the same client size as
// HairStyle.
const TableSchema& HeadListBaseSchema() {
  using enum FieldKind;
  // The name is 16 bytes wide, half the usual width: 15 bytes of text at most.
  static const TableSchema schema{
      .name = "HeadListBase",
      .fileName = "HeadListBase.tbl",
      .editorClass = "THeadListBase",
      .unit = "UnitHeadList",
      .formName = "HeadListBase",
      .recordSize = 32,
      .columns = {{{"编号", 0, Int32, 60}, {"名称", 4, Text, 100}}},
      .fields =
          {
              {"Edit1", "编号", "Label1", 0, 4, Int32},
              {"Edit2", "名称", "Label2", 4, 16, Text},
              {"Edit3", "性别", "Label3", 20, 4, Int32},
              {"Edit4", "头像编号", "Label4", 24, 4, Int32},
              {"Edit5", "费用", "Label5", 28, 4, Int32},
          },
      .fixed = {},
      .helpMemo = "Memo2",
      .window = {.clientWidth = 561, .clientHeight = 314, .leftColumnFields = 5},
  };
  return schema;
}

}  // namespace tbl
