/*
 * Knight.tbl takes its whole record layout from TitleSchema; this file gives only the names and
 * the window size.
 */
#include "schemas/UnitKnight.h"

#include "schemas/TitleLayout.h"

namespace tbl {

const TableSchema& KnightSchema() {
  static const TableSchema schema = TitleSchema(
      {
          .name = "Knight",
          .fileName = "Knight.tbl",
          .editorClass = "TKnight",
          .unit = "UnitKnight",
          .formName = "Knight",
      },
      {.clientWidth = 561, .clientHeight = 314, .leftColumnFields = 3});
  return schema;
}

}  // namespace tbl
