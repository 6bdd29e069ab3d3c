// HolyObjectBase: holy objects with fourteen text bonuses.
#pragma once

#include "schemas/TableSchema.h"

namespace tbl {

const TableSchema& HolyObjectBaseSchema();

}  // namespace tbl
