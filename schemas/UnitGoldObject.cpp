/*
 * Supplies the GoldObjectBase schema, built once in a function-local static from the shared
 * equipment layout.
 */
#include "schemas/UnitGoldObject.h"

#include "schemas/EquipmentLayout.h"

namespace tbl {

const TableSchema& GoldObjectBaseSchema() {
  static const TableSchema schema = EquipmentSchema({
      .name = "GoldObjectBase",
      .fileName = "GoldObjectBase.tbl",
      .editorClass = "TGoldObjectBase",
      .unit = "UnitGoldObject",
      .formName = "GoldObjectBase",
  });
  return schema;
}

}  // namespace tbl
