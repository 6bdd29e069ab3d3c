// BlueObjectBase: blue equipment attributes, in the equipment attribute layout.
#pragma once

#include "schemas/TableSchema.h"

namespace tbl {

const TableSchema& BlueObjectBaseSchema();

}  // namespace tbl
