#include "schemas/UnitObjectUp.h"

namespace tbl {

const TableSchema& ObjectUpSchema() {
  using enum FieldKind;
  // The second column is captioned as a name but shows the number at offset 4.
  static const TableSchema schema{
      .name = "ObjectUp",
      .fileName = "ObjectUp.tbl",
      .editorClass = "TObjectUp",
      .unit = "UnitObjectUp",
      .formName = "ObjectUp",
      .recordSize = 8,
      .columns = {{{"编号", 0, Int32, 60}, {"名称", 4, Int32, 100}}},
      .fields =
          {
              {"Edit1", "编号", "Label1", 0, 4, Int32},
              {"Edit2", "名称", "Label2", 4, 4, Int32},
          },
      .fixed = {},
      .helpMemo = "Memo2",
      .window = {.clientWidth = 561, .clientHeight = 237, .leftColumnFields = 2},
  };
  return schema;
}

}  // namespace tbl
