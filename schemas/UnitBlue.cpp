/*
 * Supplies the BlueObjectBase schema, built once in a function-local static from the shared
 * equipment layout.
 */
#include "schemas/UnitBlue.h"

#include "schemas/EquipmentLayout.h"

namespace tbl {

const TableSchema& BlueObjectBaseSchema() {
  static const TableSchema schema = EquipmentSchema({
      .name = "BlueObjectBase",
      .fileName = "BlueObjectBase.tbl",
      .editorClass = "TBlueObjectBase",
      .unit = "UnitBlue",
      .formName = "BlueObjectBase",
  });
  return schema;
}

}  // namespace tbl
