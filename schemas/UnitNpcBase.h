// NpcBase: non-player characters and monsters, with two fixed text fields.
#pragma once

#include "schemas/TableSchema.h"

namespace tbl {

const TableSchema& NpcBaseSchema();

}  // namespace tbl
