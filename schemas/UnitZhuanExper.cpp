/*
 * Defines ZhuanExperienceBase.tbl records of 12 bytes: an Int32 level at 0 and an Int64 experience
 * at 4, packed with no padding, so the 8-byte value starts at an offset of 4.
 */
#include "schemas/UnitZhuanExper.h"

namespace tbl {

const TableSchema& ZhuanExperienceBaseSchema() {
  using enum FieldKind;
  // The list column at offset 4 is Int64 as well, unlike HonorBase, whose matching field is Int32.
  static const TableSchema schema{
      .name = "ZhuanExperienceBase",
      .fileName = "ZhuanExperienceBase.tbl",
      .editorClass = "TZhuanExperienceBase",
      .unit = "UnitZhuanExper",
      .formName = "ZhuanExperienceBase",
      .recordSize = 12,
      .columns = {{{"等级", 0, Int32, 60}, {"所需经验", 4, Int64, 100}}},
      .fields =
          {
              {"Edit1", "等级", "Label1", 0, 4, Int32},
              {"Edit2", "所需经验", "Label2", 4, 8, Int64},
          },
      .fixed = {},
      .helpMemo = "Memo2",
      .window = {.clientWidth = 561, .clientHeight = 292, .leftColumnFields = 2},
  };
  return schema;
}

}  // namespace tbl
