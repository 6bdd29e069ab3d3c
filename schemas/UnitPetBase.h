// PetBase: base values of pets; the list shows the level in place of a name.
#pragma once

#include "schemas/TableSchema.h"

namespace tbl {

const TableSchema& PetBaseSchema();

}  // namespace tbl
