/*
 * Defines ObjectBase.tbl records of 2352 bytes: 44 fields laid end to end from offset 0, with
 * Int32 values mixed among texts of 32, 64, 256 and 1024 bytes. The last field, a 256-byte text at
 * 2096, ends exactly at 2352, and there are no fixed entries. The list shows the ID at 0 and the
 * 64-byte name at 4.
 */
#include "schemas/UnitObject.h"

namespace tbl {

// The text runs are these: Edit8 at 88, Edit9 at 344, Edit11 at 604 and Edit44 at 2096 are 256
// bytes each; Edit22 at 900 is 64 bytes; Edit30 at 992 is 32 bytes; and Edit31 at 1024 is 1024
// bytes and ends at 2048. Every other field is a 4-byte Int32.
const TableSchema& ObjectBaseSchema() {
  using enum FieldKind;
  // Inserting a field means moving every later offset and raising recordSize by its width;
  // otherwise the offsets and recordSize disagree.
  static const TableSchema schema{
      .name = "ObjectBase",
      .fileName = "ObjectBase.tbl",
      .editorClass = "TObjectBase",
      .unit = "UnitObject",
      .formName = "ObjectBase",
      .recordSize = 2352,
      .columns = {{{"编号", 0, Int32, 60}, {"名称", 4, Text, 100}}},
      .fields =
          {
              {"Edit1", "编号", "Label1", 0, 4, Int32},
              {"Edit2", "名称", "Label2", 4, 64, Text},
              {"Edit3", "最大数量", "Label3", 68, 4, Int32},
              {"Edit4", "类型", "Label4", 72, 4, Int32},
              {"Edit5", "需要性别", "Label5", 76, 4, Int32},
              {"Edit6", "需要等级", "Label6", 80, 4, Int32},
              {"Edit7", "道具等级", "Label7", 84, 4, Int32},
              {"Edit8", "蓝色标识", "Label8", 88, 256, Text},
              {"Edit9", "金色标识", "Label9", 344, 256, Text},
              {"Edit10", "配合物品", "Label10", 600, 4, Int32},
              {"Edit11", "药品作用", "Label11", 604, 256, Text},
              {"Edit12", "最大生命值", "Label12", 860, 4, Int32},
              {"Edit13", "最大法术值", "Label13", 864, 4, Int32},
              {"Edit14", "最大体力值", "Label14", 868, 4, Int32},
              {"Edit15", "最小物攻", "Label15", 872, 4, Int32},
              {"Edit16", "最大物攻", "Label16", 876, 4, Int32},
              {"Edit17", "最小魔攻", "Label17", 880, 4, Int32},
              {"Edit18", "最大魔攻", "Label18", 884, 4, Int32},
              {"Edit19", "物防", "Label19", 888, 4, Int32},
              {"Edit20", "魔防", "Label20", 892, 4, Int32},
              {"Edit21", "伤害加成", "Label21", 896, 4, Int32},
              {"Edit22", "孔", "Label22", 900, 64, Text},
              {"Edit23", "攻击速度", "Label23", 964, 4, Int32},
              {"Edit24", "移动速度", "Label24", 968, 4, Int32},
              {"Edit25", "命中率", "Label25", 972, 4, Int32},
              {"Edit26", "躲避率", "Label26", 976, 4, Int32},
              {"Edit27", "改造", "Label27", 980, 4, Int32},
              {"Edit28", "合成等级", "Label28", 984, 4, Int32},
              {"Edit29", "打造", "Label29", 988, 4, Int32},
              {"Edit30", "需要技能", "Label30", 992, 32, Text},
              {"Edit31", "需要原料", "Label31", 1024, 1024, Text},
              {"Edit32", "装备位置", "Label32", 2048, 4, Int32},
              {"Edit33", "耐久度", "Label33", 2052, 4, Int32},
              {"Edit34", "价格", "Label34", 2056, 4, Int32},
              {"Edit35", "爆蓝装几率", "Label35", 2060, 4, Int32},
              {"Edit36", "爆金装几率", "Label36", 2064, 4, Int32},
              {"Edit37", "颜色", "Label37", 2068, 4, Int32},
              {"Edit38", "格子宽", "Label38", 2072, 4, Int32},
              {"Edit39", "格子高", "Label39", 2076, 4, Int32},
              {"Edit40", "金子", "Label40", 2080, 4, Int32},
              {"Edit41", "合成单价", "Label41", 2084, 4, Int32},
              {"Edit42", "重击", "Label42", 2088, 4, Int32},
              {"Edit43", "神圣概率", "Label43", 2092, 4, Int32},
              {"Edit44", "神圣标识", "Label44", 2096, 256, Text},
          },
      .fixed = {},
      .helpMemo = "Memo1",
      .window = {.clientWidth = 730,
                 .clientHeight = 539,
                 .leftColumnFields = 22,
                 .panelUnderHelpMemo = true},
  };
  // leftColumnFields is 22, half of the 44 fields, and the same static instance is returned on
  // every call.
  return schema;
}

}  // namespace tbl
