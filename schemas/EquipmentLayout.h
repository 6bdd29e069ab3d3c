// The equipment attribute layout shared by BlueObjectBase, GoldObjectBase,
// DropGoldObjectBase and ZhuanGoldObjectBase: 2568-byte records of an ID, a
// name, 44 attribute texts, a holy-item chance and two skill bonus texts.
#pragma once

#include "schemas/TableNames.h"
#include "schemas/TableSchema.h"

namespace tbl {

// A complete schema in the equipment attribute layout under `names`.
TableSchema EquipmentSchema(const TableNames& names);

}  // namespace tbl
