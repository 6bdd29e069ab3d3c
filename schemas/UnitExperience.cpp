/*
 * Defines ExperienceBase's 16-byte record: level at 0, 64-bit experience at bytes 4 to 11 and an
 * unknown Int32 at 12.
 */
#include "schemas/UnitExperience.h"

namespace tbl {

const TableSchema& ExperienceBaseSchema() {
  using enum FieldKind;
  // The 64-bit experience starts at offset 4: records are packed, not aligned.
  static const TableSchema schema{
      .name = "ExperienceBase",
      .fileName = "ExperienceBase.tbl",
      .editorClass = "TExperienceBase",
      .unit = "UnitExperience",
      .formName = "ExperienceBase",
      .recordSize = 16,
      .columns = {{{"等级", 0, Int32, 60}, {"所需经验", 4, Int64, 100}}},
      .fields =
          {
              {"Edit1", "等级", "Label1", 0, 4, Int32},
              {"Edit2", "所需经验", "Label2", 4, 8, Int64},
              {"Edit3", "未知", "Label3", 12, 4, Int32},
          },
      .fixed = {},
      .helpMemo = "Memo2",
      .window = {.clientWidth = 561, .clientHeight = 314, .leftColumnFields = 3},
  };
  return schema;
}

}  // namespace tbl
