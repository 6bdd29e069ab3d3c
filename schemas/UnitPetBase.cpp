/*
 * Defines PetBase.tbl records of 68 bytes: seventeen Int32 values at offsets 0 to 64, four bytes
 * apart, with no text field, so both list columns read numbers. The list shows the ID and the
 * value at offset 4.
 */
#include "schemas/UnitPetBase.h"

namespace tbl {

// A field added at the end would take offset 68 and raise recordSize to 72. leftColumnFields now
// equals the full count of 17.
const TableSchema& PetBaseSchema() {
  using enum FieldKind;
  // The record has no name: the second column shows the level at offset 4.
  static const TableSchema schema{
      .name = "PetBase",
      .fileName = "PetBase.tbl",
      .editorClass = "TPetBase",
      .unit = "UnitPetBase",
      .formName = "PetBase",
      .recordSize = 68,
      .columns = {{{"编号", 0, Int32, 60}, {"等级", 4, Int32, 100}}},
      .fields =
          {
              {"Edit1", "编号", "Label1", 0, 4, Int32},
              {"Edit2", "等级", "Label2", 4, 4, Int32},
              {"Edit3", "类型", "Label3", 8, 4, Int32},
              {"Edit4", "经验值", "Label4", 12, 4, Int32},
              {"Edit5", "生命值", "Label5", 16, 4, Int32},
              {"Edit6", "物攻下限", "Label6", 20, 4, Int32},
              {"Edit7", "物攻上限", "Label7", 24, 4, Int32},
              {"Edit8", "魔攻下限", "Label8", 28, 4, Int32},
              {"Edit9", "魔攻上限", "Label9", 32, 4, Int32},
              {"Edit10", "物防", "Label10", 36, 4, Int32},
              {"Edit11", "魔防", "Label11", 40, 4, Int32},
              {"Edit12", "重击", "Label12", 44, 4, Int32},
              {"Edit13", "力量", "Label13", 48, 4, Int32},
              {"Edit14", "智力", "Label14", 52, 4, Int32},
              {"Edit15", "敏捷", "Label15", 56, 4, Int32},
              {"Edit16", "精神", "Label16", 60, 4, Int32},
              {"Edit17", "体质", "Label17", 64, 4, Int32},
          },
      .fixed = {},
      .helpMemo = "Memo1",
      .window = {.clientWidth = 539,
                 .clientHeight = 423,
                 .leftColumnFields = 17,
                 .panelUnderHelpMemo = true},
  };
  // Returns the single static instance built on the first call.
  return schema;
}

}  // namespace tbl
