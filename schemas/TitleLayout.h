// The title layout shared by Civilian and Knight: 40-byte records of an ID,
// a 32-byte title and the honour the title requires.
#pragma once

#include "schemas/TableNames.h"
#include "schemas/TableSchema.h"

namespace tbl {

// A complete schema in the title layout under `names`, with its own window.
TableSchema TitleSchema(const TableNames& names, const WindowSpec& window);

}  // namespace tbl
