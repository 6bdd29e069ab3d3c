// SetObjectBase: equipment sets with five set entries.
#pragma once

#include "schemas/TableSchema.h"

namespace tbl {

const TableSchema& SetObjectBaseSchema();

}  // namespace tbl
