/*
 * ZhuanGoldObjectBase.tbl takes its layout from EquipmentSchema; only its names are given here.
 */
#include "schemas/UnitZhuanGold.h"

#include "schemas/EquipmentLayout.h"

namespace tbl {

const TableSchema& ZhuanGoldObjectBaseSchema() {
  static const TableSchema schema = EquipmentSchema({
      .name = "ZhuanGoldObjectBase",
      .fileName = "ZhuanGoldObjectBase.tbl",
      .editorClass = "TZhuanGoldObjectBase",
      .unit = "UnitZhuanGold",
      .formName = "ZhuanGoldObjectBase",
  });
  return schema;
}

}  // namespace tbl
