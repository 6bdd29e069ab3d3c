// HairStyle: hair styles with their sex, pictures and cost.
#pragma once

#include "schemas/TableSchema.h"

namespace tbl {

const TableSchema& HairStyleSchema();

}  // namespace tbl
