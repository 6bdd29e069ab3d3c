/*
 * Builds the 40-byte title schema from a caller's names and window: ID at 0, 32-byte text at 4 and
 * required honour at 36. These three fields fill the record, so no fixed fields are needed.
 */
#include "schemas/TitleLayout.h"

namespace tbl {

TableSchema TitleSchema(const TableNames& names, const WindowSpec& window) {
  using enum FieldKind;
  return TableSchema{
      .name = names.name,
      .fileName = names.fileName,
      .editorClass = names.editorClass,
      .unit = names.unit,
      .formName = names.formName,
      .recordSize = 40,
      .columns = {{{"编号", 0, Int32, 60}, {"名称", 4, Text, 100}}},
      .fields =
          {
              {"Edit1", "编号", "Label1", 0, 4, Int32},
              {"Edit2", "名称", "Label2", 4, 32, Text},
              {"Edit3", "所需荣誉", "Label3", 36, 4, Int32},
          },
      .fixed = {},
      .helpMemo = "Memo2",
      .window = window,
  };
}

}  // namespace tbl
