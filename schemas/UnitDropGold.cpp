/*
 * Supplies the DropGoldObjectBase schema, built once in a function-local static from the shared
 * equipment layout.
 */
#include "schemas/UnitDropGold.h"

#include "schemas/EquipmentLayout.h"

namespace tbl {

const TableSchema& DropGoldObjectBaseSchema() {
  static const TableSchema schema = EquipmentSchema({
      .name = "DropGoldObjectBase",
      .fileName = "DropGoldObjectBase.tbl",
      .editorClass = "TDropGoldObjectBase",
      .unit = "UnitDropGold",
      .formName = "DropGoldObjectBase",
  });
  return schema;
}

}  // namespace tbl
