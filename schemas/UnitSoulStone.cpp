/*
 * Defines SoulStoneBase.tbl records of 604 bytes: an Int32 ID, a 32-byte name, an Int32 at 36,
 * thirty 16-byte texts from 40 to 520, an Int32 at 520 and five more 16-byte texts from 524 to
 * 604. The list shows the ID and the name.
 */
#include "schemas/UnitSoulStone.h"

namespace tbl {

// The offsets check as 40 + 30 × 16 = 520 and 524 + 5 × 16 = 604. Widening any one text moves
// every later offset, the Int32 at 520 included, and recordSize by the same amount.
const TableSchema& SoulStoneBaseSchema() {
  using enum FieldKind;
  // Every bonus is a 16-byte text, stored as typed; only the ID, the quality
  // and the required level are numbers.
  static const TableSchema schema{
      .name = "SoulStoneBase",
      .fileName = "SoulStoneBase.tbl",
      .editorClass = "TSoulStoneBase",
      .unit = "UnitSoulStone",
      .formName = "SoulStoneBase",
      .recordSize = 604,
      .columns = {{{"编号", 0, Int32, 60}, {"名称", 4, Text, 100}}},
      .fields =
          {
              {"Edit1", "编号", "Label1", 0, 4, Int32},
              {"Edit2", "名称", "Label2", 4, 32, Text},
              {"Edit3", "品质", "Label3", 36, 4, Int32},
              {"Edit4", "吸收生命值", "Label4", 40, 16, Text},
              {"Edit5", "吸收法术值", "Label5", 56, 16, Text},
              {"Edit6", "转换生命值为法术值", "Label6", 72, 16, Text},
              {"Edit7", "爆银子几率", "Label7", 88, 16, Text},
              {"Edit8", "双倍经验", "Label8", 104, 16, Text},
              {"Edit9", "增加掉宝率", "Label9", 120, 16, Text},
              {"Edit10", "抗毒增加", "Label10", 136, 16, Text},
              {"Edit11", "抗麻痹增加", "Label11", 152, 16, Text},
              {"Edit12", "抗眩晕增加", "Label12", 168, 16, Text},
              {"Edit13", "抗噬魔增加", "Label13", 184, 16, Text},
              {"Edit14", "抗噬力增加", "Label14", 200, 16, Text},
              {"Edit15", "抗混乱增加", "Label15", 216, 16, Text},
              {"Edit16", "抗冰冻增加", "Label16", 232, 16, Text},
              {"Edit17", "抗石化增加", "Label17", 248, 16, Text},
              {"Edit18", "抗失明增加", "Label18", 264, 16, Text},
              {"Edit19", "抗定身增加", "Label19", 280, 16, Text},
              {"Edit20", "抗减速增加", "Label20", 296, 16, Text},
              {"Edit21", "抗诱惑增加", "Label21", 312, 16, Text},
              {"Edit22", "中毒增加", "Label22", 328, 16, Text},
              {"Edit23", "麻痹增加", "Label23", 344, 16, Text},
              {"Edit24", "眩晕增加", "Label24", 360, 16, Text},
              {"Edit25", "噬魔增加", "Label25", 376, 16, Text},
              {"Edit26", "噬力增加", "Label26", 392, 16, Text},
              {"Edit27", "混乱增加", "Label27", 408, 16, Text},
              {"Edit28", "冰冻增加", "Label28", 424, 16, Text},
              {"Edit29", "石化增加", "Label29", 440, 16, Text},
              {"Edit30", "失明增加", "Label30", 456, 16, Text},
              {"Edit31", "定身增加", "Label31", 472, 16, Text},
              {"Edit32", "减速增加", "Label32", 488, 16, Text},
              {"Edit33", "诱惑增加", "Label33", 504, 16, Text},
              {"Edit34", "需要等级", "Label34", 520, 4, Int32},
              {"Edit35", "力量", "Label35", 524, 16, Text},
              {"Edit36", "智力", "Label36", 540, 16, Text},
              {"Edit37", "敏捷", "Label37", 556, 16, Text},
              {"Edit38", "精神", "Label38", 572, 16, Text},
              {"Edit39", "体质", "Label39", 588, 16, Text},
          },
      .fixed = {},
      .helpMemo = "Memo1",
      .window = {.clientWidth = 761,
                 .clientHeight = 498,
                 .leftColumnFields = 20,
                 .panelUnderHelpMemo = true},
  };
  // The 39 fields are split with leftColumnFields at 20, one more than half, and
  // panelUnderHelpMemo is set as in the other large tables.
  return schema;
}

}  // namespace tbl
