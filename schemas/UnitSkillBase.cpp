/*
 * Defines SkillBase.tbl records of 1268 bytes: an Int32 ID, a 32-byte name, fourteen Int32 values
 * from 36 to 92, a 128-byte text to 220, four Int32 values to 236, a 1024-byte text to 1260 and
 * two Int32 values that end at 1268. The list uses the usual offsets 0 and 4 but its own captions.
 */
#include "schemas/UnitSkillBase.h"

namespace tbl {

// The first thirteen fields, up to offset 80, have the same captions and offsets as in
// SkillLevelBase; from Edit14 on, the two layouts differ.
const TableSchema& SkillBaseSchema() {
  using enum FieldKind;
  static const TableSchema schema{
      .name = "SkillBase",
      .fileName = "SkillBase.tbl",
      .editorClass = "TSkillBase",
      .unit = "UnitSkillBase",
      .formName = "SkillBase",
      .recordSize = 1268,
      .columns = {{{"技能ID", 0, Int32, 60}, {"技能名称", 4, Text, 100}}},
      .fields =
          {
              {"Edit1", "技能ID", "Label1", 0, 4, Int32},
              {"Edit2", "技能名称", "Label2", 4, 32, Text},
              {"Edit3", "技能等级", "Label3", 36, 4, Int32},
              {"Edit4", "技能系别", "Label4", 40, 4, Int32},
              {"Edit5", "技能树别", "Label5", 44, 4, Int32},
              {"Edit6", "需要技能点数", "Label6", 48, 4, Int32},
              {"Edit7", "前提技能一", "Label7", 52, 4, Int32},
              {"Edit8", "前提技能一等级", "Label8", 56, 4, Int32},
              {"Edit9", "前提技能二", "Label9", 60, 4, Int32},
              {"Edit10", "前提技能二等级", "Label10", 64, 4, Int32},
              {"Edit11", "前提技能三", "Label11", 68, 4, Int32},
              {"Edit12", "前提技能三等级", "Label12", 72, 4, Int32},
              {"Edit13", "间隔时间", "Label13", 76, 4, Int32},
              {"Edit14", "攻击方式", "Label14", 80, 4, Int32},
              {"Edit15", "能否骑马使用", "Label15", 84, 4, Int32},
              {"Edit16", "需要物品", "Label16", 88, 4, Int32},
              {"Edit17", "需要武器", "Label17", 92, 128, Text},
              {"Edit18", "消耗体力值", "Label18", 220, 4, Int32},
              {"Edit19", "消耗法术值", "Label19", 224, 4, Int32},
              {"Edit20", "消耗生命值", "Label20", 228, 4, Int32},
              {"Edit21", "伤害加成", "Label21", 232, 4, Int32},
              {"Edit22", "效果", "Label22", 236, 1024, Text},
              {"Edit23", "消耗物品类型", "Label23", 1260, 4, Int32},
              {"Edit24", "消耗物品数量", "Label24", 1264, 4, Int32},
          },
      .fixed = {},
      .helpMemo = "Memo1",
      .window = {.clientWidth = 747, .clientHeight = 413, .leftColumnFields = 12},
  };
  // leftColumnFields is 12 of the 24 fields, and the one static instance is returned on every
  // call.
  return schema;
}

}  // namespace tbl
