/*
 * Defines SkillLevelBase.tbl records of 688 bytes: 27 single-line fields from 0 to 164 and a
 * 524-byte multi-line text at 164 that fills the rest (164 + 524 = 688). Apart from the 32-byte
 * name at 4 and the 32-byte Edit23 text at 116, every single-line field is an Int32.
 */
#include "schemas/UnitSkillLevel.h"

namespace tbl {

// The last field entry differs from all the others: its control is Memo2, its label is Label28,
// and it passes two more values, 0 and ControlKind::Memo, so it is edited in a memo control and
// not in an edit box. Edit14 to Edit21 hold eight Int32 values at offsets 80 to 112.
const TableSchema& SkillLevelBaseSchema() {
  using enum FieldKind;
  // The effect is the editable memo Memo2 under Edit27 in the right column;
  // Memo1 is the help memo.
  static const TableSchema schema{
      .name = "SkillLevelBase",
      .fileName = "SkillLevelBase.tbl",
      .editorClass = "TSkillLevelBase",
      .unit = "UnitSkillLevel",
      .formName = "SkillLevelBase",
      .recordSize = 688,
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
              {"Edit14", "未知1", "Label14", 80, 4, Int32},
              {"Edit15", "未知2", "Label15", 84, 4, Int32},
              {"Edit16", "未知3", "Label16", 88, 4, Int32},
              {"Edit17", "未知4", "Label17", 92, 4, Int32},
              {"Edit18", "未知5", "Label18", 96, 4, Int32},
              {"Edit19", "未知6", "Label19", 100, 4, Int32},
              {"Edit20", "未知7", "Label20", 104, 4, Int32},
              {"Edit21", "未知8", "Label21", 108, 4, Int32},
              {"Edit22", "需要物品", "Label22", 112, 4, Int32},
              {"Edit23", "需要武器", "Label23", 116, 32, Text},
              {"Edit24", "消耗体力值", "Label24", 148, 4, Int32},
              {"Edit25", "消耗法术值", "Label25", 152, 4, Int32},
              {"Edit26", "消耗生命值", "Label26", 156, 4, Int32},
              {"Edit27", "伤害加成", "Label27", 160, 4, Int32},
              {"Memo2", "效果", "Label28", 164, 524, Text, 0, ControlKind::Memo},
          },
      .fixed = {},
      .helpMemo = "Memo1",
      .window = {.clientWidth = 739, .clientHeight = 479, .leftColumnFields = 15},
  };
  // leftColumnFields is 15 of the 28 fields.
  return schema;
}

}  // namespace tbl
