// CountryMaterial: materials with their item, material type and item category.
#pragma once

#include "schemas/TableSchema.h"

namespace tbl {

const TableSchema& CountryMaterialSchema();

}  // namespace tbl
