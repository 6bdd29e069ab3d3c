#include "schemas/UnitCivilian.h"

#include "schemas/TitleLayout.h"

namespace tbl {

const TableSchema& CivilianSchema() {
  // The only editor that opens at its designed place instead of centred.
  static const TableSchema schema = TitleSchema(
      {
          .name = "Civilian",
          .fileName = "Civilian.tbl",
          .editorClass = "TCivilian",
          .unit = "UnitCivilian",
          .formName = "Civilian",
      },
      {.clientWidth = 607,
       .clientHeight = 330,
       .centred = false,
       .left = 145,
       .top = 237,
       .leftColumnFields = 3});
  return schema;
}

}  // namespace tbl
