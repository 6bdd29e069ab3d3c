// Civilian: civilian titles and the honour each requires.
#pragma once

#include "schemas/TableSchema.h"

namespace tbl {

const TableSchema& CivilianSchema();

}  // namespace tbl
