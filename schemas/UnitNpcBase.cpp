/*
 * Defines NpcBase.tbl records of 7404 bytes: 41 form fields and two fixed text entries that
 * together cover every byte from 0 to 7404, with no gaps or overlaps. Most fields are Int32; four
 * are texts, of 32, 1024, 4100 and 64 bytes. The list shows the ID and the 32-byte name at offset
 * 4.
 */
#include "schemas/UnitNpcBase.h"

namespace tbl {

// The offsets run as follows: Int32 values from 36 to 116, the Edit23 text from 116 to 1140, five
// Int32 values from 1140 to 1160, the Edit29 text from 1160 to 5260, the fixed texts from 5260 to
// 7296, then Int32 values to 7332, a 64-byte text to 7396 and two Int32 values that end at 7404.
const TableSchema& NpcBaseSchema() {
  using enum FieldKind;
  // Changing any width means moving every later offset and recordSize, the fixed entries included.
  // The sums 1160 + 4100 = 5260 and 6284 + 1012 = 7296 show how the fixed entries meet their
  // neighbours.
  static const TableSchema schema{
      .name = "NpcBase",
      .fileName = "NpcBase.tbl",
      .editorClass = "TNpcBase",
      .unit = "UnitNpcBase",
      .formName = "NpcBase",
      .recordSize = 7404,
      .columns = {{{"编号", 0, Int32, 60}, {"名称", 4, Text, 100}}},
      .fields =
          {
              {"Edit1", "编号", "Label1", 0, 4, Int32},
              {"Edit2", "名称", "Label2", 4, 32, Text},
              {"Edit3", "类型", "Label3", 36, 4, Int32},
              {"Edit4", "等级", "Label4", 40, 4, Int32},
              {"Edit5", "生命值", "Label5", 44, 4, Int32},
              {"Edit6", "经验值", "Label6", 48, 4, Int32},
              {"Edit7", "力", "Label7", 52, 4, Int32},
              {"Edit8", "智", "Label8", 56, 4, Int32},
              {"Edit9", "敏捷", "Label9", 60, 4, Int32},
              {"Edit10", "精神", "Label10", 64, 4, Int32},
              {"Edit11", "体质1", "Label11", 68, 4, Int32},
              {"Edit12", "体质2", "Label12", 72, 4, Int32},
              {"Edit13", "颜色", "Label13", 76, 4, Int32},
              {"Edit14", "AI", "Label14", 80, 4, Int32},
              {"Edit15", "移动间隔", "Label15", 84, 4, Int32},
              {"Edit16", "攻击间隔", "Label16", 88, 4, Int32},
              {"Edit17", "最小物理防御", "Label17", 92, 4, Int32},
              {"Edit18", "最大物理防御", "Label18", 96, 4, Int32},
              {"Edit19", "最小法术防御", "Label19", 100, 4, Int32},
              {"Edit20", "最大法术防御", "Label20", 104, 4, Int32},
              {"Edit21", "五行属性", "Label21", 108, 4, Int32},
              {"Edit22", "五行点数", "Label22", 112, 4, Int32},
              {"Edit23", "攻击类型", "Label23", 116, 1024, Text},
              {"Edit24", "最小法术攻击", "Label24", 1140, 4, Int32},
              {"Edit25", "最大法术攻击", "Label25", 1144, 4, Int32},
              {"Edit26", "最小攻击力", "Label26", 1148, 4, Int32},
              {"Edit27", "最大攻击力", "Label27", 1152, 4, Int32},
              {"Edit28", "技能", "Label28", 1156, 4, Int32},
              {"Edit29", "携带物品", "Label29", 1160, 4100, Text},
              {"Edit30", "魂魄之石几率", "Label30", 7296, 4, Int32},
              {"Edit31", "使用技能", "Label31", 7300, 4, Int32},
              {"Edit32", "状态", "Label32", 7304, 4, Int32},
              {"Edit33", "躲避率", "Label33", 7308, 4, Int32},
              {"Edit34", "命中率", "Label34", 7312, 4, Int32},
              {"Edit35", "图片", "Label35", 7316, 4, Int32},
              {"Edit36", "品质", "Label36", 7320, 4, Int32},
              {"Edit37", "怪物类别", "Label37", 7324, 4, Int32},
              {"Edit38", "纸娃娃图片", "Label38", 7328, 4, Int32},
              {"Edit39", "回血", "Label39", 7332, 64, Text},
              {"Edit40", "二进制标志1", "Label40", 7396, 4, Int32},
              {"Edit41", "二进制标志2", "Label41", 7400, 4, Int32},
          },
      // Between the carried items and the soul stone chance: two texts that
      // no box shows; add and save always write "0" into both.
      .fixed =
          {
              {.offset = 5260, .width = 1024, .kind = Text, .number = 0, .text = "0"},
              {.offset = 6284, .width = 1012, .kind = Text, .number = 0, .text = "0"},
          },
      .helpMemo = "Memo1",
      .window = {.clientWidth = 747,
                 .clientHeight = 520,
                 .leftColumnFields = 21,
                 .panelUnderHelpMemo = true},
  };
  // leftColumnFields covers 21 of the 41 fields, and panelUnderHelpMemo is set, as in ObjectBase,
  // PetBase and SoulStoneBase.
  return schema;
}

}  // namespace tbl
