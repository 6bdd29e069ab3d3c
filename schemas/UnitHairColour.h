// HairColour: hair colours with their colour value and cost.
#pragma once

#include "schemas/TableSchema.h"

namespace tbl {

const TableSchema& HairColourSchema();

}  // namespace tbl
