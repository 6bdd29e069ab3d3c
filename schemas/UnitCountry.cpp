/*
 * Defines CountryMaterial as four Int32 fields filling a 16-byte record, listed by ID and item ID.
 */
#include "schemas/UnitCountry.h"

namespace tbl {

const TableSchema& CountryMaterialSchema() {
  using enum FieldKind;
  // Built on the first call and kept for the rest of the process, so the returned reference stays
  // valid.
  static const TableSchema schema{
      .name = "CountryMaterial",
      .fileName = "CountryMaterial.tbl",
      .editorClass = "TCountryMaterial",
      .unit = "UnitCountry",
      .formName = "CountryMaterial",
      .recordSize = 16,
      .columns = {{{"编号", 0, Int32, 60}, {"物品ID", 4, Int32, 100}}},
      .fields =
          {
              {"Edit1", "编号", "Label1", 0, 4, Int32},
              {"Edit2", "物品ID", "Label2", 4, 4, Int32},
              {"Edit3", "材料类型", "Label3", 8, 4, Int32},
              {"Edit4", "物品类别", "Label4", 12, 4, Int32},
          },
      .fixed = {},
      .helpMemo = "Memo2",
      .window = {.clientWidth = 561, .clientHeight = 314, .leftColumnFields = 4},
  };
  return schema;
}

}  // namespace tbl
