#include "schemas/UnitFiveSet.h"

namespace tbl {

const TableSchema& FiveSetBaseSchema() {
  using enum FieldKind;
  // The column caption ends in "少" while the label of the field it shows
  // ends in "小"; both are the window's own texts.
  static const TableSchema schema{
      .name = "FiveSetBase",
      .fileName = "FiveSetBase.tbl",
      .editorClass = "TFiveSetBase",
      .unit = "UnitFiveSet",
      .formName = "FiveSetBase",
      .recordSize = 84,
      .columns = {{{"编号", 0, Int32, 60}, {"物理伤害减少", 4, Text, 100}}},
      .fields =
          {
              {"Edit1", "编号", "Label1", 0, 4, Int32},
              {"Edit2", "物理伤害减小", "Label2", 4, 16, Text},
              {"Edit3", "法术伤害减小", "Label3", 20, 16, Text},
              {"Edit4", "增加伤害值", "Label4", 36, 16, Text},
              {"Edit5", "伤害反射", "Label5", 52, 16, Text},
              {"Edit6", "忽视目标防御", "Label6", 68, 16, Text},
          },
      .fixed = {},
      .helpMemo = "Memo1",
      .window = {.clientWidth = 557, .clientHeight = 301, .leftColumnFields = 6},
  };
  return schema;
}

}  // namespace tbl
