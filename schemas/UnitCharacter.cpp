#include "schemas/UnitCharacter.h"

namespace tbl {

const TableSchema& CharacterStateBaseSchema() {
  using enum FieldKind;
  // Label numbers do not follow the box numbers here: Label5 captions the
  // description memo, which stands between Edit5 (Label6) and Edit6 (Label7).
  static const TableSchema schema{
      .name = "CharacterStateBase",
      .fileName = "CharacterStateBase.tbl",
      .editorClass = "TCharacterStateBase",
      .unit = "UnitCharacter",
      .formName = "CharacterStateBase",
      .recordSize = 572,
      .columns = {{{"编号", 0, Int32, 60}, {"名称", 4, Text, 100}}},
      .fields =
          {
              {"Edit1", "编号", "Label1", 0, 4, Int32},
              {"Edit2", "名称", "Label2", 4, 32, Text},
              {"Edit3", "未知1", "Label3", 36, 4, Int32, -1},
              {"Edit4", "未知2", "Label4", 40, 4, Int32, -1},
              {"Edit5", "未知3", "Label6", 52, 4, Int32},
              {"Memo1", "说明", "Label5", 56, 512, Text, 0, ControlKind::Memo},
              {"Edit6", "未知4", "Label7", 568, 4, Int32},
          },
      // Two values no box shows; add and save always write -1 into both.
      .fixed =
          {
              {.offset = 44, .width = 4, .kind = Int32, .number = -1, .text = ""},
              {.offset = 48, .width = 4, .kind = Int32, .number = -1, .text = ""},
          },
      .helpMemo = "Memo2",
      .window = {.clientWidth = 606, .clientHeight = 406, .leftColumnFields = 7},
  };
  return schema;
}

}  // namespace tbl
