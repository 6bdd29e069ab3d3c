/*
 * Defines HolyObjectBase.tbl records of 292 bytes: an Int32 ID, a 64-byte name ending at 68, then
 * fourteen 16-byte text fields from 68 to 292 (68 + 14 × 16 = 292). The list shows the ID and the
 * name.
 */
#include "schemas/UnitHolyObject.h"

namespace tbl {

// The sixteen fields are given a leftColumnFields of eight, half of them, and the window is 726 by
// 364, wider than the 561-wide small tables.
const TableSchema& HolyObjectBaseSchema() {
  using enum FieldKind;
  // The help memo of this window is Memo2; there is no Memo1.
  static const TableSchema schema{
      .name = "HolyObjectBase",
      .fileName = "HolyObjectBase.tbl",
      .editorClass = "THolyObjectBase",
      .unit = "UnitHolyObject",
      .formName = "HolyObjectBase",
      .recordSize = 292,
      .columns = {{{"编号", 0, Int32, 60}, {"名称", 4, Text, 100}}},
      .fields =
          {
              {"Edit1", "编号", "Label1", 0, 4, Int32},
              {"Edit2", "名称", "Label2", 4, 64, Text},
              {"Edit3", "神圣一击", "Label3", 68, 16, Text},
              {"Edit4", "伤害值增加", "Label4", 84, 16, Text},
              {"Edit5", "五行属性增加", "Label5", 100, 16, Text},
              {"Edit6", "全命值恢复", "Label6", 116, 16, Text},
              {"Edit7", "法术值恢复", "Label7", 132, 16, Text},
              {"Edit8", "体力值恢复", "Label8", 148, 16, Text},
              {"Edit9", "攻击速度", "Label9", 164, 16, Text},
              {"Edit10", "移动速度", "Label10", 180, 16, Text},
              {"Edit11", "命中率", "Label11", 196, 16, Text},
              {"Edit12", "闪避率", "Label12", 212, 16, Text},
              {"Edit13", "技能加成", "Label13", 228, 16, Text},
              {"Edit14", "全系技能加成", "Label14", 244, 16, Text},
              {"Edit15", "双倍经验", "Label15", 260, 16, Text},
              {"Edit16", "增加掉宝率", "Label16", 276, 16, Text},
          },
      .fixed = {},
      .helpMemo = "Memo2",
      .window = {.clientWidth = 726, .clientHeight = 364, .leftColumnFields = 8},
  };
  // Returns the one static instance, so callers may keep the reference for the life of the
  // program.
  return schema;
}

}  // namespace tbl
