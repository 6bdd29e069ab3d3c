// UpgradeObjectBase: item upgrades; the name lies behind the item ID.
#pragma once

#include "schemas/TableSchema.h"

namespace tbl {

const TableSchema& UpgradeObjectBaseSchema();

}  // namespace tbl
