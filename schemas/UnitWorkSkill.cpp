/*
 * Defines WorkSkillBase.tbl records of 396 bytes: an Int32 ID, a 64-byte name ending at 68, ten
 * Int32 values to 108, a 32-byte text to 140 and a 256-byte text that ends at 396.
 */
#include "schemas/UnitWorkSkill.h"

namespace tbl {

// The list columns carry the skill captions but read the same offsets, 0 and 4, as the other
// tables.
const TableSchema& WorkSkillBaseSchema() {
  using enum FieldKind;
  static const TableSchema schema{
      .name = "WorkSkillBase",
      .fileName = "WorkSkillBase.tbl",
      .editorClass = "TWorkSkillBase",
      .unit = "UnitWorkSkill",
      .formName = "WorkSkillBase",
      .recordSize = 396,
      .columns = {{{"技能ID", 0, Int32, 60}, {"技能名称", 4, Text, 100}}},
      .fields =
          {
              {"Edit1", "技能ID", "Label1", 0, 4, Int32},
              {"Edit2", "技能名称", "Label2", 4, 64, Text},
              {"Edit3", "需要工具", "Label3", 68, 4, Int32},
              {"Edit4", "初始技能", "Label4", 72, 4, Int32},
              {"Edit5", "对应图案", "Label5", 76, 4, Int32},
              {"Edit6", "类别", "Label6", 80, 4, Int32},
              {"Edit7", "技能升级经验", "Label7", 84, 4, Int32},
              {"Edit8", "可否升级", "Label8", 88, 4, Int32},
              {"Edit9", "进阶技能", "Label9", 92, 4, Int32},
              {"Edit10", "前提技能ID", "Label10", 96, 4, Int32},
              {"Edit11", "前提技能等级", "Label11", 100, 4, Int32},
              {"Edit12", "技能等级", "Label12", 104, 4, Int32},
              {"Edit13", "技能称号", "Label13", 108, 32, Text},
              {"Edit14", "获得物品", "Label14", 140, 256, Text},
          },
      .fixed = {},
      .helpMemo = "Memo1",
      .window = {.clientWidth = 740, .clientHeight = 314, .leftColumnFields = 7},
  };
  // leftColumnFields is 7 of the 14 fields.
  return schema;
}

}  // namespace tbl
