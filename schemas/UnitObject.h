// ObjectBase: the items.
#pragma once

#include "schemas/TableSchema.h"

namespace tbl {

const TableSchema& ObjectBaseSchema();

}  // namespace tbl
