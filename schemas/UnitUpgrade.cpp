/*
 * Defines UpgradeObjectBase.tbl records of 116 bytes: Int32 values at 0 and 4, a 64-byte name from
 * 8 to 72, then eleven Int32 values from 72 to 116.
 */
#include "schemas/UnitUpgrade.h"

namespace tbl {

// The name is not at offset 4 here, so the second list column's offset of 8 has to move together
// with Edit3's offset whenever the layout changes.
const TableSchema& UpgradeObjectBaseSchema() {
  using enum FieldKind;
  // The name lies at offset 8, behind the item ID; the list shows it from there.
  static const TableSchema schema{
      .name = "UpgradeObjectBase",
      .fileName = "UpgradeObjectBase.tbl",
      .editorClass = "TUpgradeObjectBase",
      .unit = "UnitUpgrade",
      .formName = "UpgradeObjectBase",
      .recordSize = 116,
      .columns = {{{"编号", 0, Int32, 60}, {"名称", 8, Text, 100}}},
      .fields =
          {
              {"Edit1", "编号", "Label1", 0, 4, Int32},
              {"Edit2", "物品ID", "Label2", 4, 4, Int32},
              {"Edit3", "名称", "Label3", 8, 64, Text},
              {"Edit4", "类型", "Label4", 72, 4, Int32},
              {"Edit5", "升级原料", "Label5", 76, 4, Int32},
              {"Edit6", "需要银子", "Label6", 80, 4, Int32},
              {"Edit7", "成功率", "Label7", 84, 4, Int32},
              {"Edit8", "最小物攻增加", "Label8", 88, 4, Int32},
              {"Edit9", "最大物攻增加", "Label9", 92, 4, Int32},
              {"Edit10", "最小魔攻增加", "Label10", 96, 4, Int32},
              {"Edit11", "最大魔攻增加", "Label11", 100, 4, Int32},
              {"Edit12", "物防增加", "Label12", 104, 4, Int32},
              {"Edit13", "魔防增加", "Label13", 108, 4, Int32},
              {"Edit14", "生命值增加", "Label14", 112, 4, Int32},
          },
      .fixed = {},
      .helpMemo = "Memo1",
      .window = {.clientWidth = 718, .clientHeight = 314, .leftColumnFields = 7},
  };
  // leftColumnFields is 7 of the 14 fields, and the same static instance is returned on each call.
  return schema;
}

}  // namespace tbl
