/*
 * Defines HonorBase.tbl records of 8 bytes: two Int32 values, a level at 0 and the experience it
 * needs at 4. The list and the form both show the two values.
 */
#include "schemas/UnitHonor.h"

namespace tbl {

const TableSchema& HonorBaseSchema() {
  using enum FieldKind;
  static const TableSchema schema{
      .name = "HonorBase",
      .fileName = "HonorBase.tbl",
      .editorClass = "THonorBase",
      .unit = "UnitHonor",
      .formName = "HonorBase",
      .recordSize = 8,
      .columns = {{{"等级", 0, Int32, 60}, {"所需经验", 4, Int32, 100}}},
      .fields =
          {
              {"Edit1", "等级", "Label1", 0, 4, Int32},
              {"Edit2", "所需经验", "Label2", 4, 4, Int32},
          },
      .fixed = {},
      .helpMemo = "Memo2",
      .window = {.clientWidth = 561, .clientHeight = 237, .leftColumnFields = 2},
  };
  // The same static instance is returned on every call.
  return schema;
}

}  // namespace tbl
